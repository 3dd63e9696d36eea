// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/program.h"
#include "system/services.h"
#include "view/browser.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// What keeps a sort started by F3 waiting for a program while the user goes on typing.
struct SortWait {
    const char* name;
    // Sets the wait up; returns the file to choose for a sort of the plain buffer.
    std::function<std::string(test::StoreFixture&, const std::string& plain)> prepare;
};

void PrintTo(const SortWait& wait, std::ostream* os) {
    *os << wait.name;
}

const SortWait SORT_WAITS[] = {
    // lv.bat runs before the buffer is sorted.
    {"BatchLine",
     [](test::StoreFixture& f, const std::string& plain) {
         test::writeFile(f.app.dataPath + "lv.bat", "sleep 0.3\r\n");
         return plain;
     }},
    // An unpack command that takes its time over a packed buffer.
    {"UnpackCommand",
     [](test::StoreFixture& f, const std::string& plain) {
         const std::string unpack = f.tmp.path() + "langsam-entpacken";
         test::writeFile(unpack, "#!/bin/sh\nsleep 0.3\nexec unzip -o -j -qq \"$1\" -d \"$2\"\n");
         std::filesystem::permissions(unpack, std::filesystem::perms::owner_all);
         f.app.settings.point.unpackCommand = unpack + " $A";
         f.app.settings.point.packerExtension = ".ZIP";
         const std::string packed = f.tmp.path() + "puffer.zip";
         EXPECT_EQ(runAndWait(f.ui, f.clock, "zip -j -q " + packed + " " + plain, true), 0);
         return packed;
     }},
};

struct SortWhileTyping : ::testing::TestWithParam<SortWait>, test::StoreFixture {
    int board = -1;

    void SetUp() override {
        ui.setEventHandler([this](const Event& e) { handleEvent(app, e); });
        board = addBoard("/T");
        addMessage(board, {"alt@x", "", "Alt"});
        const std::string plain = tmp.path() + "puffer.txt";
        test::writeFile(plain, test::zconnectBuffer({{"/T", "neu1@x"}, {"/NEU", "neu2@x"}}));
        const std::string chosen = GetParam().prepare(*this, plain);
        refreshCounts(app);
        refreshView(app);
        ui.setListCaret(rowOf(board));
        ui.answerFile(chosen);
        ui.answerYesNo(false);  // "Puffer danach löschen?"
        // The events queued behind F3 reach the dispatcher while the sort waits.
        ui.queueEvent({EventKind::KeyDown, 0, KEY_F3});
    }
    int rowOf(int boardIndex) const {
        const std::vector<int>& rows = app.browser.rowBoard;
        return static_cast<int>(std::find(rows.begin(), rows.end(), boardIndex) - rows.begin());
    }
    // Delivers every queued event, as the event loop would.
    void runQueue() {
        while (ui.waitForEvent()) {
        }
    }
};

TEST_P(SortWhileTyping, OpeningAndReadingWaitForTheSort) {
    ui.queueEvent({EventKind::Char, 0, KEY_NONE, '\r'});  // open /T
    ui.queueEvent({EventKind::Char, 0, KEY_NONE, '\r'});  // read its first message
    ui.queueEvent({EventKind::Repaint});
    ui.queueEvent({EventKind::Close});
    runQueue();
    EXPECT_EQ(app.viewLevel, ViewLevel::BoardList);
    EXPECT_TRUE(app.quitRequested);  // noted, for when the sort is done
    releaseMessageList(app.messageList);
    // The board list was saved sorted: /NEU now stands before /T.
    const int t = *boardIndexByName(app.boards, "/T");
    EXPECT_EQ(idsOnDisk(app.box.messageDir, app.boards.boards[static_cast<std::size_t>(t)]),
              (std::vector<std::string>{"alt@x", "neu1@x"}));
}

TEST_P(SortWhileTyping, BoxSwitchWaitsForTheSort) {
    test::writeFile(app.dataPath + "lori3.dat", "BOX3\r\n");
    saveBoardList(app.box.boardList, app.boards);
    ui.queueEvent({EventKind::KeyDown, 0, KEY_F7});
    ui.pressButton(303);  // the "Server wählen" dialog's fourth box, were it opened
    runQueue();
    EXPECT_EQ(app.settings.activeBox, 0);
    EXPECT_TRUE(ui.dialogs().empty());
    // Box 0's board list holds its old boards and the one the sort made.
    BoardTable box0;
    loadBoardList(ui, app.dataPath + "lorb0.dat", box0);
    EXPECT_TRUE(boardIndexByName(box0, "/T").has_value());
    ASSERT_TRUE(boardIndexByName(box0, "/NEU").has_value());
    EXPECT_NE(box0.boards[static_cast<std::size_t>(*boardIndexByName(box0, "/NEU"))].boardId,
              box0.boards[static_cast<std::size_t>(*boardIndexByName(box0, "/T"))].boardId);
    EXPECT_FALSE(fileExistsLong(app.dataPath + "lorb3.dat"));
}

INSTANTIATE_TEST_SUITE_P(Waits, SortWhileTyping, ::testing::ValuesIn(SORT_WAITS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv
