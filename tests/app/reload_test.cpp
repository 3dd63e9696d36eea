// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>

#include "app/commands.h"
#include "app/dispatch.h"
#include "view/browser.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// A board whose first messages a crunch removes (hold time 5 days), so that a reload
// renumbers the records of the others.
struct Reload : ::testing::Test, test::StoreFixture {
    // Years past the five-day hold time, so a crunch removes a read message with this arrival,
    // while one stamped timestampNow() stays.
    static constexpr PackedTimestamp OLD = packTimestamp(2020, 1, 1, 0, 0, 0);
    int board = -1;

    void SetUp() override {
        // Queued ui events take the same route into the program as those of key(), so a command
        // that is still running, such as the reading walk, can receive them.
        ui.setEventHandler([this](const Event& e) { dispatch(app, e); });
        board = addBoard("/T", 5);
    }
    void add(const std::string& id, PackedTimestamp arrival, MessageFlags flags) {
        addMessage(board, {id, "", "Betreff " + id, "a@x", arrival, flags});
    }
    // Call it after the messages are added: the counts and the list are built from what the board
    // holds at this moment.
    void openList() {
        refreshCounts(app);
        app.viewLevel = ViewLevel::MessageList;
        openBoard(app, board);
        refreshView(app);
    }
    // Compares by message id because a record number names another message once a crunch has
    // renumbered the list.
    std::string shownId() {
        return recordField(app.messageList, app.currentMessage, SLOT_MESSAGE_ID);
    }
    void key(int k) { dispatch(app, {EventKind::KeyDown, 0, k}); }
};

struct ShownRow {
    const char* name;
    // Id of the message opened before the crunch.
    const char* read;
    ViewLevel afterCrunch;
    // Ids still on disk after the Delete that follows the crunch.
    std::vector<std::string> leftAfterDelete;
};

void PrintTo(const ShownRow& row, std::ostream* os) {
    *os << row.name;
}

class ShownMessage : public Reload, public ::testing::WithParamInterface<ShownRow> {};

// With m1 and m2 crunched away, m3 moves from record 3 to record 1. A number kept from before
// would now name m5, and Delete would remove the wrong message; with m1 shown, the old number 1
// would name m3.
TEST_P(ShownMessage, CrunchWhileReadingThenDelete) {
    const ShownRow& row = GetParam();
    add("m1", OLD, FLAG_READ);
    add("m2", OLD, FLAG_READ);
    for (const char* id : {"m3", "m4", "m5"}) {
        add(id, timestampNow(), FLAG_READ);
    }
    openList();
    // A list row is not a record number, so the row is looked up through rowMessage. If no row
    // matches, the caret stays put and the assertion on shownId() stops the test.
    for (std::size_t r = 0; r < app.browser.rowMessage.size(); ++r) {
        if (recordField(app.messageList, app.browser.rowMessage[r], SLOT_MESSAGE_ID) == row.read) {
            ui.setListCaret(static_cast<int>(r));
        }
    }
    enterSelection(app);
    ASSERT_EQ(shownId(), row.read);
    // The answer has to be ready before F4, because key() returns only after dispatch has handled
    // the key.
    ui.answerYesNo(true);  // "Wirklich alle Bretter crunchen?"
    key(KEY_F4);
    ASSERT_TRUE(sawBox("Insgesamt wurden <2> Nachrichten gelöscht"));
    EXPECT_EQ(app.viewLevel, row.afterCrunch);
    if (row.afterCrunch == ViewLevel::Message) {
        EXPECT_EQ(shownId(), row.read);
    } else {
        EXPECT_EQ(ui.listRows().size(), 3u);
    }
    // The result is read from the board's files, so a deletion made only in the loaded list would
    // not pass.
    key(KEY_DELETE);
    EXPECT_EQ(idsOnDisk(app.box.messageDir, app.boards.boards[board]), row.leftAfterDelete);
}

