// SPDX-License-Identifier: GPL-3.0-or-later
// Making and editing boards by hand: the Extras menu's new board, "Brettedit" on a board
// and on a group row, and what the dialog refuses.

#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "store/board_edit.h"
#include "view/browser.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// Drives the board editing dialog from menu, key and button events and checks the table, the saved
// list and the shown rows afterwards. The scripted UI keeps dialog answers in a queue, so a test
// must queue field texts and button presses before it dispatches the event that opens the dialog.
// The tests start with three special boards at indices 0 to 2 and /A/EINS at index 3. Refusals and
// cancels are checked by comparing snapshots of the table.
constexpr int MENU_NEW_BOARD = 52;

struct BoardEditFlow : ::testing::Test, test::StoreFixture {
    void SetUp() override {
        ui.setEventHandler([this](const Event& e) { dispatch(app, e); });
        addBoard("/A/EINS");
        saveBoardList(app.box.boardList, app.boards);
        refreshView(app);
    }
    // Names, hold times and ids of the table, to compare before and after.
    std::vector<std::string> table() const {
        std::vector<std::string> out;
        for (const Board& b : app.boards.boards) {
            out.push_back(b.name + "|" + b.comment + "|" + std::to_string(b.holdDays) + "|" +
                          std::to_string(b.lastArrival) + "|" + std::to_string(b.boardId));
        }
        // The id counter is part of the snapshot, so a refused or cancelled board that had used up
        // an id would show as a difference.
        out.push_back(std::to_string(app.boards.nextBoardId));
        return out;
    }
    // Gives the index of the first list row containing the text, or -1 when no row does; a text
    // found in several rows yields the topmost.
    int rowShowing(const std::string& text) {
        const std::vector<std::string>& rows = ui.listRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].find(text) != std::string::npos) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Queues the texts under their control ids: 100 name, 101 comment, 102 date of the last
    // arrival, 103 hold days. The button press is queued after them: 107 accepts the dialog, 106
    // cancels it.
    void fill(const std::string& name, const std::string& comment, const std::string& date,
              const std::string& hold) {
        ui.queueDialogText(100, name);
        ui.queueDialogText(101, comment);
        ui.queueDialogText(102, date);
        ui.queueDialogText(103, hold);
    }
    // Needs at least one box shown before, since back() on an empty list is undefined.
    const ScriptedUi::Box& lastBox() const { return ui.boxes().back(); }
    Event menu(int id) { return {EventKind::Menu, id}; }
};

TEST_F(BoardEditFlow, NewBoardThenAbbruchLeavesTheTableAsItWas) {
    const std::vector<std::string> before = table();
    ui.pressButton(106);
    dispatch(app, menu(MENU_NEW_BOARD));
    EXPECT_EQ(table(), before);
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.boxes()[0].text.rfind("Seit Version 1.76 Beta unterstützt Lorivane\r\n", 0), 0u);
    ASSERT_EQ(ui.dialogs().size(), 1u);
    EXPECT_EQ(ui.dialogs()[0].form.title,
              "Brettedit (Archiv und Mailingliste mit \">>\" einleiten / bei ML Emailadr in <>)");
    EXPECT_EQ(ui.controlEnabled(0, 100), true);
    // The close box cancels as well.
    ui.queueDialogEvent({DialogEventKind::Close, 0, 0, {}});
    dispatch(app, menu(MENU_NEW_BOARD));
    EXPECT_EQ(table(), before);
}

TEST_F(BoardEditFlow, NewBoardIsStoredUpperCasedAndSortedBeforeThePathBoards) {
    app.defaultHoldDays = 21;
    ui.queueDialogText(100, ">> Privat");
    ui.pressButton(107);
    dispatch(app, menu(MENU_NEW_BOARD));
    // boardLast() is the highest index, not the count: three special boards, the new board at 3
    // and /A/EINS moved from 3 to 4 give 4.
    ASSERT_EQ(app.boards.boardLast(), 4);
    EXPECT_EQ(app.boards.boards[3].name, ">> PRIVAT");
    EXPECT_EQ(app.boards.boards[3].holdDays, 21);
    EXPECT_EQ(app.boards.boards[3].comment.rfind("erstellt am: ", 0), 0u);
    EXPECT_EQ(app.boards.boards[4].name, "/A/EINS");
    EXPECT_EQ(app.boards.nextBoardId, 5u);
    BoardTable saved;
    loadBoardList(ui, app.box.boardList, saved);
    EXPECT_EQ(saved.boards[3].name, ">> PRIVAT");
    EXPECT_NE(rowShowing(">> PRIVAT"), -1);
}

