// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"
#include "store/store_bytes.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Files messages one at a time and reads them back through loadMessageList, checking that each
// body is found where its index record points. Some tests use the overload that takes a directory
// and writes at once, others a session that buffers until it is flushed or closed. The fixture
// gives each test its own directory and a board with id 5, and contents turns a board's files into
// rows to compare. Sessions have to be flushed or closed before contents can see what they hold.
// Several tests mix writers or compact the board in between, so the expected order is that of
// reaching the files, not that of the calls.
class Filing : public ::testing::Test {
  protected:
    Filing() {
        board.name = "/TEST";
        board.boardId = 5;
        // Starts false so that a test can see filing set it.
        board.countsStale = false;
    }
    // Loads the board and returns (message id, body) of every record.
    std::vector<std::pair<std::string, std::string>> contents(const Board& b) {
        ScriptedUi ui;
        MessageList list;
        // EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
        // load the rows are still returned and compared.
        EXPECT_EQ(loadMessageList(ui, list, dir.path(), b), MessageListLoad::Loaded);
        std::vector<std::pair<std::string, std::string>> out;
        for (int n = 1; n <= recordCount(list); ++n) {
            std::string body;
            EXPECT_TRUE(readMessageBody(list, n, body));
            out.emplace_back(recordField(list, n, SLOT_MESSAGE_ID), body);
        }
        return out;
    }
    test::TempDir dir;
    Board board;
};

TEST_F(Filing, FirstMessageCreatesBothFilesAtOffsetZero) {
    IndexRecord record = test::messageRecord("m1", parseTimestamp("09.03.2026 10:00:00"));
    // Neither 999 may reach the index: the offset comes from the size of the body file and the
    // length from the body, here 0 and 5.
    record.bodyOffset = 999;
    record.bodyLength = 999;  // the stored length counts
    ASSERT_TRUE(appendMessage(dir.path(), board, record, "Hallo"));
    EXPECT_EQ(test::readFile(bodyFilePath(dir.path(), 5)), "Hallo");
    ScriptedUi ui;
    MessageList list;
    loadMessageList(ui, list, dir.path(), board);
    ASSERT_EQ(recordCount(list), 1);
    EXPECT_EQ(recordBodyOffset(list, 1), 0u);
    EXPECT_EQ(recordBodyLength(list, 1), 5u);
    // Compares the whole index file, so apart from offset and length every field must be stored as
    // it was given.
    EXPECT_EQ(test::readFile(indexFilePath(dir.path(), 5)), test::indexEntry(encodeIndexRecord([&] {
                  IndexRecord r = record;
                  r.bodyOffset = 0;
                  r.bodyLength = 5;
                  return r;
              }())));
    // Without an ArrivalUpdate argument the board takes over the message's arrival.
    EXPECT_EQ(board.lastArrival, record.arrival);
    EXPECT_TRUE(board.countsStale);
}

TEST_F(Filing, LaterMessagesFollowTheBodyFile) {
    ASSERT_TRUE(appendMessage(dir.path(), board, test::messageRecord("m1"), "eins"));
    // An empty body takes no room in the body file but still gets a record of its own, so m3
    // follows directly after "eins".
    ASSERT_TRUE(appendMessage(dir.path(), board, test::messageRecord("m2"), ""));
    ASSERT_TRUE(appendMessage(dir.path(), board, test::messageRecord("m3"), "drei"));
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(contents(board), (std::vector<Row>{{"m1", "eins"}, {"m2", ""}, {"m3", "drei"}}));
}

TEST_F(Filing, OwnCopyKeepsTheLastArrival) {
    board.lastArrival = 42;
    // Arrival 77 must not replace the 42, while the counts still become stale because the board
    // has one more message.
    ASSERT_TRUE(appendMessage(dir.path(), board, test::messageRecord("m1", 77), "x",
                              ArrivalUpdate::KeepLastArrival));
    EXPECT_EQ(board.lastArrival, 42u);
    EXPECT_TRUE(board.countsStale);
}

TEST_F(Filing, SessionAcrossManyBoardsKeepsEveryMessage) {
    // More boards than the session keeps open, visited round-robin, bodies of every size
    // class including one beyond the write buffer.
    std::vector<Board> boards(90);
    for (std::size_t i = 0; i < boards.size(); ++i) {
        boards[i].boardId = static_cast<std::uint32_t>(100 + i);
    }
    AppendSessionPtr session = openAppendSession(dir.path());
    std::map<std::uint32_t, std::vector<std::pair<std::string, std::string>>> expected;
    for (int m = 0; m < 450; ++m) {
        // 7 and 90 share no factor, so any 90 messages in a row visit each board once and every
        // board ends up with five. Each return to a board thus comes after 89 others, when the
        // session may have closed its files.
        Board& b = boards[(m * 7) % boards.size()];
        const std::string mid = "m" + std::to_string(m);
        // Message 200 has 716800 bytes. The rest have m % 50, so every fiftieth is empty.
        const std::string body = m == 200 ? std::string(700 * 1024, 'L')
                                          : std::string(m % 50, static_cast<char>('a' + m % 26));
        ASSERT_TRUE(appendMessage(*session, b, test::messageRecord(mid), body));
        expected[b.boardId].emplace_back(mid, body);
    }
    ASSERT_TRUE(closeAppendSession(std::move(session)));
    for (const Board& b : boards) {
        EXPECT_EQ(contents(b), expected[b.boardId]) << b.boardId;
    }
}

