// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"
#include "store/store_bytes.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Exercises the message list of a board against real index and body files in a temporary
// directory. A test typically writes index bytes itself, loads them into a MessageList, then
// checks the records, the message boxes shown and what a release leaves on disk. Flag changes stay
// in memory and mark the list dirty until it is released or another board is loaded into it.
// GoogleTest builds a new fixture for each test, so directory, boxes and list start out empty. The
// last two tests use no fixture and cover hold time expiry and the message counts of many boards.
class MessageListFile : public ::testing::Test {
  protected:
    MessageListFile() {
        board.name = "/Z-NETZ/TEST";
        board.boardId = 17;
    }
    std::string indexPath() const { return indexFilePath(dir.path(), board.boardId); }
    std::string entry(const std::string& mid) {
        return test::indexEntry(encodeIndexRecord(test::messageRecord(mid)));
    }
    test::TempDir dir;
    ScriptedUi ui;
    Board board;
    MessageList list;
};

TEST_F(MessageListFile, BoardWithoutFilesHasAnEmptyList) {
    EXPECT_EQ(loadMessageList(ui, list, dir.path(), board), MessageListLoad::Loaded);
    EXPECT_TRUE(list.loaded);
    EXPECT_EQ(recordCount(list), 0);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(MessageListFile, AccessorsOutsideTheListGiveNothing) {
    test::writeFile(indexPath(), entry("a"));
    loadMessageList(ui, list, dir.path(), board);
    // Records are numbered from 1. With one record loaded, 0 and 2 are the nearest numbers outside
    // the list, and -1 catches a check that only looks at the upper end.
    for (int n : {0, 2, -1}) {
        EXPECT_EQ(recordField(list, n, SLOT_MESSAGE_ID), "") << n;
        EXPECT_EQ(recordArrival(list, n), 0u);
        EXPECT_EQ(recordFlags(list, n), 0u);
        EXPECT_EQ(extraField(list, n, EXTRA_MAILER), "");
        EXPECT_TRUE(recordRecipients(list, n).empty());
    }
    // A flag change for a record that is not there must not make the list dirty, or the release
    // would write the index for nothing.
    setRecordFlags(list, 2, FLAG_READ);
    EXPECT_FALSE(list.messageListDirty);
    EXPECT_EQ(recordField(list, 1, SLOT_MESSAGE_ID), "a");
}

TEST_F(MessageListFile, FlagChangesAreWrittenBackOnRelease) {
    const std::string original = entry("a") + entry("b");
    test::writeFile(indexPath(), original);
    loadMessageList(ui, list, dir.path(), board);
    setRecordFlags(list, 2, FLAG_READ | FLAG_HELD);
    EXPECT_TRUE(list.messageListDirty);
    ASSERT_TRUE(releaseMessageList(list));
    EXPECT_FALSE(list.loaded);
    std::string expected = original;
    // Byte position of the second record's flags in the file: the whole first entry, the two bytes
    // of the second length word, then the offset of the flags within a record. Comparing the whole
    // file afterwards shows that only these two bytes changed.
    const std::size_t flagsOfSecond = entry("a").size() + 2 + RECORD_FLAGS;
    expected[flagsOfSecond] = 0x00;
    expected[flagsOfSecond + 1] = static_cast<char>(0xC0);
    EXPECT_EQ(test::readFile(indexPath()), expected);
}

TEST_F(MessageListFile, CleanListIsNotWritten) {
    test::writeFile(indexPath(), entry("a"));
    loadMessageList(ui, list, dir.path(), board);
    // With the index deleted behind the list's back, a write on release would bring the file back,
    // so its absence shows that a clean list writes nothing.
    std::filesystem::remove(indexPath());
    ASSERT_TRUE(releaseMessageList(list));
    EXPECT_FALSE(std::filesystem::exists(indexPath()));
}

TEST_F(MessageListFile, LoadingAnotherBoardReleasesTheFirst) {
    test::writeFile(indexPath(), entry("a"));
    loadMessageList(ui, list, dir.path(), board);
    setRecordFlags(list, 1, FLAG_READ);
    Board other;
    other.boardId = 18;
    // The list still holds an unsaved flag of board 17 here. Loading board 18 into it has to write
    // that change first, or it would be lost.
    loadMessageList(ui, list, dir.path(), other);
    EXPECT_EQ(list.boardId, 18u);
    // A second list reads board 17 from disk, so the flag it sees can only have come through the
    // file.
    MessageList again;
    loadMessageList(ui, again, dir.path(), board);
    EXPECT_EQ(recordFlags(again, 1), FLAG_READ);
}

TEST_F(MessageListFile, DamagedIndexNamesTheBoardInTheDosCodePage) {
    board.name = "/Z-NETZ/M\x84RZ";  // 0x84 is a small a umlaut in the DOS code page
    // The bytes 11 27 are the length word 0x2711, low byte first, which is 10001 and one more than
    // a record may have.
    test::writeFile(indexPath(), entry("a") + "\x11\x27" + std::string(10001, 'x'));
    ScriptedUi boxUi;
    MessageList damaged;
    EXPECT_EQ(loadMessageList(boxUi, damaged, dir.path(), board), MessageListLoad::RecordTooLong);
    ASSERT_EQ(boxUi.boxes().size(), 1u);
    EXPECT_EQ(boxUi.boxes()[0].text, "Fehler in /Z-NETZ/MäRZ");
}

struct DamagedIndexRow {
    const char* name;
    std::string tail;  // what follows two good records
    MessageListLoad status;
    const char* message;
};

TEST_F(MessageListFile, DamagedIndexKeepsRecordsAndTheUnreadTail) {
    // 0x27 * 256 + 0x11 = 9984 + 17 = 10001. The row using this puts a good record behind it,
    // which must not be loaded either: the count stays at 2.
    const std::string tooLong = "\x11\x27" + std::string(10001, 'x');  // L = 10001
    // The longest record allowed, with the length word 10 27 for 10000.
    const std::string atLimit = test::indexEntry(std::string(10000, '\0'));
    const DamagedIndexRow rows[] = {
        {"LengthAboveTheLimit", tooLong + entry("c"), MessageListLoad::RecordTooLong,
         "Fehler in /Z-NETZ/TEST"},
        {"RecordCutOff", entry("c").substr(0, 20), MessageListLoad::ReadError, "Ladefehler"},
        {"LengthWordCutOff", std::string("\x05"), MessageListLoad::ReadError, "Ladefehler"},
    };
    // The rows share one index path, so each pass overwrites the file of the one before. Box and
    // list are new in each pass, which keeps the box count at one per row.
    for (const DamagedIndexRow& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedUi rowUi;
        MessageList rowList;
        const std::string good = entry("a") + entry("b");
        test::writeFile(indexPath(), good + row.tail);
        EXPECT_EQ(loadMessageList(rowUi, rowList, dir.path(), board), row.status);
        ASSERT_EQ(rowUi.boxes().size(), 1u);
        EXPECT_EQ(rowUi.boxes()[0].text, row.message);
        EXPECT_EQ(rowUi.boxes()[0].title, "Meldung");
        ASSERT_EQ(recordCount(rowList), 2);
        EXPECT_EQ(recordField(rowList, 2, SLOT_MESSAGE_ID), "b");
        // Makes the list dirty, so that the release really writes. Without a change the file would
        // stay untouched and the check of the tail would prove nothing.
        setRecordFlags(rowList, 1, FLAG_READ);
        ASSERT_TRUE(releaseMessageList(rowList));
        // Flags have a fixed size, so the good records take up as many bytes as before and the
        // tail must begin at the same position, byte for byte the same.
        const std::string written = test::readFile(indexPath());
        EXPECT_EQ(written.substr(good.size()), row.tail);
        EXPECT_EQ(written.size(), good.size() + row.tail.size());
    }
    // A record of exactly 10000 bytes still loads.
    ScriptedUi limitUi;
    // The entry behind the long one shows that reading goes on at the right position after 10000
    // bytes.
    test::writeFile(indexPath(), atLimit + entry("z"));
    EXPECT_EQ(loadMessageList(limitUi, list, dir.path(), board), MessageListLoad::Loaded);
    EXPECT_EQ(recordCount(list), 2);
    EXPECT_TRUE(limitUi.boxes().empty());
}

TEST_F(MessageListFile, ShortRecordsAreReadSafely) {
    // Records of 0 and 3 bytes are complete entries whose length words are right, so the load
    // succeeds and they count as records. Fields they have no room for read as 0 or empty.
    test::writeFile(indexPath(), test::indexEntry("") + test::indexEntry("abc") + entry("a"));
    EXPECT_EQ(loadMessageList(ui, list, dir.path(), board), MessageListLoad::Loaded);
    ASSERT_EQ(recordCount(list), 3);
    EXPECT_EQ(recordFlags(list, 1), 0u);
    EXPECT_EQ(recordField(list, 2, SLOT_SENDER), "");
    // The flags are set on the three-byte record, and its neighbour must still read correctly
    // afterwards.
    setRecordFlags(list, 2, FLAG_READ);
    EXPECT_EQ(recordField(list, 3, SLOT_MESSAGE_ID), "a");
}

TEST_F(MessageListFile, BodyReadsStopAtTheEndOfTheBodyFile) {
    IndexRecord claimsTooMuch = test::messageRecord("a");
    claimsTooMuch.bodyOffset = 2;
    // From offset 2 the six-byte body file has four bytes left, so the read gives "cdef" and
    // returns false, whatever length the record claims.
    claimsTooMuch.bodyLength = 0xF0000000;  // a damaged record
    IndexRecord beyond = test::messageRecord("b");
    beyond.bodyOffset = 100;
    beyond.bodyLength = 4;
    test::writeFile(indexPath(), test::indexEntry(encodeIndexRecord(claimsTooMuch)) +
                                     test::indexEntry(encodeIndexRecord(beyond)));
    test::writeFile(bodyFilePath(dir.path(), board.boardId), "abcdef");
    loadMessageList(ui, list, dir.path(), board);
    std::string body;
    EXPECT_FALSE(readMessageBody(list, 1, body));
    EXPECT_EQ(body, "cdef");
    // The string still holds "cdef" from the first read. An offset of 100 lies behind the end of
    // the file, and the call has to empty the string.
    EXPECT_FALSE(readMessageBody(list, 2, body));
    EXPECT_EQ(body, "");
}

TEST(HoldTimeExpiry, MarksExpiredMessagesThatAreNotHeld) {
    test::TempDir dir;
    ScriptedUi ui;
    Board board;
    board.boardId = 3;
    const PackedTimestamp old = parseTimestamp("01.03.2026 10:00:00");
    const PackedTimestamp fresh = parseTimestamp("08.03.2026 10:00:00");
    std::string index;
    index += test::indexEntry(encodeIndexRecord(test::messageRecord("1", old)));
    index += test::indexEntry(encodeIndexRecord(test::messageRecord("2", old, FLAG_HELD)));
    index += test::indexEntry(encodeIndexRecord(test::messageRecord("3", fresh)));
    index += test::indexEntry(encodeIndexRecord(test::messageRecord("4", old, FLAG_READ)));
    test::writeFile(indexFilePath(dir.path(), 3), index);
    MessageList list;
    loadMessageList(ui, list, dir.path(), board);
    // Arrival on 1 March plus 7 days reaches 8 March, so on 9 March records 1, 2 and 4 are over
    // their time. Record 2 is spared because it is held, while the read flag of record 4 makes no
    // difference.
    const PackedTimestamp now = parseTimestamp("09.03.2026 09:00:00");
    EXPECT_EQ(markExpiredMessages(list, 7, now), 2);
    EXPECT_EQ(list.deleteMark, (std::set<int>{1, 4}));
    list.deleteMark.clear();
    // A hold time of 0 days marks nothing, even though the old messages are eight days old.
    EXPECT_EQ(markExpiredMessages(list, 0, now), 0);
    EXPECT_TRUE(list.deleteMark.empty());
}

}  // namespace
}  // namespace lv