TEST_F(BoardEditFlow, RefusedEntriesKeepTheDialogOpenAndChangeNothing) {
    struct Row {
        const char* name;
        std::string boardName, date, hold;
        std::string message;
    } rows[] = {
        {"EmptyName", "", "", "0", "Der Brettname darf nicht leer sein"},
        {"TakenName", "/a/eins", "", "0", "Ein Brett /A/EINS gibt es schon"},
        {"EmptyLevel", "/A//B", "", "0", "Der Name /A//B bezeichnet kein Brett"},
        {"BadDate", "/NEU", "gestern", "0", std::string(DATE_REFUSAL)},
        {"NegativeHold", "/NEU", "", "-5", std::string(HOLD_DAYS_REFUSAL)},
    };
    const std::vector<std::string> before = table();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fill(r.boardName, "", r.date, r.hold);
        // The first press is refused and leaves the dialog open; the second cancels it. Had the
        // first closed the dialog, the 106 would stay queued and unanswered() would not be 0.
        ui.pressButton(107);
        ui.pressButton(106);
        dispatch(app, menu(MENU_NEW_BOARD));
        EXPECT_EQ(lastBox().text, r.message);
        EXPECT_EQ(table(), before);
        EXPECT_EQ(ui.unanswered(), 0);
    }
}

TEST_F(BoardEditFlow, NewBoardOnlyAtTheBoardListAndNotIntoAFullTable) {
    openBoard(app, 3);
    app.viewLevel = ViewLevel::MessageList;
    refreshView(app);
    dispatch(app, menu(MENU_NEW_BOARD));
    EXPECT_EQ(lastBox().text, "Bitte gehen Sie in die Brettebene");
    goBack(app);
    ASSERT_EQ(app.viewLevel, ViewLevel::BoardList);
    // Runs until createBoard refuses. The names stay distinct because boardLast() grows with each
    // new board: /VOLL/3, then /VOLL/4 and so on.
    while (createBoard(app.boards, "/VOLL/" + std::to_string(app.boards.boardLast()), 0, 0)) {
    }
    const std::size_t dialogs = ui.dialogs().size();
    dispatch(app, menu(MENU_NEW_BOARD));
    EXPECT_EQ(lastBox().text, "Die Brettliste ist voll");
    EXPECT_EQ(ui.dialogs().size(), dialogs);
}

TEST_F(BoardEditFlow, GroupHoldTimeReachesTheBoardsBelowTheGroupOnly) {
    // /Z-NETZ/ALTE shares the letters of the group but not its closing slash, so it must keep 7
    // like /Z-NETZ/X; /Z-NETZ/ALT/B/C checks that deeper levels are reached.
    for (const char* name : {"/Z-NETZ/ALT/A", "/Z-NETZ/ALT/B/C", "/Z-NETZ/ALTE", "/Z-NETZ/X"}) {
        addBoard(name, 7);
    }
    app.browser.boardPath = "/Z-NETZ/";
    refreshView(app);
    const int row = rowShowing("/ALT/");
    ASSERT_NE(row, -1);
    ui.setListSelection({row});
    ui.queueDialogText(103, "-3");
    ui.pressButton(107);  // refused
    ui.queueDialogText(103, "30");
    ui.pressButton(107);
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'r'});
    // One dialog for both presses: the refused -3 left it open and the 30 went into the same one.
    ASSERT_EQ(ui.dialogs().size(), 1u);
    EXPECT_EQ(ui.dialogs()[0].form.title, "Globale Haltezeit für /ALT/");
    EXPECT_FALSE(ui.controlEnabled(0, 100));
    EXPECT_FALSE(ui.controlEnabled(0, 102));
    EXPECT_TRUE(std::any_of(ui.boxes().begin(), ui.boxes().end(),
                            [](const auto& b) { return b.text == HOLD_DAYS_REFUSAL; }));
    BoardTable saved;
    loadBoardList(ui, app.box.boardList, saved);
    for (const Board& b : saved.boards) {
        const bool below = b.name.starts_with("/Z-NETZ/ALT/");
        if (b.name.starts_with("/Z-NETZ/")) {
            EXPECT_EQ(b.holdDays, below ? 30 : 7) << b.name;
        }
    }
}