TEST_F(Filing, FlushMakesBufferedMessagesVisible) {
    AppendSessionPtr session = openAppendSession(dir.path());
    ASSERT_TRUE(appendMessage(*session, board, test::messageRecord("m1"), "eins"));
    // Flushing writes the buffers out but leaves the session open, so m2 can follow through the
    // same session.
    ASSERT_TRUE(flushAppendSession(*session));
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(contents(board), (std::vector<Row>{{"m1", "eins"}}));
    ASSERT_TRUE(appendMessage(*session, board, test::messageRecord("m2"), "zwei"));
    ASSERT_TRUE(closeAppendSession(std::move(session)));
    EXPECT_EQ(contents(board), (std::vector<Row>{{"m1", "eins"}, {"m2", "zwei"}}));
}

TEST_F(Filing, WritersInterleavedOnOneBoardKeepEveryBody) {
    // A nested sort or a reaction may file into a board while a session holds
    // buffered messages for it.
    AppendSessionPtr outer = openAppendSession(dir.path());
    // Only buffered at this point, although the body file is still empty. The final offset of m1
    // can be settled only when the buffer is written.
    ASSERT_TRUE(appendMessage(*outer, board, test::messageRecord("m1"), "eins"));
    AppendSessionPtr inner = openAppendSession(dir.path());
    ASSERT_TRUE(appendMessage(*inner, board, test::messageRecord("m2"), "zwei zwei"));
    // Closing the inner session puts m2 into the files ahead of the outer session's messages.
    ASSERT_TRUE(closeAppendSession(std::move(inner)));
    ASSERT_TRUE(appendMessage(*outer, board, test::messageRecord("m3"), "drei"));
    // Written at once, so m4 also overtakes m1 and m3, which the outer session still holds.
    ASSERT_TRUE(appendMessage(dir.path(), board, test::messageRecord("m4"), "vier vier vier"));
    ASSERT_TRUE(closeAppendSession(std::move(outer)));
    using Row = std::pair<std::string, std::string>;
    // By their lengths the bodies start at 0, 9, 23 and 27. An offset fixed when m1 was filed
    // would point into m2.
    EXPECT_EQ(contents(board),
              (std::vector<Row>{
                  {"m2", "zwei zwei"}, {"m4", "vier vier vier"}, {"m1", "eins"}, {"m3", "drei"}}));
}

TEST_F(Filing, CompactionDuringASessionLosesNothing) {
    AppendSessionPtr session = openAppendSession(dir.path());
    ASSERT_TRUE(appendMessage(*session, board, test::messageRecord("m1"), "eins"));
    ASSERT_TRUE(appendMessage(*session, board, test::messageRecord("m2"), "zwei"));
    // m1 and m2 are now in the files while m3, filed next, stays in the buffer. The compaction
    // therefore meets messages of both kinds.
    ASSERT_TRUE(flushAppendSession(*session));
    ASSERT_TRUE(appendMessage(*session, board, test::messageRecord("m3"), "drei"));
    ScriptedUi ui;
    MessageList list;
    loadMessageList(ui, list, dir.path(), board);
    // Marks m1, the only message the compaction is to drop.
    list.deleteMark = {1};
    ASSERT_EQ(compactCurrentBoard(ui, list, board), CompactionResult::Compacted);
    // The compaction has rewritten the board's files under the open session. The buffered m3 and
    // the new m4 must go to the new files, with offsets that fit the shortened body.
    ASSERT_TRUE(appendMessage(*session, board, test::messageRecord("m4"), "vier"));
    ASSERT_TRUE(closeAppendSession(std::move(session)));
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(contents(board), (std::vector<Row>{{"m2", "zwei"}, {"m3", "drei"}, {"m4", "vier"}}));
}

TEST_F(Filing, BodyFileNeverOutgrowsItsOffsets) {
    // A sparse body file just below 4 GiB.
    const std::string body = bodyFilePath(dir.path(), 5);
    test::writeFile(body, "");
    std::filesystem::resize_file(body, MAX_BODY_FILE - 10);
    // Eleven bytes with room for ten: the message is refused and the index stays empty.
    EXPECT_FALSE(
        appendMessage(dir.path(), board, test::messageRecord("big"), std::string(11, 'x')));
    EXPECT_EQ(test::readFile(indexFilePath(dir.path(), 5)), "");
    // Ten bytes end exactly at MAX_BODY_FILE, which is still allowed.
    ASSERT_TRUE(
        appendMessage(dir.path(), board, test::messageRecord("fits"), std::string(10, 'x')));
    ScriptedUi ui;
    MessageList list;
    loadMessageList(ui, list, dir.path(), board);
    ASSERT_EQ(recordCount(list), 1);
    // The same offset as before the refused attempt, so that attempt added nothing to the body
    // file.
    EXPECT_EQ(recordBodyOffset(list, 1), MAX_BODY_FILE - 10);
}

TEST_F(Filing, UnwritableDirectoryFails) {
    // The directory does not exist, and the overload without a session reports that directly
    // through its result.
    EXPECT_FALSE(appendMessage(dir.path() + "missing/", board, test::messageRecord("m"), "x"));
}

}  // namespace
}  // namespace lv
