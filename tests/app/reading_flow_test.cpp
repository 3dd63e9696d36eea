// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/commands_reading.h"
#include "app/dispatch.h"
#include "system/frame.h"
#include "system/services.h"
#include "view/browser.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// These tests run reading, deleting, sorting and crunching commands on a message store kept in
// real files, and compare three views of it: the list in memory, the rows on screen and the
// records on disk. Messages are added first, openList then shows the board, and runCommand or
// dispatch carries out the command. Reading works through queued events while runCommand has not
// yet returned; they reach dispatch through the handler set in SetUp. Keys and answers must
// therefore be queued before the command that uses them.
struct ReadingFlow : ::testing::Test, test::StoreFixture {
    int board = -1;

    // A test that wants to watch single events replaces this handler and must then pass on to
    // dispatch whatever it does not handle itself.
    void SetUp() override {
        ui.setEventHandler([this](const Event& e) { dispatch(app, e); });
        board = addBoard("/T");
    }
    // Call this after the messages have been added: the counts are refreshed first, then the board
    // is opened at list level and its rows are drawn.
    void openList() {
        refreshCounts(app);
        app.viewLevel = ViewLevel::MessageList;
        openBoard(app, board);
        refreshView(app);
    }
    Event key(int k) { return {EventKind::KeyDown, 0, k}; }
    Event ch(int c) { return {EventKind::Char, 0, KEY_NONE, c}; }
};

// Three messages are new and the fourth is already read, so the walk visits a, b and c only.
// Deleting a and c leaves 4 - 2 = 2 records, with b moved up to record 1 and d to record 2.
TEST_F(ReadingFlow, WalkWithDeletionsCompactsOnceAtTheEnd) {
    addMessage(board, {"a@x", "", "Eins"});
    addMessage(board, {"b@x", "", "Zwei"});
    addMessage(board, {"c@x", "", "Drei"});
    addMessage(board, {"d@x", "", "Vier", "a@x", test::BEFORE, FLAG_READ});
    openList();
    ui.queueEvent(key(KEY_DELETE));  // first new message
    ui.queueEvent(ch('l'));          // second: "Lesen" moves on
    ui.queueEvent(key(KEY_DELETE));  // third
    runCommand(app, Command::Read);
    EXPECT_EQ(app.viewLevel, ViewLevel::MessageList);
    EXPECT_FALSE(app.browser.walkMode);
    EXPECT_EQ(recordsOnDisk(board), 2);
    ASSERT_EQ(recordCount(app.messageList), 2);
    // Records are numbered from 1, while the rows of the list on screen count from 0.
    EXPECT_EQ(recordField(app.messageList, 1, SLOT_MESSAGE_ID), "b@x");
    EXPECT_EQ(recordField(app.messageList, 2, SLOT_MESSAGE_ID), "d@x");
    // Message b was new when added; being shown in the walk has marked it as read.
    EXPECT_TRUE((recordFlags(app.messageList, 1) & FLAG_READ) != 0);
    EXPECT_EQ(ui.listRows().size(), 2u);
    EXPECT_EQ(ui.unanswered(), 0);
}

TEST_F(ReadingFlow, DeletionDuringTheWalkWaitsForItsEnd) {
    addMessage(board, {"a@x", "", "Eins"});
    addMessage(board, {"b@x", "", "Zwei"});
    openList();
    ui.queueEvent(key(KEY_DELETE));
    // While the second message is shown the first is still on disk.
    int onDiskDuringWalk = -1;
    // An id of the test's own, caught by the handler below before dispatch sees it. It comes after
    // the Delete key, so it arrives while the second message is on screen.
    ui.queueEvent({EventKind::Menu, 9999});
    ui.setEventHandler([this, &onDiskDuringWalk](const Event& e) {
        if (e.kind == EventKind::Menu && e.id == 9999) {
            onDiskDuringWalk = recordsOnDisk(board);
            // Leaving the message level ends the walk, which lets runCommand return. Only then is
            // the deleted record removed, so the count goes from 2 to 1.
            app.viewLevel = ViewLevel::MessageList;
            refreshView(app);
            return;
        }
        dispatch(app, e);
    });
    runCommand(app, Command::Read);
    EXPECT_EQ(onDiskDuringWalk, 2);
    EXPECT_EQ(recordsOnDisk(board), 1);
}

