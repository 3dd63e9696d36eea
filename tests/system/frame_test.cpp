// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/frame.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace lv {
namespace {

// The date and time in front of every line: "DD.MM.YYYY HH:MM:SS ".
constexpr std::size_t kStampLength = 20;

TEST(LogProtocol, LinesAreCutAtTheLimitBetweenCharacters) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t kept;  // bytes of the text in the line
    };
    const std::size_t room = PROTOCOL_LINE_LIMIT - kStampLength;
    const Row rows[] = {
        {"Short", "kurz", 4},
        {"JustFits", std::string(room, 'a'), room},
        {"Long", std::string(60 * 1024, 'a'), room},
        // Two-byte characters: the cut falls inside one, which goes as a whole.
        {"Umlauts",
         "a" +
             [] {
                 std::string s;
                 for (int i = 0; i < 1000; ++i) s += "\xC3\xBC";
                 return s;
             }(),
         room - 1},
    };
    for (const Row& r : rows) {
        test::TempDir dir;
        logProtocol(dir.path(), r.text);
        const std::string line = test::readFile(dir.path() + PROTOCOL_FILE);
        ASSERT_GE(line.size(), kStampLength + 2) << r.name;
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << r.name;
        EXPECT_EQ(line.substr(kStampLength, line.size() - kStampLength - 2),
                  r.text.substr(0, r.kept))
            << r.name;
    }
}

}  // namespace
}  // namespace lv