const ShownRow SHOWN_ROWS[] = {
    {"ShownMessageIsFoundAgain", "m3", ViewLevel::Message, {"m4", "m5"}},
    // Delete at the list with nothing selected removes nothing.
    {"ShownMessageCrunchedAwayReturnsToTheList", "m1", ViewLevel::MessageList, {"m3", "m4", "m5"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, ShownMessage, ::testing::ValuesIn(SHOWN_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// A reading walk through the new messages: the first is deleted, then something reloads
// the list while the second is shown, then Escape ends the walk.
struct WalkRow {
    const char* name;
    // Runs before the walk starts and only lays down answers and events; the reload itself happens
    // when the walk takes them from the queue.
    std::function<void(Reload&)> reload;
    std::vector<std::string> leftInBoard;
    const char* locationAfter;  // where the view stands once the walk is over
};

void PrintTo(const WalkRow& row, std::ostream* os) {
    *os << row.name;
}

class WalkDeletions : public Reload, public ::testing::WithParamInterface<WalkRow> {};

// The queue holds Delete, the row's event and Escape, in that order, before Read starts. m1 must
// be gone in every row, whatever reloaded the list after its deletion; m0 is old and read, so only
// the crunch takes it.
TEST_P(WalkDeletions, SurviveAReloadInTheMiddle) {
    const WalkRow& row = GetParam();
    add("m0", OLD, FLAG_READ);
    for (const char* id : {"m1", "m2", "m3"}) {
        add(id, timestampNow(), 0);
    }
    const int other = addBoard("/U");
    // Already read, so it is no new message for the walk, but its subject gives the search row
    // something to find in a second board.
    addMessage(other, {"u1", "", "Treffer", "a@x", timestampNow(), FLAG_READ});
    // Board and directory are copied because a box switch replaces both in app, and the deletion
    // must still be checked in the box that was left.
    const Board walked = app.boards.boards[board];
    const std::string walkedDir = app.box.messageDir;
    openList();
    ui.queueEvent({EventKind::KeyDown, 0, KEY_DELETE});  // m1, then on to m2
    row.reload(*this);
    ui.queueEvent({EventKind::Char, 0, KEY_NONE, 0x1B});
    runCommand(app, Command::Read);
    EXPECT_FALSE(app.browser.walkMode);
    EXPECT_EQ(idsOnDisk(walkedDir, walked), row.leftInBoard);
    EXPECT_TRUE(ui.location().starts_with(row.locationAfter)) << ui.location();
}

const WalkRow WALK_ROWS[] = {
    {"Crunch",
     [](Reload& t) {
         t.ui.answerYesNo(true);
         t.ui.queueEvent({EventKind::KeyDown, 0, KEY_F4});
     },
     {"m2", "m3"},
     "/T ("},
    {"SortOfABuffer",
     [](Reload& t) {
         const std::string buffer = t.tmp.path() + "puffer.txt";
         test::writeFile(buffer, test::zconnectBuffer({{"/T", "m9"}}));
         t.ui.answerFile(buffer);
         t.ui.answerYesNo(false);  // "Puffer danach löschen?"
         t.ui.queueEvent({EventKind::KeyDown, 0, KEY_F3});
     },
     {"m0", "m2", "m3", "m9"},
     "/T ("},
    {"SearchInTheNextBoards",
     [](Reload& t) {
         t.ui.queueDialogText(10, "Treffer");
         t.ui.pressButton(21);  // "&Suchen"
         t.ui.answerChoice(1);  // "weiter suchen"
         t.ui.queueEvent({EventKind::Menu, 36});
     },
     {"m0", "m2", "m3"},
     "/U ("},
    {"BoxSwitch",
     [](Reload& t) {
         test::writeFile(t.app.dataPath + "lori3.dat", "BOX3\r\n");
         t.ui.pressButton(303);
         t.ui.queueEvent({EventKind::KeyDown, 0, KEY_F7});
     },
     {"m0", "m2", "m3"},
     "Hauptmenü"},
};

INSTANTIATE_TEST_SUITE_P(Rows, WalkDeletions, ::testing::ValuesIn(WALK_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv
