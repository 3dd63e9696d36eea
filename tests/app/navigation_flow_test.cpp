// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/dispatch.h"
#include "view/browser.h"
#include "view/navigation.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// Runs the navigation commands against a small store built by each test: searching by pattern,
// going on to the next new message, marking as read and following a reference. Input for dialogs
// and boxes is queued in the fake user interface first, then a command is run directly or a key
// event is dispatched, and the test looks at the open board, the selection, the caret and the
// boxes shown. List rows count from 0 and message records from 1, so row 2 is record 3.
constexpr int SEARCH_SUBJECT = 10;
constexpr int SEARCH_SENDER = 11;
constexpr int SEARCH_START = 21;

// Events the fake user interface delivers go through the same dispatch function that the tests
// also call directly with key events.
struct NavigationFlow : ::testing::Test, test::StoreFixture {
    void SetUp() override {
        ui.setEventHandler([this](const Event& e) { dispatch(app, e); });
    }
    // Only queues the dialog's input and its button press, so it must be called before the command
    // that opens the dialog. The sender defaults to a star, which leaves the subject alone to
    // decide.
    void searchFor(const std::string& subject, const std::string& sender = "*") {
        ui.queueDialogText(SEARCH_SUBJECT, subject);
        ui.queueDialogText(SEARCH_SENDER, sender);
        ui.pressButton(SEARCH_START);
    }
};

// A star is a wildcard only at the start or end of a pattern; inside, as in "a*c", it stands for
// itself, and so does a question mark. Without a star the whole text must match, so "hallo" does
// not find "Hallo Welt". Case is ignored, umlauts included, but ß is not equal to SS.
TEST(Matches, Patterns) {
    struct Row {
        const char* text;
        const char* pattern;
        bool match;
    } rows[] = {
        {"Hallo Welt", "*", true},
        {"Hallo Welt", "*welt*", true},
        {"Hallo Welt", "*WEL*", true},
        {"Hallo Welt", "*xyz*", false},
        {"Hallo Welt", "hallo*", true},
        {"Hallo Welt", "welt*", false},
        {"Hallo Welt", "*welt", true},
        {"Hallo Welt", "*hallo", false},
        {"Hallo Welt", "hallo welt", true},
        {"Hallo Welt", "hallo", false},
        {"Grüße", "GRÜSSE", false},
        {"grüße", "*GRÜ*", true},
        {"a?c", "a?c", true},
        {"abc", "a?c", false},
        {"abc", "a*c", false},
        {"", "*", true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(matches(r.text, r.pattern), r.match) << r.text << " ~ " << r.pattern;
    }
}

TEST_F(NavigationFlow, SearchAcrossBoardsAndSearchAgain) {
    int a = addBoard("/A");
    int b = addBoard("/B");
    int c = addBoard("/C");
    addMessage(a, {"1@x", "", "Kein Treffer"});
    addMessage(b, {"2@x", "", "Linux Frage"});
    addMessage(b, {"3@x", "", "Sonstiges"});
    addMessage(b, {"4@x", "", "linux antwort"});
    addMessage(c, {"5@x", "", "LINUX"});
    refreshView(app);
    searchFor("*linux*");
    runCommand(app, Command::Search);
    EXPECT_EQ(app.viewLevel, ViewLevel::MessageList);
    EXPECT_EQ(app.currentBoard, b);
    EXPECT_EQ(app.browser.searchHits, 2);
    // The hits are rows 0 and 2 of /B; "Sonstiges" between them stays unselected.
    EXPECT_EQ(ui.listSelection(), (std::vector<int>{0, 2}));

    // Searching again keeps the pattern without any new dialog input and goes on behind the
    // current board, so /C comes next.
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'U', true});
    EXPECT_EQ(app.currentBoard, c);
    EXPECT_EQ(ui.listSelection(), (std::vector<int>{0}));

    // No board follows /C, so this run ends with the box and leaves the last board open.
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'U', true});
    EXPECT_TRUE(sawBox("Suchschema konnte nicht weiter gefunden werden"));
    EXPECT_EQ(app.currentBoard, app.boards.boardLast());
}