TEST_F(ReadingFlow, HeldMessageIsNotDeletedWhileReading) {
    addMessage(board, {"a@x", "", "Eins", "a@x", test::AFTER, FLAG_HELD});
    openList();
    // enterSelection opens the message under the caret, here row 0, so that Delete acts on a
    // message being read and not on a list selection.
    ui.setListCaret(0);
    enterSelection(app);
    runCommand(app, Command::Delete);
    EXPECT_TRUE(sawBox("Nachricht ist auf HALTEN gestellt!"));
    EXPECT_EQ(recordsOnDisk(board), 1);
}

// Row 1 is message b. Answering no leaves both records and the open message as they were;
// answering yes removes b at once and returns to the list, as there is no walk whose end could be
// waited for.
TEST_F(ReadingFlow, DeleteWhileReadingOutsideAWalkAsksWhenSetAndCompactsAtOnce) {
    addMessage(board, {"a@x", "", "Eins", "a@x", test::BEFORE});
    addMessage(board, {"b@x", "", "Zwei", "a@x", test::BEFORE});
    app.settings.settings.generalFlags |= GENERAL_DELETE_QUESTION;
    openList();
    ui.setListCaret(1);
    enterSelection(app);
    ui.answerYesNo(false);
    runCommand(app, Command::Delete);
    EXPECT_EQ(recordsOnDisk(board), 2);
    EXPECT_EQ(app.viewLevel, ViewLevel::Message);
    ui.answerYesNo(true);
    runCommand(app, Command::Delete);
    EXPECT_EQ(ui.boxes().back().text, "Wirklich löschen?");
    EXPECT_EQ(recordsOnDisk(board), 1);
    EXPECT_EQ(app.viewLevel, ViewLevel::MessageList);
    // The board's last arrival is worked out again from what is left, here message a.
    EXPECT_EQ(app.boards.boards[board].lastArrival, test::BEFORE);
    EXPECT_EQ(ui.listRows().size(), 1u);
}

TEST_F(ReadingFlow, ReadWithNothingNewSaysSoAndReturnsToTheList) {
    addMessage(board, {"a@x", "", "Eins", "a@x", test::BEFORE, FLAG_READ});
    openList();
    runCommand(app, Command::Read);
    EXPECT_TRUE(sawBox("Keine Neueinträge gefunden"));
    EXPECT_EQ(app.viewLevel, ViewLevel::MessageList);
}

// All three messages are already read, so the selection alone decides what is shown. Rows 2 and 0
// are picked in that order, but reading goes down the list: records 1 and 3.
TEST_F(ReadingFlow, ReadingSequenceOverTheSelection) {
    addMessage(board, {"a@x", "", "Eins", "a@x", test::BEFORE, FLAG_READ});
    addMessage(board, {"b@x", "", "Zwei", "a@x", test::BEFORE, FLAG_READ});
    addMessage(board, {"c@x", "", "Drei", "a@x", test::BEFORE, FLAG_READ});
    openList();
    ui.setListSelection({2, 0});
    std::vector<int> shown;
    ui.setEventHandler([this, &shown](const Event& e) {
        // Noted before dispatch, because the key moves on to the next message.
        shown.push_back(app.currentMessage);
        dispatch(app, e);
    });
    ui.queueEvent(ch('w'));
    ui.queueEvent(ch('w'));
    runCommand(app, Command::Read);
    EXPECT_EQ(shown, (std::vector<int>{1, 3}));
    EXPECT_EQ(app.viewLevel, ViewLevel::MessageList);
}

TEST_F(ReadingFlow, ReadAtTheBoardListAsksForTheMessageList) {
    // Without openList the view stays at the board list, where there is no message to read.
    refreshView(app);
    runCommand(app, Command::Read);
    EXPECT_TRUE(sawBox("Sie müssen im Inhaltsmodus sein!"));
}

