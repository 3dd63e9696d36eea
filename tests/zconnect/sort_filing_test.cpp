// SPDX-License-Identifier: GPL-3.0-or-later
// The message ids a sort keeps per board: the open-addressing table against a plain set,
// over many pairs, with ids a board's index held before the sort.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>

#include "store/messages.h"
#include "support/temp_dir.h"
#include "zconnect/sort_filing.h"

namespace lv::test {
namespace {

TEST(FiledMessageIds, AgreesWithAPlainSetAndKnowsWhatTheIndexHeld) {
    TempDir dir;
    Board held;
    held.boardId = 7;
    for (const char* id : {"x1", "x2", "x2"}) {
        IndexRecord r;
        r.recipients = {"/B"};
        r.messageId = id;
        ASSERT_TRUE(appendMessage(dir.path(), held, r, "text"));
    }
    std::set<std::pair<std::uint32_t, std::string>> reference{{7, "x1"}, {7, "x2"}};
    FiledMessageIds ids(dir.path());
    std::mt19937 random(19);
    std::uniform_int_distribution<std::uint32_t> board(5, 12);
    std::uniform_int_distribution<int> id(0, 4000);
    // Many more pairs than the table starts with, so that it grows several times.
    for (int i = 0; i < 40000; ++i) {
        const std::uint32_t b = board(random);
        const std::string text = "x" + std::to_string(id(random));
        ASSERT_EQ(ids.fileOnce(b, text), reference.insert({b, text}).second) << b << " " << text;
    }
    EXPECT_FALSE(ids.fileOnce(7, "x1"));
    EXPECT_TRUE(ids.fileOnce(8, std::string(70000, 'l')));
    EXPECT_FALSE(ids.fileOnce(8, std::string(70000, 'l')));
}

}  // namespace
}  // namespace lv::test