// The search reads the boards' index files and opens a board only for its hits; without
// a hit the view ends on the last board, as if every board had been opened in turn.
TEST_F(NavigationFlow, SearchOpensOnlyTheBoardWithTheHits) {
    const int a = addBoard("/A");
    const int b = addBoard("/B");
    const int c = addBoard("/C");
    const int d = addBoard("/D");
    addMessage(a, {"1@x", "", "Kein Treffer"});
    addMessage(b, {"2@x", "", "Auch keiner"});
    addMessage(c, {"3@x", "", "Sonstiges"});
    addMessage(c, {"4@x", "", "Linux Frage"});
    addMessage(d, {"5@x", "", "Zuletzt"});
    const struct {
        const char* name;
        const char* subject;
        int shownBoard;
        std::vector<int> selection;
        bool notFound;
    } rows[] = {
        {"HitInOneBoard", "*linux*", c, {1}, false},
        {"NoHit", "*nirgends*", d, {}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The row before leaves a board open, so each row has to go back to the board list to
        // search from the same starting point.
        app.viewLevel = ViewLevel::BoardList;
        refreshView(app);
        // Locations and boxes pile up over both rows, so their counts are taken first and only
        // what this search adds is compared.
        const std::size_t before = ui.locationsShown().size();
        const std::size_t boxes = ui.boxes().size();
        app.browser.searchSubject = r.subject;
        search(app);
        EXPECT_EQ(app.currentBoard, r.shownBoard);
        // Exactly one new location may appear, for the hit as well as for the miss; a board opened
        // on the way would add another.
        EXPECT_EQ(std::vector<std::string>(ui.locationsShown().begin() + before,
                                           ui.locationsShown().end()),
                  std::vector<std::string>{app.locationTitle});
        EXPECT_EQ(ui.listSelection(), r.selection);
        // The size comparison comes first, so that back() is not called on an empty list and a box
        // from an earlier row does not count.
        EXPECT_EQ(ui.boxes().size() > boxes &&
                      ui.boxes().back().text == "Suchschema konnte nicht weiter gefunden werden",
                  r.notFound);
    }
}

// A board whose index is damaged is opened on the way, so that its box is shown as the
// load shows it, and the search goes on to the board with the hit.
TEST_F(NavigationFlow, SearchShowsADamagedBoardOnItsWay) {
    const int a = addBoard("/A");
    const int b = addBoard("/B");
    addMessage(a, {"1@x", "", "Kein Treffer"});
    addMessage(b, {"2@x", "", "Linux"});
    const std::string index =
        indexFilePath(app.box.messageDir, app.boards.boards[static_cast<std::size_t>(a)].boardId);
    // The valid index is kept and stray bytes are appended, which is why the message has to be
    // added before. The second \xFF ends at the r, since r is not a hex digit.
    test::writeFile(index, test::readFile(index) + "\xFF\xFFrest");
    refreshView(app);
    app.browser.searchSubject = "*linux*";
    search(app);
    EXPECT_TRUE(sawBox("Fehler in /A"));
    EXPECT_EQ(app.currentBoard, b);
    EXPECT_EQ(ui.listSelection(), (std::vector<int>{0}));
}

// With a star in both fields every message is a hit, so the search stops at the first board that
// has any and selects all its rows.
TEST_F(NavigationFlow, BothPatternsStarSelectTheFirstBoardWithMessages) {
    int a = addBoard("/A");
    addMessage(a, {"1@x", "", "x"});
    addMessage(a, {"2@x", "", "y"});
    refreshView(app);
    searchFor("*", "*");
    runCommand(app, Command::Search);
    EXPECT_EQ(app.currentBoard, a);
    EXPECT_EQ(ui.listSelection(), (std::vector<int>{0, 1}));
}

// Searching from an open message list first asks whether to stay in this board. The pattern
// "start*" is tied to the beginning of the subject, so "Mitte Start" is no hit and only row 0 is
// selected.
TEST_F(NavigationFlow, SearchInTheCurrentBoardAsksFirst) {
    int a = addBoard("/A");
    addMessage(a, {"1@x", "", "Start hier"});
    addMessage(a, {"2@x", "", "Mitte Start"});
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, a);
    refreshView(app);
    searchFor("start*");
    ui.answerChoice(0);  // "aktuelles Brett"
    runCommand(app, Command::Search);
    EXPECT_EQ(ui.boxes().back().title, "Suchen..");
    EXPECT_EQ(ui.boxes().back().text, "");
    EXPECT_EQ(ui.boxes().back().buttons, "aktuelles Brett|weiter suchen");
    EXPECT_EQ(ui.listSelection(), (std::vector<int>{0}));
    EXPECT_EQ(ui.dialogs().back().form.x, 70);
    EXPECT_EQ(ui.dialogs().back().form.y, 5);
}

// Searching again skips the question about the current board, and that must not carry over to the
// next ordinary search, even when the repeat began at the board list.
TEST_F(NavigationFlow, SearchAgainAtTheBoardListLeavesTheNextSearchAsking) {
    int a = addBoard("/A");
    addMessage(a, {"1@x", "", "Linux"});
    refreshView(app);
    searchFor("*linux*");
    runCommand(app, Command::Search);
    goBack(app);
    ASSERT_EQ(app.viewLevel, ViewLevel::BoardList);
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'U', true});  // CTRL+U from the board list
    ASSERT_EQ(app.viewLevel, ViewLevel::MessageList);
    const std::size_t before = ui.boxes().size();
    searchFor("*linux*");
    ui.answerChoice(0);
    runCommand(app, Command::Search);  // CTRL+S asks again: the flag was for one run
    // Exactly one more box than before shows that the question was asked again; if it were
    // skipped, the count would stay the same.
    ASSERT_EQ(ui.boxes().size(), before + 1);
    EXPECT_EQ(ui.boxes().back().buttons, "aktuelles Brett|weiter suchen");
}