TEST_F(ReadingFlow, DeleteASelectionOfHeldMessagesRemovesNothing) {
    addMessage(board, {"a@x", "", "Eins", "a@x", test::AFTER, FLAG_HELD});
    addMessage(board, {"b@x", "", "Zwei", "a@x", test::AFTER, FLAG_HELD});
    openList();
    ui.setListSelection({0, 1});
    // The question is answered with yes, so it is the hold flag alone that keeps both records.
    ui.answerYesNo(true);
    runCommand(app, Command::Delete);
    EXPECT_EQ(recordsOnDisk(board), 2);
    // The question is still the last box, so no other message follows it when nothing was removed.
    EXPECT_EQ(ui.boxes().back().title, "Sicherheitsabfrage");
}

TEST_F(ReadingFlow, DeletingTheOnlyMessageLeavesNoFiles) {
    addMessage(board, {"a@x", "", "Eins"});
    openList();
    ui.setListSelection({0});
    ui.answerYesNo(true);
    runCommand(app, Command::Delete);
    // With no message left there is no arrival to remember, so the value goes back to 0.
    EXPECT_EQ(app.boards.boards[board].lastArrival, 0u);
    const std::uint32_t id = app.boards.boards[board].boardId;
    // An emptied board loses its index and body files altogether; they are not kept with zero
    // records.
    EXPECT_FALSE(fileExistsLong(indexFilePath(app.box.messageDir, id)));
    EXPECT_FALSE(fileExistsLong(bodyFilePath(app.box.messageDir, id)));
    EXPECT_EQ(ui.location(), "/T (0 Einträge, keine neuen)") << ui.location();
}

// The messages date from 2020, far beyond the five days of /T. There a and c are removed, which
// gives the count of 2, while b stays because it is held. /U has a hold time of 0, which means no
// limit, so d stays although it is just as old.
TEST_F(ReadingFlow, CrunchKeepsAHeldMessageAndCountsTheRemovedOnes) {
    const int kept = addBoard("/U", 0);
    app.boards.boards[board].holdDays = 5;
    const PackedTimestamp old = packTimestamp(2020, 1, 1, 0, 0, 0);
    addMessage(board, {"a@x", "", "Eins", "a@x", old, FLAG_READ});
    addMessage(board, {"b@x", "", "Zwei", "a@x", old, FLAG_READ | FLAG_HELD});
    addMessage(board, {"c@x", "", "Drei", "a@x", old, FLAG_READ});
    addMessage(kept, {"d@x", "", "Vier", "a@x", old, FLAG_READ});
    refreshView(app);
    ui.answerYesNo(true);
    runCommand(app, Command::Crunch);
    EXPECT_TRUE(sawBox("Insgesamt wurden <2> Nachrichten gelöscht"));
    EXPECT_EQ(recordsOnDisk(board), 1);
    EXPECT_EQ(recordsOnDisk(kept), 1);
    EXPECT_FALSE(ui.progressOpen());
    // Read afresh from disk, so that the check does not depend on a list already in memory.
    MessageList l;
    loadMessageList(ui, l, app.box.messageDir, app.boards.boards[board]);
    EXPECT_EQ(recordField(l, 1, SLOT_MESSAGE_ID), "b@x");
}

// A negative hold time in the board list (damaged or edited by hand) would expire every
// message at once: it loads as 0, keep for ever, and the protocol names the board.
TEST_F(ReadingFlow, NegativeHoldTimeFromTheFileLoadsAsKeepForEver) {
    app.boards.boards[board].holdDays = -3;
    addMessage(board, {"a@x", "", "Eins", "a@x", packTimestamp(2020, 1, 1, 0, 0, 0), FLAG_READ});
    ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    // Makes sure that -3 really reached the file, on the line after the creation date. The
    // correction is thus shown to happen on loading, not on saving.
    ASSERT_NE(test::readFile(app.box.boardList).find("\r\n/T\r\nerstellt am: 01.12.2026\r\n-3\r\n"),
              std::string::npos);
    loadBoards(app);
    // Loading builds the board table again, so the board is looked up by name instead of by its
    // earlier index.
    const int loaded = *boardIndexByName(app.boards, "/T");
    EXPECT_EQ(app.boards.boards[loaded].holdDays, 0);
    EXPECT_NE(test::readFile(app.dataPath + PROTOCOL_FILE)
                  .find("Negative Haltezeit -3 von Brett /T als 0 (unbegrenzt) geladen\r\n"),
              std::string::npos);
    ui.answerYesNo(true);
    runCommand(app, Command::Crunch);
    // If -3 were used as it stands, this message from 2020 would be removed.
    EXPECT_TRUE(sawBox("Insgesamt wurden <0> Nachrichten gelöscht"));
    EXPECT_EQ(recordsOnDisk(loaded), 1);
}

