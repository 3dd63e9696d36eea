// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches a terminal of a text a message's sender wrote.

#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lv {
namespace {

// Checks terminalText with a table of input and expected output, one test per row, named by its
// first field. A control character comes out as a blank, while tabs, line feeds and CR LF pairs
// stay, as do printable bytes beyond ASCII.
struct Row {
    const char* name;
    std::string text;
    std::string shown;
};

class TerminalText : public ::testing::TestWithParam<Row> {};

TEST_P(TerminalText, BlanksEveryControlCharacter) {
    EXPECT_EQ(terminalText(GetParam().text), GetParam().shown);
}

// A carriage return without a line feed is blanked. The UTF-8 pair C2 9B gives one blank, but the
// overlong E0 82 9B keeps E0 and gives two. Literals are split before "31m" because a hex escape
// would swallow those digits, and the NUL row passes its length, 4, because a plain literal would
// end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Rows, TerminalText,
    ::testing::Values(Row{"TabAndLineEndsStay", "a\tb\r\nc\nd", "a\tb\r\nc\nd"},
                      Row{"EscapeSequence", "\x1b[2Jrot", " [2Jrot"},
                      Row{"WindowTitle", "\x1b]0;Titel\x07", " ]0;Titel "},
                      Row{"BackspaceAndDelete", "ab\x08\x08xy\x7f", "ab  xy "},
                      Row{"LoneCarriageReturn", "echt\rfalsch\r", "echt falsch "},
                      Row{"NulAndFormFeed", std::string("a\0b\x0c", 4), "a b "},
                      Row{"C1AsUtf8",
                          "a\xc2\x9b"
                          "31mb\xc2\x85",
                          "a 31mb "},
                      Row{"C1AsSingleBytes",
                          "a\x9b"
                          "31m\x80",
                          "a 31m "},
                      Row{"UmlautsAndNoBreakSpaceStay",
                          "\xc3\xa4\xc3\xb6\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80",
                          "\xc3\xa4\xc3\xb6\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80"},
                      Row{"OtherCodePageBytesAboveC1Stay", "\xe4\xf6\xfc", "\xe4\xf6\xfc"},
                      Row{"CutSequenceAtTheEnd", "a\xc2", "a\xc2"},
                      Row{"OverlongC1", "\xe0\x82\x9b", "\xe0  "}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv
