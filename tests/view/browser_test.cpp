// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/dispatch.h"
#include "view/columns.h"
#include "view/message_view.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// Drives the board list, message list and message view through the calls a user's actions lead to,
// and checks the result in the scripted Ui and in the browser state. Boards and messages are first
// written to a test store, then a view level is set or entered and the view refreshed. Going down
// and back must keep carets, new marks and scroll positions in step with the shown rows. The
// Display tests further on leave out the browser state and check the lines produced for one
// message directly.
struct Browser : ::testing::Test, test::StoreFixture {};

TEST_F(Browser, HierarchyEnterAndBackRestoresTheCaret) {
    addBoard("/Z-NETZ/ALT/A");
    addBoard("/Z-NETZ/ALT/B");
    addBoard("/Z-NETZ/NEU");
    refreshView(app);
    ASSERT_EQ(ui.listRows().size(), 4u);
    EXPECT_EQ(ui.location(), "Hauptmenü");
    // Rows 0 to 2 are the special boards; row 3 is the group /Z-NETZ/.
    ui.setListCaret(3);
    enterSelection(app);
    EXPECT_EQ(app.browser.boardPath, "/Z-NETZ/");
    EXPECT_EQ(ui.location(), "/Z-NETZ/");
    ASSERT_EQ(ui.listRows().size(), 2u);
    EXPECT_EQ(ui.listRows()[0], "  /ALT/");
    EXPECT_EQ(ui.listRows()[1].substr(0, 6), "  /NEU");
    goBack(app);
    EXPECT_EQ(app.browser.boardPath, "/");
    // The caret returns to the row of the group that was entered, not to the top.
    EXPECT_EQ(ui.listCaretRow(), 3);
    // The entry for the lower level is gone again, while one for the top level stays on the stack.
    EXPECT_EQ(app.browser.positionStack.size(), 1u);
}

TEST_F(Browser, MessageListTitles) {
    // Singular and plural are chosen separately for the entries and for the new ones, and zero new
    // ones get wording of their own.
    EXPECT_EQ(messageListTitle("/B", 1, 0), "/B (1 Eintrag, keine neuen)");
    EXPECT_EQ(messageListTitle("/B", 2, 1), "/B (2 Einträge, 1 neuer)");
    EXPECT_EQ(messageListTitle("/B", 5, 3), "/B (5 Einträge, 3 neue)");
}

TEST_F(Browser, ThreadedRowsAndCaretOnTheFirstNewMessage) {
    int b = addBoard("/T");
    // Storage order matters: r@x names p@x as its parent but is stored before it, whereas q@x
    // comes after it and is placed below it.
    addMessage(b, {"r@x", "p@x", "Antwort vorher", "a@x", test::BEFORE, FLAG_READ});
    addMessage(b, {"p@x", "", "Start", "b@x (Bernd)", test::BEFORE, FLAG_READ});
    addMessage(b, {"q@x", "p@x", "Antwort", "c@x", test::AFTER, 0, std::string(10000, 'x')});
    refreshCounts(app);
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, b);
    refreshView(app);
    const auto& rows = ui.listRows();
    ASSERT_EQ(rows.size(), 3u);
    // The reply that came before its parent is a thread of its own.
    EXPECT_EQ(rows[0], "   20-11 " + fitText("Antwort vorher", 40) + "     7B Asc a@x");
    EXPECT_EQ(rows[1], "   20-11 " + fitText("Start", 40) + "     7B Asc Bernd");
    // The reply is indented by three blanks and its subject column shrinks to 37, so the size
    // stays in the same column as above.
    EXPECT_EQ(rows[2], "*  10-12    " + fitText("Antwort", 37) + "    10K Asc c@x");
    // Message numbers start at 1, while rows count from 0.
    EXPECT_EQ(app.browser.rowMessage, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ui.location(), "/T (3 Einträge, 1 neuer)");
    // Row 2 holds the one unread message; it gets the caret and is also scrolled to the top.
    EXPECT_EQ(ui.listCaretRow(), 2);
    EXPECT_EQ(ui.listTopRow(), 2);
}

TEST_F(Browser, DeepIndentHidesTheSubjectButKeepsTheColumns) {
    int b = addBoard("/T");
    // Each message answers the one before it, so the last of the 15 lies 14 levels deep.
    for (int i = 0; i <= 14; ++i) {
        addMessage(b, {"m" + std::to_string(i), i ? "m" + std::to_string(i - 1) : "", "Sub", "a@x",
                       test::BEFORE, FLAG_READ});
    }
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, b);
    refreshView(app);
    // At three blanks a level the indent is 14 * 3 = 42. That is more than the 40 characters of
    // the subject column, so no letter of the subject is left.
    EXPECT_EQ(ui.listRows()[14], "   20-11 " + std::string(42, ' ') + "     7B Asc a@x");
}

