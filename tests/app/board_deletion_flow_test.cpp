// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting boards from the board list as the user does it: the Delete key, the two
// questions, and the cancellation request that goes to the box's list service.

#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "system/services.h"
#include "view/browser.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// Plays the deletion of boards through the event dispatcher: select rows, press Delete, answer two
// questions, then inspect the list, the outgoing board and the boxes shown. The user interface is
// the fixture's, so answers are queued before the key event and its boxes can be counted
// afterwards. Each table row adds the same four boards and removes the remaining ones at its end,
// while outgoing messages and boxes pile up over the rows and are therefore compared with counts
// taken beforehand.
struct BoardDeletionFlow : ::testing::Test, test::StoreFixture {
    void SetUp() override {
        ui.setEventHandler([this](const Event& e) { dispatch(app, e); });
        PointData& p = app.settings.point;
        p.boxName = "BOX";
        p.domain = ".de";
        p.pointName = "PUNKT";
        p.userName = "ANNA";
        p.mapsUserName = "MAPS";
        p.mapsDelSubject = "Bretter abbestellen";
    }
    // The board list row that shows `text`, -1 when none does.
    int rowOf(const std::string& text) {
        const std::vector<std::string>& rows = ui.listRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].find(text) != std::string::npos) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    std::vector<IndexRecord> outgoing() {
        MessageList list;
        loadMessageList(ui, list, app.box.messageDir, app.boards.boards[BOARD_OUTGOING]);
        std::vector<IndexRecord> out;
        // Message numbers start at 1. A record that does not decode is left out, so the size
        // counts readable messages.
        for (int n = 1; n <= recordCount(list); ++n) {
            IndexRecord r;
            if (decodeIndexRecord(recordBytes(list, n), r)) {
                out.push_back(r);
            }
        }
        return out;
    }
};

TEST_F(BoardDeletionFlow, DeleteKeyUnsubscribesThroughTheListService) {
    // The last case answers yes to unsubscribing but expects no request, because a list board is
    // not cancelled through this service.
    struct Row {
        const char* name;
        std::vector<std::string> deleted;
        bool unsubscribe;
        std::string sent;  // body of the cancellation request; empty: none is sent
    } rows[] = {
        {"TwoBoards", {"/EINS", "/DREI"}, true, "/EINS\r\n/DREI\r\n"},
        {"Declined", {"/EINS"}, false, ""},
        {"OnlyAListBoard", {">> Liste <liste@host.de>"}, true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* name : {"/EINS", "/ZWEI", "/DREI", ">> Liste <liste@host.de>"}) {
            addBoard(name);
        }
        const std::size_t before = outgoing().size();
        const std::size_t boxes = ui.boxes().size();
        app.viewLevel = ViewLevel::BoardList;
        // Rebuilds the visible rows from the boards just added; rowOf() searches those rows.
        refreshView(app);
        std::vector<int> selection;
        for (const std::string& name : r.deleted) {
            ASSERT_NE(rowOf(name), -1) << name;
            selection.push_back(rowOf(name));
        }
        ui.setListSelection(selection);
        ui.answerYesNo(true);  // "Wirklich löschen?"
        // Answers are taken in the order given: first the deletion itself, then the unsubscribing.
        // Both must be queued before the key event, which runs the whole dialogue.
        ui.answerYesNo(r.unsubscribe);
        dispatch(app, {EventKind::KeyDown, 0, KEY_DELETE});

        for (const std::string& name : r.deleted) {
            EXPECT_EQ(rowOf(name), -1) << name;
        }
        EXPECT_NE(rowOf("/ZWEI"), -1);
        const std::vector<IndexRecord> out = outgoing();
        ASSERT_EQ(out.size(), before + (r.sent.empty() ? 0 : 1));
        if (!r.sent.empty()) {
            // The address is put together from the settings: MAPS, "@", BOX and the domain .de,
            // which brings its own dot.
            EXPECT_EQ(out.back().recipients, std::vector<std::string>{"MAPS@BOX.de"});
            EXPECT_EQ(out.back().subject, "Bretter abbestellen");
            std::string body;
            readMessageBody(app.box.messageDir, app.boards.boards[BOARD_OUTGOING].boardId,
                            out.back().bodyOffset, out.back().bodyLength, body);
            EXPECT_EQ(body, r.sent);
            // Two questions plus the closing notice make three new boxes.
            ASSERT_EQ(ui.boxes().size(), boxes + 3);
            EXPECT_EQ(ui.boxes().back().text, "Brettabbestellungen wurden verschickt");
        } else {
            EXPECT_EQ(ui.boxes().size(), boxes + 2);  // only the two questions
        }
        EXPECT_FALSE(fileExistsLong(app.dataPath + "result.lst"));
        // A remaining answer would mean that a question was not asked, and it would be taken by
        // the next row.
        EXPECT_EQ(ui.unanswered(), 0);
        // The next row starts from the same boards.
        while (app.boards.boardLast() >= FIRST_USER_BOARD) {
            // Deleting the same index repeatedly works because the boards behind it move down,
            // until the last index falls below the first user board.
            deleteBoard(app.boards, app.box.messageDir, FIRST_USER_BOARD);
        }
    }
}

}  // namespace
}  // namespace lv
