// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/line_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace lv {
namespace {

// Splits byte buffers with readLine() and compares the lines with the expected ones. readLine()
// moves pos forward and returns false when nothing is left, so one pos has to be carried through
// the whole loop, as allLines() does.
std::vector<std::string> allLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    std::string line;
    while (readLine(bytes, pos, line)) {
        lines.push_back(line);
    }
    return lines;
}

struct LineRow {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(ReadLine, SplitsLines) {
    const std::vector<LineRow> rows = {
        {"crlf", "a\r\nbc\r\n", {"a", "bc"}},
        {"bare lf", "a\nbc\n", {"a", "bc"}},
        {"last line without end", "a\r\nbc", {"a", "bc"}},
        {"cut between cr and lf", "a\r\nbc\r", {"a", "bc"}},
        {"empty lines", "\r\n\n", {"", ""}},
        {"lone cr stays inside", "a\rb\r\n", {"a\rb"}},
        {"empty input", "", {}},
    };
    for (const LineRow& row : rows) {
        EXPECT_EQ(allLines(row.bytes), row.lines) << row.name;
    }
}

TEST(ReadLine, TakesLinesOfAnyLength) {
    // Long enough to overrun a fixed line buffer; "end" shows that pos lands exactly behind the
    // long line.
    const std::string longLine(100000, 'x');
    EXPECT_EQ(allLines(longLine + "\r\nend\r\n"), (std::vector<std::string>{longLine, "end"}));
}

}  // namespace
}  // namespace lv