TEST_F(Browser, OutgoingBoardShowsTheRecipient) {
    test::MessageFields m{"o@x", ""};
    addMessage(BOARD_OUTGOING, m);
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, BOARD_OUTGOING);
    refreshView(app);
    ASSERT_EQ(ui.listRows().size(), 1u);
    // On the outgoing board "An" and the recipient stand where other boards show the sender.
    EXPECT_NE(ui.listRows()[0].find("Asc An >> ausgehende Nachrichten"), std::string::npos);
}

TEST_F(Browser, ReadingMarksReadOnceAndClearsTheBoardsNewMark) {
    int b = addBoard("/T");
    addMessage(b, {"a@x", "", "Erste"});
    refreshCounts(app);
    ASSERT_EQ(app.boards.boards[b].newCount, 1);
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, b);
    refreshView(app);
    ui.setListCaret(0);
    enterSelection(app);
    ASSERT_EQ(app.viewLevel, ViewLevel::Message);
    // The label is looked for at position 1 because a header line starts with the byte \x01. The
    // result is empty when the message has no such line.
    auto flagsLine = [&] {
        for (const std::string& l : app.browser.displayLine) {
            if (l.find(" Flags:") == 1) {
                return l;
            }
        }
        return std::string();
    };
    // On the first reading the line still says unread: the view shows the state from before the
    // message was marked.
    EXPECT_EQ(flagsLine(), "\x01" + fitText(" Flags:", 15) + "ungelesen");
    // The arrival is moved to just before the reference date, so the board no longer counts as
    // new.
    EXPECT_EQ(app.boards.boards[b].lastArrival, test::REFERENCE - 1);
    // At message level the list gives way to the message area with its scroll bar.
    EXPECT_FALSE(ui.mainControls().at(CTRL_LIST).visible);
    EXPECT_TRUE(ui.mainControls().at(CTRL_SCROLLBAR).visible);
    goBack(app);
    EXPECT_EQ(ui.listRows()[0][0], ' ');
    enterSelection(app);
    // Now the message is marked read and has no other flag to name, so the whole line is missing.
    EXPECT_EQ(flagsLine(), "");
    goBack(app);
    // Two steps back: from the message to its list, then from the list to the boards, where /T has
    // lost its mark.
    goBack(app);
    EXPECT_EQ(ui.listRows()[3].substr(0, 4), "  /T");
}

TEST_F(Browser, DisplayOfABinaryMessageWithAHeaderBlock) {
    int b = addBoard("/T");
    // Flagged as binary and read, so the flag line names just the first of the two, and the six
    // bytes of "binary" give the length 6.
    test::MessageFields m{
        "bin@x", "vor@x", "bild.zzqq", "a@x (A)", test::AFTER, FLAG_BINARY | FLAG_READ, "binary"};
    addMessage(b, m);
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, b);
    app.currentMessage = 1;
    app.viewLevel = ViewLevel::Message;
    showCurrentMessage(app);
    const auto& d = app.browser.displayLine;
    // The body itself is not shown for a binary message; a hint on how to save it takes its place
    // below the separator.
    const std::vector<std::string> expected = {
        "\x01" + fitText(" Betreff:", 15) + "bild.zzqq",
        "\x01" + fitText(" Absender:", 15) + "a@x (A)",
        "\x01" + fitText(" Datum:", 15) + "10.12.2026 09:30:00",
        "\x01" + fitText(" MsgID:", 15) + "bin@x",
        "\x01" + fitText(" Bezug:", 15) + "vor@x",
        "\x01" + fitText(" Länge:", 15) + "6",
        "\x01" + fitText(" Flags:", 15) + "Binär",
        "\x01" + fitText(" Route:", 15) + "box.zer",
        " " + std::string(78, '='),
        "",
        " >die Binärdatei können Sie mit <AUSLAGERN> auf Festplatte sichern",
    };
    EXPECT_EQ(d, expected);
}

