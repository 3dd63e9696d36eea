// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "view/browser.h"
#include "view/message_view.h"
#include "view/printing.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// A printer font whose every character (not byte) is `units` wide.
std::function<int(std::string_view)> unitsPerCharacter(int units) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes of "ü"
    // count once. `units` is captured by value because the returned function outlives this call.
    return [units](std::string_view t) {
        int chars = 0;
        for (unsigned char c : t) {
            chars += (c & 0xC0) != 0x80;
        }
        return chars * units;
    };
}

TEST(PrintLayout, LinesOnPages) {
    struct Row {
        const char* name;
        int pageHeight;
        int lines;
        std::vector<std::size_t> perPage;
    };
    // At 8000 units a line is 100 high and 79 lines fit, so 200 lines split into 79 + 79 + 42. A
    // height of 8079 still gives 79 lines of 100 units.
    const Row rows[] = {
        {"200 lines on 8000 units", 8000, 200, {79, 79, 42}},
        {"a full page has no empty one after it", 8000, 79, {79}},
        {"one line more starts a page", 8000, 80, {79, 1}},
        {"nothing to print is one empty page", 8000, 0, {0}},
        {"line height rounds down", 8079, 79, {79}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const PrintMetrics m = printMetrics(r.pageHeight);
        std::vector<std::string> lines;
        for (int i = 0; i < r.lines; ++i) {
            lines.push_back("Zeile " + std::to_string(i));
        }
        const std::vector<PrintedPage> pages = layoutPrintPages(lines, m);
        ASSERT_EQ(pages.size(), r.perPage.size());
        // Runs on across the pages, so the text comparison also finds a line lost, repeated or
        // swapped at a page break.
        int next = 0;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            ASSERT_EQ(pages[p].size(), r.perPage[p]);
            for (std::size_t k = 0; k < pages[p].size(); ++k) {
                // The position starts again on each page, one line height below the top: 100 for
                // the first line and 7900 for the 79th at a line height of 100.
                EXPECT_EQ(pages[p][k].y, static_cast<int>(k + 1) * m.lineHeight);
                EXPECT_EQ(pages[p][k].text, "Zeile " + std::to_string(next++));
            }
        }
    }
    EXPECT_EQ(printMetrics(8000).lineHeight, 100);
    EXPECT_EQ(printMetrics(8000).linesPerPage, 79);
    EXPECT_EQ(printMetrics(79).lineHeight, 0);  // too small: nothing can be printed
}