// The message is old enough to be removed, so only the refusal keeps it.
TEST_F(ReadingFlow, CrunchCanBeDeclined) {
    app.boards.boards[board].holdDays = 5;
    addMessage(board, {"a@x", "", "Eins", "a@x", packTimestamp(2020, 1, 1, 0, 0, 0)});
    ui.answerYesNo(false);
    runCommand(app, Command::Crunch);
    EXPECT_EQ(recordsOnDisk(board), 1);
}

TEST_F(ReadingFlow, MarkAllOldThenLaterArrivalsAreNewAgain) {
    addMessage(board, {"a@x", "", "Eins"});
    openList();
    runCommand(app, Command::MarkAllOld);
    goBack(app);
    // Row 3 of the board list is /T. Its first two characters are the marker: blank when nothing
    // is new, "- " when there are new messages.
    EXPECT_EQ(ui.listRows()[3].substr(0, 2), "  ");
    addMessage(board, {"b@x", "", "Zwei"});
    refreshView(app);
    EXPECT_EQ(ui.listRows()[3].substr(0, 2), "- ");
}

// An older store may hold boards whose name ends in '/' ("/" from a recipient "/"):
// each is a board row of its own, and a group row deletes exactly the boards under it.
TEST_F(ReadingFlow, DeletingABoardListRowTakesExactlyWhatItShows) {
    addBoard("/A/X");
    addBoard("/A/Y");
    addBoard("/AB");
    // These boards are put straight into the table without addBoard, so each has to take its id
    // from nextBoardId here.
    for (const char* name : {"/", "/A/"}) {
        Board old;
        old.name = name;
        old.boardId = app.boards.nextBoardId++;
        app.boards.boards.push_back(old);
    }
    // The two boards were appended at the end; the table has to be in order again before rows are
    // built from it.
    sortBoards(app.boards);
    auto userBoards = [this] {
        std::vector<std::string> names;
        for (int i = FIRST_USER_BOARD; i <= app.boards.boardLast(); ++i) {
            names.push_back(app.boards.boards[static_cast<std::size_t>(i)].name);
        }
        return names;
    };
    // The row showing `name` at the top level, after its two-character marker.
    auto rowShowing = [this](const std::string& name) {
        const std::vector<std::string> rows = ui.listRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string shown = rows[i].substr(2);
            // The name must be followed by the end of the row or a space. Otherwise a search for
            // "/" would stop at any row whose name merely begins with a slash.
            if (shown.starts_with(name) &&
                (shown.size() == name.size() || shown[name.size()] == ' ')) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    auto deleteRow = [this](int row) {
        // Each call selects one row and queues its answers in advance; the yes is used first.
        ui.setListSelection({row});
        ui.answerYesNo(true);
        ui.answerYesNo(false);
        runCommand(app, Command::Delete);
    };

    refreshView(app);
    const int group = rowShowing("/A/");
    ASSERT_GE(group, 0);
    // An entry in rowGroup tells a row standing for a group from one standing for a single board.
    EXPECT_EQ(app.browser.rowGroup[static_cast<std::size_t>(group)], "/A/");
    deleteRow(group);
    // The group takes "/A/", "/A/X" and "/A/Y". "/AB" stays, because it shares only "/A" with them
    // and not the closing slash.
    EXPECT_EQ(userBoards(), (std::vector<std::string>{"/", "/AB", "/T"}));

    const int slash = rowShowing("/");
    ASSERT_GE(slash, 0);
    deleteRow(slash);
    // Every name left starts with "/", yet this row is a single board and takes only itself.
    EXPECT_EQ(userBoards(), (std::vector<std::string>{"/AB", "/T"}));
}

TEST_F(ReadingFlow, ListCommandsAtTheBoardListSayWhy) {
    refreshView(app);
    for (Command c :
         {Command::MarkAllOld, Command::HoldRelease, Command::Resubmission, Command::SelectNew}) {
        const std::size_t before = ui.boxes().size();
        runCommand(app, c);
        // Compared with the count before the command, so that each command must show exactly one
        // box and cannot pass on the box of the one before.
        ASSERT_EQ(ui.boxes().size(), before + 1) << static_cast<int>(c);
        EXPECT_EQ(ui.boxes().back().text, "Sie befinden sich in keinem Brett");
    }
}

TEST_F(ReadingFlow, MarkNewWhileReadingSaysWhy) {
    addMessage(board, {"a@x", "", "Eins"});
    openList();
    ui.setListCaret(0);
    enterSelection(app);
    ASSERT_EQ(app.viewLevel, ViewLevel::Message);
    runCommand(app, Command::SelectNew);
    EXPECT_TRUE(sawBox("Sie dürfen keine Nachricht lesen!"));
}

TEST_F(ReadingFlow, HoldReleaseAndMarkNewAndSelectAll) {
    addMessage(board, {"a@x", "", "Eins"});
    addMessage(board, {"b@x", "", "Zwei", "a@x", test::AFTER, FLAG_READ});
    openList();
    ui.setListSelection({1});
    runCommand(app, Command::HoldRelease);
    // The hold mark stands in the second column of the marker. The change is so far only in
    // memory, which is why the list must now be flagged as dirty.
    EXPECT_EQ(ui.listRows()[1].substr(0, 2), " !");
    EXPECT_TRUE(app.messageList.messageListDirty);
    // Cleared first, so that the selection checked next comes from SelectNew alone. It picks row
    // 0, since b is already read.
    ui.setListSelection({});
    runCommand(app, Command::SelectNew);
    EXPECT_EQ(ui.listSelection(), (std::vector<int>{0}));
    runCommand(app, Command::SelectAll);
    EXPECT_EQ(ui.listSelection(), (std::vector<int>{0, 1}));
    runCommand(app, Command::SelectNone);
    EXPECT_TRUE(ui.listSelection().empty());
}

TEST_F(ReadingFlow, SortTheListBySubject) {
    addMessage(board, {"a@x", "", "zeta"});
    addMessage(board, {"b@x", "", "Alpha"});
    addMessage(board, {"c@x", "", "beta"});
    openList();
    // Queued before the menu event, which asks for the sort order; choice 0 sorts by subject.
    ui.answerChoice(0);
    dispatch(app, {EventKind::Menu, 54});
    EXPECT_EQ(recordField(app.messageList, 1, SLOT_SUBJECT), "Alpha");
    EXPECT_EQ(recordField(app.messageList, 2, SLOT_SUBJECT), "beta");
    EXPECT_EQ(recordField(app.messageList, 3, SLOT_SUBJECT), "zeta");
    EXPECT_TRUE(app.messageList.messageListDirty);
    // Sorting changes only the list in memory. Releasing it writes the dirty list back, so this
    // has to come before the list is loaded again.
    releaseMessageList(app.messageList);
    MessageList l;
    loadMessageList(ui, l, app.box.messageDir, app.boards.boards[board]);
    EXPECT_EQ(recordField(l, 1, SLOT_SUBJECT), "Alpha");
}

TEST_F(ReadingFlow, SortRefusedOutsideAList) {
    // The board list is showing, so there is no message list to sort and the menu item only
    // reports that.
    refreshView(app);
    dispatch(app, {EventKind::Menu, 54});
    EXPECT_TRUE(sawBox("Bitte gehen Sie in ein Brett"));
}

TEST_F(ReadingFlow, ResubmissionMakesTheMessageNewAgain) {
    addMessage(board, {"a@x", "", "Eins"});
    openList();
    ui.setListCaret(0);
    enterSelection(app);
    // Opening the message has marked it as read; without this the check after the command would
    // prove nothing.
    ASSERT_TRUE((recordFlags(app.messageList, 1) & FLAG_READ) != 0);
    runCommand(app, Command::Resubmission);
    EXPECT_EQ(recordFlags(app.messageList, 1) & FLAG_READ, 0);
    EXPECT_EQ(app.viewLevel, ViewLevel::MessageList);
    // Holds the record number, counted from 1, not the row, which was 0.
    EXPECT_EQ(app.browser.lastResubmitted, 1);
}

}  // namespace
}  // namespace lv