TEST_F(Browser, BodyIsWrappedAndConvertedAndDrawnWithQuoteColours) {
    int b = addBoard("/T");
    // The same word is stored in two character sets: here in the DOS one, in the next message in
    // ISO 8859-1 with its flag set. The literal is split before "e" because that letter would
    // otherwise be read as part of the hex escape.
    addMessage(b, {"a@x", "", "S", "a@x", test::AFTER, FLAG_READ,
                   "Gr\x81\xE1"
                   "e\r\n> zitiert *fett*\r\n"});
    addMessage(b, {"i@x", "", "S", "a@x", test::AFTER, FLAG_READ | FLAG_CHARSET_ISO1,
                   "Gr\xFC\xDF"
                   "e\r\n"});
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, b);
    app.viewLevel = ViewLevel::Message;
    app.currentMessage = 1;
    showCurrentMessage(app);
    refreshView(app);
    const auto& d = app.browser.displayLine;
    ASSERT_GE(d.size(), 2u);
    EXPECT_EQ(d[d.size() - 2], " Grüße");
    EXPECT_EQ(d.back(), " > zitiert *fett*");
    const MessageArea& area = ui.messageArea();
    ASSERT_EQ(area.lines.size(), d.size());
    // The marked word splits the line into three segments, and the middle one is underlined.
    EXPECT_EQ(area.lines.back().segments.size(), 3u);
    EXPECT_TRUE(area.lines.back().segments[1].underline);
    app.currentMessage = 2;
    showCurrentMessage(app);
    // Other bytes, but the same text once the flag has chosen the conversion.
    EXPECT_EQ(app.browser.displayLine.back(), " Grüße");
}

TEST_F(Browser, LinesAndColumnsFollowTheMeasuredFont) {
    // The scripted Ui measures 7 pixels a character: 84 fit the 589 pixels of a line.
    int b = addBoard("/T");
    std::string words;
    // Each word takes six characters with its blank, 240 together; with the line end that makes
    // the 242B in the list row below.
    for (int i = 0; i < 40; ++i) {
        words += "Wort" + std::to_string(i % 10) + " ";
    }
    addMessage(b, {"a@x", "", "Ein recht langer Betreff, der Platz braucht",
                   "hans@box.zer (Hans Meier)", test::AFTER, FLAG_READ, words + "\r\n"});
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, b);
    app.viewLevel = ViewLevel::Message;
    app.currentMessage = 1;
    showCurrentMessage(app);
    const auto& d = app.browser.displayLine;
    const auto separator = std::find(d.begin(), d.end(), " " + std::string(78, '='));
    ASSERT_NE(separator, d.end());
    const std::size_t first = static_cast<std::size_t>(separator - d.begin()) + 1;
    ASSERT_LT(first, d.size());
    // 83 characters end inside the 14th word, so the piece ends after the 13th.
    EXPECT_EQ(d[first], " " + words.substr(0, 77));
    for (std::size_t i = first; i < d.size(); ++i) {
        // The limit of 84 includes that leading blank and counts characters, not bytes.
        EXPECT_LE(characterCount(d[i]), 84u) << d[i];
    }

    // A narrow window: the subject gives way, the sender's name stays in sight.
    WindowGeometry g = ui.mainWindowGeometry();
    g.width = 400;
    ui.openMainWindow(g);
    app.viewLevel = ViewLevel::MessageList;
    refreshView(app);
    // (400 - 50) / 7 gives 50 characters. The expected row has 9 for mark and date, 17 for the
    // subject and 22 for the rest, 48 in all.
    const int rowChars = (400 - 50) / 7;
    ASSERT_EQ(ui.listRows().size(), 1u);
    EXPECT_EQ(ui.listRows()[0].substr(0, static_cast<std::size_t>(rowChars)),
              "   10-12 " + fitText("Ein recht langer Betreff", 17) + "   242B Asc Hans Meier");
}

TEST_F(Browser, ScrollingRedrawsOnlyAChangedTop) {
    int b = addBoard("/T");
    std::string body;
    for (int i = 0; i < 100; ++i) {
        body += "Zeile " + std::to_string(i) + "\r\n";
    }
    addMessage(b, {"a@x", "", "S", "a@x", test::AFTER, FLAG_READ, body});
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, b);
    app.viewLevel = ViewLevel::Message;
    app.currentMessage = 1;
    showCurrentMessage(app);
    refreshView(app);
    const int draws = ui.messageAreaDraws();
    scrollView(app, ScrollCode::LineUp);
    // The view is already at the top, so one line up changes nothing and must not cost a redraw.
    EXPECT_EQ(ui.messageAreaDraws(), draws);
    scrollView(app, ScrollCode::PageDown);
    EXPECT_EQ(ui.messageAreaDraws(), draws + 1);
    EXPECT_EQ(app.browser.viewTop, visibleLines(app));
    scrollView(app, ScrollCode::Bottom);
    EXPECT_EQ(app.browser.viewTop, app.browser.scrollMax - 1);
    const int atBottom = ui.messageAreaDraws();
    scrollView(app, ScrollCode::LineDown);
    // At the bottom the top line cannot move further, so this step draws nothing either.
    EXPECT_EQ(ui.messageAreaDraws(), atBottom);
    scrollView(app, ScrollCode::Thumb, 5);
    EXPECT_EQ(ui.messageArea().scrollPos, 5);
    // The area is handed one line more than visibleLines counts.
    EXPECT_EQ(ui.messageArea().lines.size(), static_cast<std::size_t>(visibleLines(app) + 1));
}