TEST(PrintLayout, HeaderLabelsFitTheirColumn) {
    // 47 units a character: 12 characters fit into 600 units, with 36 units to spare.
    const auto width = unitsPerCharacter(47);
    struct Row {
        const char* name;
        std::string displayLine;
        std::string printed;
    };
    // On the screen the label column is 15 characters wide, in print 12. " Betreff:" has 9
    // characters and gets three blanks, while " Organisation:" is cut after its twelfth character.
    // The leading \x01 marks a header line and is not printed; the last row lacks it and keeps its
    // text, trailing blanks included.
    const Row rows[] = {
        {"short label padded with the blanks that fit", "\x01 Betreff:      Hallo",
         " Betreff:   Hallo"},
        {"long label shortened by characters", "\x01 Organisation: Firma", " OrganisatioFirma"},
        {"umlaut counts once", "\x01 Empfänger:    /A", " Empfänger: /A"},
        {"empty label of a further recipient", "\x01               /B", "            /B"},
        {"a body line stays as it is", " Grüße aus Köln  ", " Grüße aus Köln  "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(printedText(r.displayLine, width), r.printed);
    }
}

TEST(PrintLayout, LinesWiderThanThePageAreCutAtWholeCharacters) {
    const auto width = unitsPerCharacter(10);
    struct Row {
        const char* name;
        std::string text;
        int room;
        std::string printed;
    };
    // At 10 units a character, 55 units hold five whole characters. The rows around "ü" step the
    // room from 45 to 25 units, so that the cut falls after it, just before it and one character
    // earlier.
    const Row rows[] = {
        {"a line that fits stays", " Hallo", 60, " Hallo"},
        {"cut to the characters that fit", " Hallo Welt", 55, " Hall"},
        {"an umlaut is never cut in half", " Grüße", 45, " Gr\xC3\xBC"},
        {"an umlaut that does not fit is left out", " Grüße", 35, " Gr"},
        {"before an umlaut", " Grüße", 25, " G"},
        {"nothing fits", "Grüße", 5, ""},
        {"a very long line", std::string(60000, 'x'), 1000, std::string(100, 'x')},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(fitPrintWidth(r.text, r.room, width), r.printed);
    }
}

// Joins the test store, with its application and scripted Ui, to a board that tests can fill. The
// event handler set in SetUp passes queued events to dispatch, so a test can press a key as well
// as call dispatch itself.
struct Printing : ::testing::Test, test::StoreFixture {
    int board = -1;

    void SetUp() override {
        ui.setEventHandler([this](const Event& e) { dispatch(app, e); });
        board = addBoard("/T");
    }
    // Stores one message and goes the way a reader would: the list level and its board first, then
    // message 1 at the message level, shown and drawn at the end. Tests that call this start with
    // the message open.
    void readFirst(const std::string& body, const std::string& subject = "Drucktest") {
        addMessage(board,
                   {"m@x", "", subject, "hans@box.zer (Hans)", test::AFTER, FLAG_READ, body});
        app.viewLevel = ViewLevel::MessageList;
        openBoard(app, board);
        app.currentMessage = 1;
        app.viewLevel = ViewLevel::Message;
        showCurrentMessage(app);
        drawView(app, 0);
    }
    // The trace is needed because an absent print job proves little: a cancelled dialog leaves
    // none either.
    bool printDialogOpened() const {
        for (const std::string& t : ui.trace()) {
            if (t == "print dialog") {
                return true;
            }
        }
        return false;
    }
};

TEST_F(Printing, KeyDPrintsTheMessageOnThreePagesAndLeavesTheScreen) {
    // Six header lines and the separator: 193 body lines make 200 printed lines.
    std::string body =
        "Gr\x81\xE1"
        "e \x81"
        "ber \x99l\r\n";  // DOS code page
    for (int i = 2; i <= 193; ++i) {
        body += "Zeile " + std::to_string(i) + "\r\n";
    }
    readFirst(body);
    ASSERT_EQ(app.browser.displayLine.size(), 200u);
    // Scrolling and marking a line give the view a state that differs from a freshly opened
    // message. The copies and the draw count are taken afterwards, so whatever differs at the end
    // was caused by printing.
    scrollView(app, ScrollCode::PageDown);
    app.browser.lineMark[3] = true;
    const auto lines = app.browser.displayLine;
    const auto marks = app.browser.lineMark;
    const int top = app.browser.viewTop;
    const int draws = ui.messageAreaDraws();

    // The answer has to be in place before the events run, since the print dialog opens while the
    // key is handled.
    ui.answerPrinter(8000);
    ui.queueEvent({EventKind::Char, 0, KEY_NONE, 'd'});
    ui.processEvents();

    ASSERT_EQ(ui.printJobs().size(), 1u);
    const ScriptedUi::PrintRecord& job = ui.printJobs()[0];
    EXPECT_EQ(job.documentName, "Lorivaneausgabe");
    EXPECT_EQ(job.fontHeight, 95);
    EXPECT_EQ(job.fontWeight, 700);
    EXPECT_TRUE(job.ended);
    ASSERT_EQ(job.pages.size(), 3u);
    EXPECT_EQ(job.pages[0].size(), 79u);
    EXPECT_EQ(job.pages[1].size(), 79u);
    ASSERT_EQ(job.pages[2].size(), 42u);
    EXPECT_EQ(job.pages[0][0].x, 60);
    EXPECT_EQ(job.pages[0][0].y, 100);
    // The last of the 42 lines left for page three: 42 * 100 = 4200.
    EXPECT_EQ(job.pages[2][41].y, 4200);
    // 47 units a character in the scripted printer font: " Betreff:" and three blanks.
    EXPECT_EQ(job.pages[0][0].text, " Betreff:   Drucktest");
    // Index 7 follows the six header lines and the separator, so this is the first body line,
    // converted from the DOS code page.
    EXPECT_EQ(job.pages[0][7].text, " Grüße über Öl");
    EXPECT_EQ(job.pages[2][41].text, " Zeile 193");

    EXPECT_EQ(app.browser.displayLine, lines);
    EXPECT_EQ(app.browser.lineMark, marks);
    EXPECT_EQ(app.browser.viewTop, top);
    EXPECT_EQ(ui.messageAreaDraws(), draws);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(Printing, LongLinesWrapAsOnTheScreenAndStayOnThePage) {
    // One body line of 270 characters in words, and a subject longer than any page.
    std::string longLine;
    // Each word with its blank takes 6 characters, so 45 words make 270. The changing digit tells
    // neighbouring words apart when the texts are compared.
    for (int i = 0; longLine.size() < 270; ++i) {
        longLine += "Wort" + std::to_string(i % 10) + " ";
    }
    longLine.resize(270);
    readFirst(longLine + "\r\n", std::string(400, 'S'));
    const std::vector<std::string> screen = app.browser.displayLine;
    const std::size_t firstBody = screen.size() - 4;  // the 270 characters wrap into 4
    // Confirms that the body really takes the last four lines: the line before them must be the
    // separator. rfind with position 0 tests for a prefix.
    ASSERT_EQ(screen[firstBody - 1].rfind(" ===", 0), 0u);
    std::string shownText;
    for (std::size_t i = firstBody; i < screen.size(); ++i) {
        shownText += screen[i];
    }

    struct Row {
        const char* name;
        int pageWidth;
        bool asOnScreen;
    };
    // With 47 units a character and a left edge of 60, the first page (8000 * 210 / 297 = 5656
    // units) has room for 119 characters a line and the second for 41. At 41 characters, 270 need
    // at least seven lines instead of four.
    const Row rows[] = {
        {"a page wider than the screen takes the screen's lines", 8000 * 210 / 297, true},
        {"a page narrower than the screen wraps narrower", 2000, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Jobs pile up over the rows, so each row expects one more than before and looks at the
        // last.
        const std::size_t jobs = ui.printJobs().size();
        ui.answerPrinter(8000, r.pageWidth);
        dispatch(app, {EventKind::Button, 111});
        ASSERT_EQ(ui.printJobs().size(), jobs + 1);
        const ScriptedUi::PrintRecord& job = ui.printJobs().back();
        ASSERT_EQ(job.pages.size(), 1u);
        const int charWidth = job.fontHeight / 2;
        std::vector<std::string> body;
        bool inBody = false;
        for (const auto& line : job.pages[0]) {
            // size() counts bytes, which can overstate the width of a line with umlauts but not
            // understate it. The subject of 400 characters would need 18800 units and has to be
            // cut to pass.
            EXPECT_LE(60 + static_cast<int>(line.text.size()) * charWidth, r.pageWidth)
                << line.text;
            // Collecting comes before the separator check, so the separator itself does not end up
            // in the body.
            if (inBody) {
                body.push_back(line.text);
            }
            inBody = inBody || line.text.rfind(" ===", 0) == 0;
        }
        if (r.asOnScreen) {
            EXPECT_EQ(body, std::vector<std::string>(screen.begin() + firstBody, screen.end()));
        } else {
            EXPECT_GT(body.size(), 4u);
            // Only the blanks at the breaks differ: no character of the line is lost.
            std::string printedText;
            for (const std::string& piece : body) {
                printedText += piece;
            }
            std::erase(printedText, ' ');
            std::string expected = shownText;
            std::erase(expected, ' ');
            EXPECT_EQ(printedText, expected);
        }
    }
    // Wrapping for the narrow page must not touch the lines shown on the screen.
    EXPECT_EQ(app.browser.displayLine, screen);
}

TEST_F(Printing, OutsideAMessageNothingIsPrinted) {
    addMessage(board, {"m@x", "", "Drucktest"});
    struct Row {
        const char* name;
        ViewLevel level;
        Event event;
    };
    const Row rows[] = {
        {"key D in the board list", ViewLevel::BoardList, {EventKind::Char, 0, KEY_NONE, 'D'}},
        {"button in the board list", ViewLevel::BoardList, {EventKind::Button, 111}},
        {"button in a message list", ViewLevel::MessageList, {EventKind::Button, 111}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        app.viewLevel = r.level;
        const std::size_t before = ui.boxes().size();
        // A usable printer stands ready, so a print started by mistake would go through and be
        // seen in the checks after the loop.
        ui.answerPrinter(8000);
        dispatch(app, r.event);
        // The box count is compared before back() is read, which needs a box to exist and would
        // otherwise show the one from the previous row.
        ASSERT_EQ(ui.boxes().size(), before + 1);
        EXPECT_EQ(ui.boxes().back().text, "Sie müssen die Nachricht lesen, die Sie drucken wollen");
    }
    EXPECT_FALSE(printDialogOpened());
    EXPECT_TRUE(ui.printJobs().empty());
}

TEST_F(Printing, CancelledDialogOrUnusablePrinterIsSaid) {
    readFirst("Hallo\r\n");
    dispatch(app, {EventKind::Button, 111});  // no printer chosen: the dialog was cancelled
    ui.answerPrinter(79);                     // a page too small for one line
    dispatch(app, {EventKind::Button, 111});
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].text, "Der Drucker läßt sich nicht ansprechen");
    EXPECT_EQ(ui.boxes()[1].text, "Der Drucker läßt sich nicht ansprechen");
    // The single job belongs to the second attempt; the cancelled dialog started none. At a height
    // of 79 the line height is 0, so the job stays without pages.
    ASSERT_EQ(ui.printJobs().size(), 1u);
    EXPECT_TRUE(ui.printJobs()[0].pages.empty());
}

}  // namespace
}  // namespace lv