namespace lv {
namespace {

// The counts of the board list, read from the index files by a few threads, are what
// loading each board's list gives, damaged and missing index files included, with the
// same boxes in the same order.
TEST(BoardCounts, ManyBoardsCountAsTheirLoadedListsDo) {
    test::TempDir dir;
    const std::string d = dir.path();
    constexpr PackedTimestamp reference = 1000;
    std::vector<Board> boards(1500);
    // A fixed seed gives the same boards on every run with the same C library.
    std::srand(5);
    for (std::size_t i = 0; i < boards.size(); ++i) {
        Board& board = boards[i];
        board.name = "/B" + std::to_string(i);
        board.boardId = static_cast<std::uint32_t>(3 + i);
        const int records = std::rand() % 6;
        std::string index;
        for (int r = 0; r < records; ++r) {
            // Arrivals run from 998 to 1001, so they fall before, on and after the reference of
            // 1000.
            const auto arrival = static_cast<PackedTimestamp>(reference - 2 + std::rand() % 4);
            const auto flags = static_cast<MessageFlags>(std::rand() % 2 == 0 ? FLAG_READ : 0);
            index += test::indexEntry(
                encodeIndexRecord(test::messageRecord("m" + std::to_string(r), arrival, flags)));
        }
        // Among the 1500 boards this hits 16 (5, 102, ... 1460) and the next branch 17 (7, 96, ...
        // 1431), with no board in both.
        if (i % 97 == 5) {
            index += "\xff\xff";  // a record too long: "Fehler in"
        } else if (i % 89 == 7) {
            index += "\x30";  // a cut length word: "Ladefehler"
        }
        // Boards 0, 50, 100 and so on get no index file and must count as empty.
        if (i % 50 != 0) {
            test::writeFile(indexFilePath(d, board.boardId), index);
        }
    }
    ScriptedUi expectedUi;
    std::vector<std::pair<int, int>> expected;
    // The expected counts and boxes come from loading the boards one after another, which also
    // fixes the order of the boxes.
    for (const Board& board : boards) {
        MessageList list;
        loadMessageList(expectedUi, list, d, board);
        int fresh = 0;
        for (int n = 1; n <= recordCount(list); ++n) {
            fresh += isNewMessage(recordArrival(list, n), recordFlags(list, n), reference) ? 1 : 0;
        }
        expected.emplace_back(recordCount(list), fresh);
    }
    ScriptedUi ui;
    std::vector<Board*> all;
    // The pointers lead into the vector, so it must not grow until the counts have been read back
    // from the boards.
    for (Board& board : boards) {
        all.push_back(&board);
    }
    countBoardMessages(ui, d, all, reference);
    std::vector<std::pair<int, int>> counted;
    for (const Board& board : boards) {
        counted.emplace_back(board.messageCount, board.newCount);
    }
    EXPECT_EQ(counted, expected);
    ASSERT_EQ(ui.boxes().size(), expectedUi.boxes().size());
    // Guards against an empty comparison: the damaged boards must really have produced boxes.
    ASSERT_GT(ui.boxes().size(), 2u);
    for (std::size_t b = 0; b < ui.boxes().size(); ++b) {
        EXPECT_EQ(ui.boxes()[b].text, expectedUi.boxes()[b].text) << b;
    }
}

}  // namespace
}  // namespace lv