TEST_F(BoardEditFlow, RenamingReordersTheTableAndEveryRowStillEditsItsOwnBoard) {
    addBoard(">> B");
    addBoard(">> C");
    saveBoardList(app.box.boardList, app.boards);
    refreshView(app);
    // Both rows are edited by one command. Once >> B becomes >> Z, >> C moves up into its place,
    // so going on by the old index would give the 9 days to >> Z.
    ui.setListSelection({rowShowing(">> B"), rowShowing(">> C")});
    ui.queueDialogText(100, ">> Z");  // sorts after ">> C" when saved
    ui.pressButton(107);
    ui.queueDialogText(103, "9");
    ui.pressButton(107);
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'r'});
    const Board& c =
        app.boards.boards[static_cast<std::size_t>(*boardIndexByName(app.boards, ">> C"))];
    const Board& z =
        app.boards.boards[static_cast<std::size_t>(*boardIndexByName(app.boards, ">> Z"))];
    EXPECT_EQ(c.holdDays, 9);
    EXPECT_EQ(z.holdDays, 0);
    EXPECT_FALSE(boardIndexByName(app.boards, ">> B"));

    // Inside a board the current board follows its entry.
    openBoard(app, *boardIndexByName(app.boards, ">> C"));
    app.viewLevel = ViewLevel::MessageList;
    refreshView(app);
    ui.queueDialogText(100, ">> ZZ");
    ui.pressButton(107);
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'r'});
    // currentBoard is an index, so it has to be set anew when the rename to >> ZZ moves the entry
    // behind >> Z.
    EXPECT_EQ(app.boards.boards[static_cast<std::size_t>(app.currentBoard)].name, ">> ZZ");
    EXPECT_EQ(ui.unanswered(), 0);
}

TEST_F(BoardEditFlow, SpecialBoardsKeepTheirNameAndAClearedDateIsZero) {
    app.boards.boards[BOARD_PRIVATE].lastArrival = test::AFTER;
    openBoard(app, BOARD_PRIVATE);
    app.viewLevel = ViewLevel::MessageList;
    refreshView(app);
    fill("/GEKAPERT", "Meine Post", "", "90");
    ui.pressButton(107);
    dispatch(app, {EventKind::Button, 113});
    // The name field is locked for a special board, so the queued /GEKAPERT is dropped while the
    // other three texts apply.
    EXPECT_FALSE(ui.controlEnabled(0, 100));
    const Board& b = app.boards.boards[BOARD_PRIVATE];
    EXPECT_EQ(b.name, PRIVATE_BOARD_NAME);
    EXPECT_EQ(b.comment, "Meine Post");
    EXPECT_EQ(b.holdDays, 90);
    EXPECT_EQ(b.lastArrival, 0u);

    // From the board list boards 0 and 1 are not edited; 2 and above are. Board 2's
    // last arrival, set by the list to one before the reference date, is no date to
    // read back: the untouched field keeps it.
    goBack(app);
    const PackedTimestamp outgoingArrival = app.boards.boards[BOARD_OUTGOING].lastArrival;
    ASSERT_NE(outgoingArrival, 0u);
    // The stored time is not zero, yet its text parses back to 0. Reading the untouched date field
    // back on accept would therefore wipe the arrival.
    ASSERT_EQ(parseTimestamp(formatTimestamp(outgoingArrival)), 0u);
    ui.setListSelection({0, 1, 2});
    ui.queueDialogText(103, "5");
    ui.pressButton(107);
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'R'});
    // One dialog from the edit above plus one for board 2; boards 0 and 1 opened none.
    EXPECT_EQ(ui.dialogs().size(), 2u);
    EXPECT_EQ(app.boards.boards[BOARD_OUTGOING].holdDays, 5);
    EXPECT_EQ(app.boards.boards[BOARD_OUTGOING].name, OUTGOING_BOARD_NAME);
    EXPECT_EQ(app.boards.boards[BOARD_OUTGOING].lastArrival, outgoingArrival);
    EXPECT_EQ(ui.unanswered(), 0);
}

}  // namespace
}  // namespace lv