// Text is typed before the dialog is left with button 20, so the test shows that the input is
// dropped and the old pattern "*" stays.
TEST_F(NavigationFlow, CancelledSearchChangesNothing) {
    refreshView(app);
    ui.queueDialogText(SEARCH_SUBJECT, "neu");
    ui.pressButton(20);
    runCommand(app, Command::Search);
    EXPECT_EQ(app.browser.searchSubject, "*");
    EXPECT_EQ(app.viewLevel, ViewLevel::BoardList);
}

// The outgoing board has a new message and /A only a read one, so both must be passed over to
// reach /B.
TEST_F(NavigationFlow, NextBoardWithNewsSkipsTheOutgoingBoard) {
    addMessage(BOARD_OUTGOING, {"o@x", ""});
    int a = addBoard("/A");
    int b = addBoard("/B");
    addMessage(a, {"1@x", "", "alt", "a@x", test::BEFORE, FLAG_READ});
    addMessage(b, {"2@x", "", "neu"});
    refreshView(app);
    // Without news in the outgoing board, passing it over would prove nothing.
    ASSERT_GT(app.boards.boards[BOARD_OUTGOING].newCount, 0);
    dispatch(app, {EventKind::Char, 0, KEY_NONE, '+'});
    EXPECT_EQ(app.currentBoard, b);
    EXPECT_EQ(app.viewLevel, ViewLevel::MessageList);
    EXPECT_EQ(ui.listCaretRow(), 0);
    // "next" on the last new message marks it read and finds no further board.
    dispatch(app, {EventKind::Char, 0, KEY_NONE, '+'});
    EXPECT_TRUE((recordFlags(app.messageList, 1) & FLAG_READ) != 0);
    EXPECT_TRUE(sawBox("kein weiteres Brett mit neuen Nachrichten gefunden"));
    EXPECT_EQ(app.currentBoard, b);
    // Reading the last new message must also leave the board's arrival mark one below the
    // reference time.
    EXPECT_EQ(app.boards.boards[b].lastArrival, test::REFERENCE - 1);
}

// The caret jumps from row 0 over the read row 1 to row 2. The message it leaves is marked read,
// while the one it reaches, record 3, stays new.
TEST_F(NavigationFlow, NextNewMessageMovesTheCaretWithinTheList) {
    int a = addBoard("/A");
    addMessage(a, {"1@x", "", "eins"});
    addMessage(a, {"2@x", "", "zwei", "a@x", test::BEFORE, FLAG_READ});
    addMessage(a, {"3@x", "", "drei"});
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, a);
    refreshView(app);
    ASSERT_EQ(ui.listCaretRow(), 0);
    nextNewMessage(app);
    EXPECT_EQ(ui.listCaretRow(), 2);
    EXPECT_TRUE((recordFlags(app.messageList, 1) & FLAG_READ) != 0);
    EXPECT_EQ(recordFlags(app.messageList, 3) & FLAG_READ, 0);
}

// With one message only record 1 exists, so 0 and 2 are the nearest numbers outside on either
// side. Neither may set the dirty flag.
TEST_F(NavigationFlow, MarkReadWithoutShowingIgnoresRecordsOutsideTheList) {
    int a = addBoard("/A");
    addMessage(a, {"1@x", "", "eins"});
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, a);
    markReadWithoutShowing(app, 0);
    markReadWithoutShowing(app, 2);
    EXPECT_FALSE(app.messageList.messageListDirty);
    markReadWithoutShowing(app, 1);
    EXPECT_TRUE((recordFlags(app.messageList, 1) & FLAG_READ) != 0);
}

// q@x names p@x as its reference, so following it leads from record 2 to record 1. The reference
// of r@x names an id that none of the added messages has.
TEST_F(NavigationFlow, FollowReferenceWithinTheBoardOnly) {
    int a = addBoard("/A");
    int b = addBoard("/B");
    addMessage(a, {"p@x", "", "Frage"});
    addMessage(a, {"q@x", "p@x", "Antwort"});
    addMessage(b, {"r@x", "elsewhere@x", "Antwort"});
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, a);
    // Following a reference works only while a message is being read, so the level and the current
    // message are set by hand.
    app.viewLevel = ViewLevel::Message;
    app.currentMessage = 2;
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'u'});
    EXPECT_EQ(app.currentMessage, 1);
    EXPECT_EQ(app.viewLevel, ViewLevel::Message);

    // The view level stays at reading a message; only the board and the current message change.
    openBoard(app, b);
    app.currentMessage = 1;
    dispatch(app, {EventKind::Button, 112});
    EXPECT_TRUE(sawBox("Keine Bezugsnachricht gefunden!"));
    EXPECT_EQ(app.currentMessage, 1);

    // From the message list the command refuses with a different box instead of looking for the
    // reference.
    app.viewLevel = ViewLevel::MessageList;
    followReference(app);
    EXPECT_TRUE(sawBox("Bezugsverkettung ist nur sinnvoll, wenn man eine Nachricht liest"));
}

}  // namespace
}  // namespace lv