TEST_F(Browser, HoldAtTheMessageShowsTheFlagAndKeepsTopAndMarks) {
    ui.setEventHandler([this](const Event& e) { dispatch(app, e); });
    int b = addBoard("/T");
    std::string body;
    for (int i = 0; i < 100; ++i) {
        body += "Zeile " + std::to_string(i) + "\r\n";
    }
    addMessage(b, {"a@x", "", "S", "a@x", test::AFTER, FLAG_READ, body});
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, b);
    app.viewLevel = ViewLevel::Message;
    app.currentMessage = 1;
    showCurrentMessage(app);
    refreshView(app);
    scrollView(app, ScrollCode::PageDown);
    const int top = app.browser.viewTop;
    ASSERT_GT(top, 0);
    // A copy is needed, since the list is built anew when the flag changes.
    const std::vector<std::string> before = app.browser.displayLine;
    // Looks a line up by its text, because its index shifts when a header line is added. A text
    // that is not there gives the size of the list, which the ASSERT_LT below rules out.
    auto lineOf = [this](const std::string& text) {
        const auto& lines = app.browser.displayLine;
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), text) -
                                        lines.begin());
    };
    const std::string body40 = " Zeile 40";
    ASSERT_LT(lineOf(body40), before.size());
    app.browser.lineMark[0] = true;  // the first header line
    // One mark lies above the place where the flag line will be added and one below it, so the
    // second has to move with its text.
    app.browser.lineMark[lineOf(body40)] = true;
    auto held = [this] {
        for (const std::string& l : app.browser.displayLine) {
            if (l.find("Flags:") != std::string::npos &&
                l.find("archiviert") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // Searches what was handed to the Ui for drawing, as opposed to the browser's own list that
    // held() looks through.
    auto drawnHeld = [this] {
        for (const AreaLine& line : ui.messageArea().lines) {
            for (const AreaSegment& seg : line.segments) {
                if (seg.text.find("archiviert") != std::string::npos) {
                    return true;
                }
            }
        }
        return false;
    };
    ASSERT_FALSE(held());

    // The first press adds a header line ("Flags: archiviert"), the second takes it away.
    for (const bool nowHeld : {true, false}) {
        SCOPED_TRACE(nowHeld ? "held" : "released");
        dispatch(app, {EventKind::Char, 0, KEY_NONE, ','});
        EXPECT_EQ(held(), nowHeld);
        EXPECT_EQ(app.browser.displayLine.size(), before.size() + (nowHeld ? 1 : 0));
        EXPECT_EQ(app.browser.viewTop, top);
        EXPECT_EQ(ui.messageArea().scrollPos, top);
        ASSERT_EQ(app.browser.lineMark.size(), app.browser.displayLine.size());
        EXPECT_TRUE(app.browser.lineMark[0]);
        EXPECT_TRUE(app.browser.lineMark[lineOf(body40)]);
        // Exactly two marks means that none was lost or doubled and that the added line came in
        // unmarked.
        EXPECT_EQ(std::count(app.browser.lineMark.begin(), app.browser.lineMark.end(), true), 2);
    }
    EXPECT_EQ(app.browser.displayLine, before);
    // What is drawn is the list's line too: scrolled to the top, the flag shows.
    dispatch(app, {EventKind::Char, 0, KEY_NONE, ','});
    // The flag line belongs to the header and may lie above the visible part, so the view goes to
    // the top before the drawn lines are searched.
    scrollView(app, ScrollCode::Top);
    EXPECT_TRUE(drawnHeld());
}

TEST_F(Browser, ToggleBoardViewSwitchesTheButtonAndGoesToTheTop) {
    addBoard("/Z/A");
    refreshView(app);
    ui.setListCaret(3);
    // Goes into the group /Z/, so that the path has something to be reset from.
    enterSelection(app);
    toggleBoardView(app);
    EXPECT_TRUE(app.settings.settings.boardTreeView);
    EXPECT_EQ(ui.mainControls().at(116).text, "&.Baum ");
    EXPECT_EQ(app.browser.boardPath, "/");
    // The tree shows the three special boards and /Z/A itself, without a separate group row.
    EXPECT_EQ(ui.listRows().size(), 4u);
}

}  // namespace
}  // namespace lv

