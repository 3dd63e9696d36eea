// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/scripted/scripted_ui.h"
#include "store/record_identity.h"
#include "store/store_bytes.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Records keep their identity through a compaction (bodies move) and a flag change;
// copies of one message stay as many records as were asked for.
TEST(RecordIdentity, SurvivesCompactionAndFlagsAndCountsCopies) {
    test::TempDir dir;
    ScriptedUi ui;
    Board board;
    board.name = "/TEST";
    board.boardId = 3;
    // "gone" stands first, so removing it moves the others up by one: the copies go from 2 and 3
    // to 1 and 2, "other" from 4 to 3.
    for (const char* id : {"gone", "copy", "copy", "other"}) {
        ASSERT_TRUE(appendMessage(dir.path(), board, test::messageRecord(id, 7), "body"));
    }
    MessageList list;
    loadMessageList(ui, list, dir.path(), board);
    const std::string copy = recordIdentity(list, 2);
    const std::string other = recordIdentity(list, 4);
    ASSERT_EQ(copy, recordIdentity(list, 3));
    ASSERT_NE(copy, other);
    // Numbers just outside the four records give an empty identity.
    EXPECT_EQ(recordIdentity(list, 0), "");
    EXPECT_EQ(recordIdentity(list, 5), "");

    list.deleteMark = {1};
    ASSERT_EQ(compactCurrentBoard(ui, list, board), CompactionResult::Compacted);
    // Loaded again because the compaction has renumbered the records.
    loadMessageList(ui, list, dir.path(), board);
    setRecordFlags(list, 3, FLAG_READ | FLAG_HELD);

    EXPECT_EQ(findRecord(list, other), 3);
    EXPECT_TRUE(recordHasIdentity(list, 3, other));
    // An empty identity matches no record, so the result for a number outside the list can never
    // find one.
    EXPECT_FALSE(recordHasIdentity(list, 3, ""));
    // Of equal records the first is found; 0 means none.
    EXPECT_EQ(findRecord(list, copy), 1);
    EXPECT_EQ(findRecord(list, ""), 0);
    // Each mention of an identity claims one more of its copies. Asking three times for two copies
    // gives just those two.
    EXPECT_EQ(findRecords(list, {copy, other, copy}), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(findRecords(list, {copy}), (std::set<int>{1}));
    EXPECT_EQ(findRecords(list, {copy, copy, copy}), (std::set<int>{1, 2}));
    EXPECT_TRUE(findRecords(list, {"", "nothing"}).empty());
}

}  // namespace
}  // namespace lv
