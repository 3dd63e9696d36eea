#include <gtest/gtest.h>

#include <algorithm>

#include "app/program.h"
#include "system/services.h"
#include "view/browser.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// A sort started by F3 whose lv.bat keeps it waiting while the user goes on typing.
struct SortWhileTyping : ::testing::Test, test::StoreFixture {
    int board = -1;
    std::string buffer;

    void SetUp() override {
        ui.setEventHandler([this](const Event& e) { handleEvent(app, e); });
        board = addBoard("/T");
        addMessage(board, {"alt@x", "", "Alt"});
        // The batch runs before the buffer is sorted; the events queued behind F3 reach
        // the dispatcher while it waits.
        test::writeFile(app.dataPath + "lv.bat", "sleep 0.3\r\n");
        buffer = tmp.path() + "puffer.txt";
        test::writeFile(buffer, test::zconnectBuffer({{"/T", "neu1@x"}, {"/NEU", "neu2@x"}}));
        refreshCounts(app);
        refreshView(app);
        ui.setListCaret(rowOf(board));
        ui.answerFile(buffer);
        ui.answerYesNo(false);  // "Puffer danach löschen?"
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

TEST_F(SortWhileTyping, OpeningAndReadingWaitForTheSort) {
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

TEST_F(SortWhileTyping, BoxSwitchWaitsForTheSort) {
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

}  // namespace
}  // namespace lv