namespace lv {
namespace {

// The line of a 640-pixel window at 8 pixels a character.
const int WRAP = wrapWidthFor(textAreaWidth(640) / NOMINAL_CHAR_WIDTH);

// Produces the display lines of a stored message without opening a view. show() adds the message
// first and loads the list afterwards, so the record count is the number of the message just
// added, even when the board already had others. header() builds an expected header line: the byte
// \x01, the label filled up to 15 characters, then the value.
struct Display : ::testing::Test, test::StoreFixture {
    std::vector<std::string> show(int board, const test::MessageFields& m) {
        addMessage(board, m);
        MessageList& l = app.messageList;
        loadMessageList(ui, l, app.box.messageDir, app.boards.boards[board]);
        return produceDisplayLines(l, recordCount(l), board, WRAP);
    }
    static std::string header(const char* label, const std::string& value) {
        return "\x01" + fitText(label, 15) + value;
    }
};

TEST_F(Display, StateSummaryInOrderAndStatusLines) {
    int b = addBoard("/T");
    auto d = show(b, {"a@x", "", "S", "a@x", test::AFTER,
                      FLAG_BINARY | FLAG_KEY_AVAILABLE | FLAG_SIGNED | FLAG_ENCRYPTED | FLAG_HELD |
                          FLAG_RECEIPT_REQUESTED | FLAG_STAT_CTL | FLAG_KEY_REQUEST,
                      ""});
    ASSERT_GE(d.size(), 3u);
    // The status lines come before the subject, ahead of the ordinary header.
    EXPECT_EQ(d[0], "\x01 STAT:CTL");
    EXPECT_EQ(d[1], "\x01 PGP:REQUEST");
    EXPECT_EQ(d[2], header(" Betreff:", "S"));
    // The names follow a fixed order that does not depend on how the flags were combined above.
    // "ungelesen" appears because FLAG_READ is not set.
    EXPECT_NE(std::find(d.begin(), d.end(),
                        header(" Flags:",
                               "Binär, PGP Key anforderbar, PGP signiert, PGP kodiert, "
                               "archiviert, ungelesen, Emfangsbestätigung")),
              d.end());
}

TEST_F(Display, OutgoingBoardListsTheRecipientsFirst) {
    auto d = show(BOARD_OUTGOING, {"o@x", ""});
    ASSERT_FALSE(d.empty());
    // Without status lines the recipient is the very first line, before the subject.
    EXPECT_EQ(d[0], header(" Empfänger:", ">> ausgehende Nachrichten"));
}

TEST_F(Display, MissingBodyFileGivesTheHeaderOnly) {
    int b = addBoard("/T");
    addMessage(b, {"a@x", "", "S", "a@x", test::AFTER, FLAG_READ, "Text\r\n"});
    MessageList& l = app.messageList;
    // The file goes after the message was stored, so its record still loads and just the text is
    // missing. The separator is then the last line.
    std::remove(bodyFilePath(app.box.messageDir, app.boards.boards[b].boardId).c_str());
    loadMessageList(ui, l, app.box.messageDir, app.boards.boards[b]);
    auto d = produceDisplayLines(l, 1, b, WRAP);
    EXPECT_EQ(d.back(), " " + std::string(78, '='));
}

TEST_F(Display, AtMost8000LinesAndTenPiecesALine) {
    int b = addBoard("/T");
    std::string body;
    for (int i = 0; i < 9000; ++i) {
        body += "z\r\n";
    }
    auto d = show(b, {"a@x", "", "S", "a@x", test::AFTER, FLAG_READ, body});
    // The header lines count towards the limit as well, so fewer than 8000 lines of the body are
    // kept.
    EXPECT_EQ(d.size(), static_cast<std::size_t>(MAX_DISPLAY_LINES));
    const int w = WRAP;
    // A line of twelve full widths without a blank can only be cut hard; ten pieces are kept and
    // the last two widths are dropped.
    auto e = show(b, {"b@x", "", "S", "a@x", test::AFTER, FLAG_READ,
                      std::string(static_cast<std::size_t>(w) * 12, 'q') + "\r\n"});
    EXPECT_EQ(e.back(), " " + std::string(static_cast<std::size_t>(w), 'q'));
    EXPECT_EQ(std::count(e.begin(), e.end(), e.back()), 10);
}

}  // namespace
}  // namespace lv
