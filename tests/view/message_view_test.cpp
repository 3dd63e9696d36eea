// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/message_view.h"

#include <gtest/gtest.h>

#include "view/message_rows.h"

namespace lv {
namespace {

// Checks the text functions behind the message view and its rows: the quote level of a body line,
// its split into coloured segments, the wrapping into pieces, and the size and sender texts. Each
// test builds its own input, so neither a window nor a store is needed. The table-driven tests add
// the row's name to a failure, because one assertion serves many cases. For segments, a helper
// flattens the result into one string, so that a table row can state text, splits and underlining
// together.
TEST(QuoteLevel, BodyLines) {
    struct Row {
        const char* name;
        const char* line;
        int level;
    } rows[] = {
        {"plain", " Hallo", 0},
        {"one marker and a blank", " > zitiert", 1},
        {"two initials", " AB> zitiert", 1},
        {"three initials", " ABC> nicht", 0},
        {"two in a row", " >> tief", 2},
        {"separated by a blank", " > > tief", 2},
        {"initials twice", " AB>AB> tief", 2},
        {"binary hint", " >die Binärdatei", 1},
        {"umlaut initials count as characters", " ÄÖ> zitiert", 1},
        {"marker late in the line", " Text mit > spaet", 0},
        {"five levels", " >>>>>", 5},
        {"empty", "", 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(quoteLevel(r.line), r.level) << r.name;
    }
}

// Brackets make the borders visible, an empty segment included: " > *so*" gives "[ > ]_[so][]". An
// underscore stands before an underlined segment. Colours are left out and have to be compared
// separately.
std::string describe(const AreaLine& l) {
    std::string s;
    for (const AreaSegment& seg : l.segments) {
        s += seg.underline ? "_" : "";
        s += "[" + seg.text + "]";
    }
    return s;
}

TEST(LineSegments, AsterisksAndColours) {
    // The colours all differ, so a wrong choice shows. Levels 5 to 8 repeat the four quote
    // colours, but the last quote row has ten markers and still expects quote[0], where going
    // round by four would give quote[1].
    ViewColours c;
    c.background = 0xFFFFFF;
    c.text = 0x000001;
    c.quote[0] = 0x0000A1;
    c.quote[1] = 0x0000A2;
    c.quote[2] = 0x0000A3;
    c.quote[3] = 0x0000A4;
    struct Row {
        const char* name;
        std::string line;
        const char* segments;
        std::uint32_t colour;  // of the first segment
    } rows[] = {
        {"plain line", " Hallo Welt", "[ Hallo Welt]", 0x000001},
        {"quote level 1", " > alt", "[ > alt]", 0x0000A1},
        {"quote level 4", " >>>>", "[ >>>>]", 0x0000A4},
        {"quote level 5 repeats 1", " >>>>>", "[ >>>>>]", 0x0000A1},
        {"quote level 8 repeats 4", " >>>>>>>>", "[ >>>>>>>>]", 0x0000A4},
        {"quote level 9 and more", " >>>>>>>>>>", "[ >>>>>>>>>>]", 0x0000A1},
        {"one word underlined", " ein *fettes* Wort", "[ ein ]_[fettes][ Wort]", 0x000001},
        {"two words keep the opening asterisk", " a *zwei Worte* und mehr",
         "[ a ][*zwei Worte][ und mehr]", 0x000001},
        {"product of two numbers", " 3*4", "[ 3][4]", 0x000001},
        {"a star in a quoted line uses the text colour", " > *so*", "[ > ]_[so][]", 0x000001},
        {"header line", std::string(1, HEADER_LINE_MARK) + " Betreff: *x*", "[ Betreff: *x*]",
         0x000001},
    };
    for (const Row& r : rows) {
        AreaLine l = lineSegments(r.line, false, c);
        EXPECT_EQ(describe(l), r.segments) << r.name;
        // ASSERT rather than EXPECT, since the next line reads segments[0]; a failure here ends
        // the test and skips the remaining rows.
        ASSERT_FALSE(l.segments.empty()) << r.name;
        EXPECT_EQ(l.segments[0].colour, r.colour) << r.name;
        EXPECT_EQ(l.background, 0xFFFFFFu) << r.name;
    }
}

// The text takes the view's background colour, here 0x123456, and the line gets the fixed
// MARKED_LINE_BACKGROUND. The leading header mark does not appear in the segment.
TEST(LineSegments, MarkedLineIsInverted) {
    ViewColours c;
    c.background = 0x123456;
    AreaLine l = lineSegments(std::string(1, HEADER_LINE_MARK) + " Betreff: x", true, c);
    EXPECT_EQ(describe(l), "[ Betreff: x]");
    EXPECT_EQ(l.background, MARKED_LINE_BACKGROUND);
    EXPECT_EQ(l.segments[0].colour, 0x123456u);
}

TEST(WordWrap, Pieces) {
    struct Row {
        const char* name;
        std::string line;
        int width;
        // Every piece starts with a blank that the width does not count: "abcd" at width 4 becomes
        // five characters. In "eins zwei drei" at width 9 the cut falls on the blank after "eins",
        // and the remaining nine characters fit exactly.
        std::vector<std::string> pieces;
    } rows[] = {
        {"fits", "kurz", 10, {" kurz"}},
        {"empty line", "", 10, {" "}},
        {"cut at the last blank", "eins zwei drei", 9, {" eins", " zwei drei"}},
        {"hard cut without a blank", "abcdefghij", 4, {" abcd", " efgh", " ij"}},
        {"exact width", "abcd", 4, {" abcd"}},
        {"ten pieces at most", std::string(50, 'x'), 4, std::vector<std::string>(10, " xxxx")},
        {"DOS umlaut", "\x84", 5, {" ä"}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(wrapBodyLine(r.line, r.width, false), r.pieces) << r.name;
    }
    // The last argument selects the code page: 0xE4 is ä in Latin-1, as 0x84 is in the DOS row
    // above. Both come out as UTF-8.
    EXPECT_EQ(wrapBodyLine("\xE4", 5, true), std::vector<std::string>{" ä"});
}

// One column is kept for the blank that starts each piece: 71 + 1 = 72.
TEST(WordWrap, ThePieceAndItsBlankFitTheLine) {
    EXPECT_EQ(wrapWidthFor(72), 71);
    EXPECT_EQ(wrapWidthFor(1), 1);  // never an empty piece
}

TEST(MessageRows, SizeText) {
    EXPECT_EQ(sizeText(9999), "9999B");
    // 10000 / 1024 is about 9.8 and rounds to 10; up to 9999 the bytes are shown as they are.
    EXPECT_EQ(sizeText(10000), "10K");
    EXPECT_EQ(sizeText(10240 + 512), "10K");  // an exact half goes to the even neighbour
    EXPECT_EQ(sizeText(11264 + 512), "12K");
    EXPECT_EQ(sizeText(10240 + 513), "11K");
}

// The name in brackets wins over the address. Split in two, it gives first and last name; without
// brackets the part before the @ serves as first name, and without an @ both parts stay empty.
TEST(MessageRows, SenderNames) {
    EXPECT_EQ(senderDisplayName("hans@box.de (Hans Meier)"), "Hans Meier");
    EXPECT_EQ(senderDisplayName("hans@box.de"), "hans@box.de");
    EXPECT_EQ(senderNameParts("hans@box.de (Hans Meier)"),
              (std::pair<std::string, std::string>{"Hans", "Meier"}));
    EXPECT_EQ(senderNameParts("hans@box.de (Hans)"),
              (std::pair<std::string, std::string>{"Hans", ""}));
    EXPECT_EQ(senderNameParts("hans@box.de"), (std::pair<std::string, std::string>{"hans", ""}));
    EXPECT_EQ(senderNameParts("hans"), (std::pair<std::string, std::string>{"", ""}));
}

}  // namespace
}  // namespace lv
