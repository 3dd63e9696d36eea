// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/scripted/scripted_ui.h"
#include "store/append_batch.h"
#include "store/store_bytes.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// The filings of one test: records and bodies kept alive beside the views.
struct Filings {
    // Index i means the same message in records, bodies, plain, updates and flagsOf, so add must
    // push exactly one entry to each.
    std::vector<std::string> records;
    std::vector<std::string> bodies;
    std::vector<IndexRecord> plain;  // the same messages for appendMessage
    // Backing storage for the span that views returns. A second views call clears and refills it,
    // so spans from an earlier call must no longer be used.
    std::vector<PreparedFiling> prepared;

    // Files one message in two forms: the encoded record for the batch path and the plain record
    // for appendMessage. Both start from the same r, so any byte difference found later comes from
    // the append paths and not from the input.
    void add(const std::string& mid, std::string body, MessageFlags flags, PackedTimestamp arrival,
             ArrivalUpdate update) {
        IndexRecord r = test::messageRecord(mid, arrival);
        r.route = "box!weg";
        // The constant counts from one and the extra slots from zero, hence the minus one.
        r.extra[EXTRA_MAILER - 1] = "Programm";
        plain.push_back(r);
        records.push_back(encodeIndexRecord(r));  // flags 0: set as it is written
        // appendMessage gets its flags inside the record, while the batch gets them beside the
        // encoded bytes through flagsOf. Setting them only now, after encoding, keeps them out of
        // the stored bytes.
        plain.back().flags = flags;
        bodies.push_back(std::move(body));
        updates.push_back(update);
        flagsOf.push_back(flags);
    }
    std::span<const PreparedFiling> views() {
        prepared.clear();
        for (std::size_t i = 0; i < records.size(); ++i) {
            // The position i travels as the filing's source, and StoredRecords uses it to find the
            // encoded record again.
            prepared.push_back({i, bodies[i], flagsOf[i], plain[i].arrival, updates[i]});
        }
        return prepared;
    }
    std::vector<ArrivalUpdate> updates;
    std::vector<MessageFlags> flagsOf;
};

// Hands out the records of a Filings by their index.
class StoredRecords final : public RecordEncoder {
  public:
    // Keeps only a reference, so the Filings must outlive the encoder. A temporary encoder is
    // enough for one call, since it lives until the full expression ends.
    explicit StoredRecords(const Filings& f) : f_(f) {}
    // Adds the record behind whatever out already holds and returns the size of that record alone,
    // not of out. The checked at() throws on a bad source, so the unchecked access after it stays
    // within range.
    std::size_t appendRecord(std::string& out, const PreparedFiling& filing) const override {
        out += f_.records.at(filing.source);
        return f_.records[filing.source].size();
    }

  private:
    const Filings& f_;
};

// appendFilingsToBoards for one board; how many were written.
std::size_t appendTo(AppendSession& session, Board& board, Filings& f) {
    BoardFilings run{board.boardId, f.views()};
    // The result is dropped here because run.written tells more: a batch that stops halfway still
    // reports how many filings it wrote.
    appendFilingsToBoards(session, std::span<BoardFilings>(&run, 1), StoredRecords(f));
    // The board learns of the batch only here, from run.written, so this has to follow the append.
    // The tests read lastArrival and countsStale afterwards.
    applyFilings(run, board);
    return run.written;
}

// countsStale starts false so that a test can tell whether filing has set it.
Board boardWithId(std::uint32_t id) {
    Board b;
    b.boardId = id;
    b.countsStale = false;
    return b;
}

TEST(AppendFilingsToBoards, SameBytesAsAppendingOneByOne) {
    // More bodies than one writev takes, empty bodies, one beyond the write buffer, and
    // the last arrival taken from the last message that sets it.
    test::TempDir dir;
    Filings f;
    for (int m = 0; m < 2600; ++m) {
        // Message 1500 has 307200 bytes. The others have m % 40, so 0, 40, 80 and so on are empty
        // and the longest of them has 39.
        std::string body = m == 1500 ? std::string(300 * 1024, 'L')
                                     : std::string(m % 40, static_cast<char>('a' + m % 26));
        // Messages 2598 and 2599 leave the last arrival alone, so 2597 is the last one to set it.
        f.add(std::to_string(m), std::move(body), m % 3 == 0 ? FLAG_READ : 0,
              static_cast<PackedTimestamp>(1000 + m),
              m >= 2598 ? ArrivalUpdate::KeepLastArrival : ArrivalUpdate::SetLastArrival);
    }
    // Both boards start without files in the same directory, so equal input must give equal
    // offsets and therefore equal bytes.
    Board batched = boardWithId(7);
    Board single = boardWithId(8);
    AppendSessionPtr session = openAppendSession(dir.path());
    ASSERT_EQ(appendTo(*session, batched, f), f.records.size());
    for (std::size_t i = 0; i < f.plain.size(); ++i) {
        ASSERT_TRUE(appendMessage(*session, single, f.plain[i], f.bodies[i], f.updates[i]));
    }
    // The session may still hold appended bytes in its buffers, so it is closed before the files
    // are read and compared.
    ASSERT_TRUE(closeAppendSession(std::move(session)));
    const std::string index = test::readFile(indexFilePath(dir.path(), 7));
    // Without this check two empty reads would count as equal and the comparison below would prove
    // nothing.
    EXPECT_FALSE(index.empty());
    EXPECT_EQ(index, test::readFile(indexFilePath(dir.path(), 8)));
    EXPECT_EQ(test::readFile(bodyFilePath(dir.path(), 7)),
              test::readFile(bodyFilePath(dir.path(), 8)));
    // 3597, the arrival of message 2597. Taking it from the end of the batch would give 3599.
    EXPECT_EQ(batched.lastArrival, 1000u + 2597u);
    EXPECT_EQ(batched.lastArrival, single.lastArrival);
    EXPECT_TRUE(batched.countsStale);
}

TEST(AppendFilingsToBoards, ManyBoardsAtOnceGetWhatEachWouldGetAlone) {
    // More boards than one window opens and than the session keeps open, written side by
    // side, each against the same messages appended one by one to a twin board.
    test::TempDir dir;
    constexpr std::uint32_t kBoards = 300;
    Filings all;
    std::vector<std::size_t> firstOf;  // board b's messages are all[firstOf[b] ..
    std::vector<Board> batched;
    std::vector<Board> single;
    for (std::uint32_t b = 0; b < kBoards; ++b) {
        // Board b gets 1 + b % 7 messages, so firstOf begins 0, 1, 3, 6, 10.
        firstOf.push_back(all.records.size());
        for (std::uint32_t m = 0; m < 1 + b % 7; ++m) {
            // Ids stay unique because m is at most 6 while boards lie 100 apart. Body lengths vary
            // with both numbers: message 0 of board 0 is empty, message 6 of board 6 has 6 * 13 +
            // 1 = 79 bytes.
            all.add(std::to_string(b * 100 + m), std::string(m * 13 + b % 5, 'a' + m),
                    m % 2 == 0 ? FLAG_READ : 0, 10 + m, ArrivalUpdate::SetLastArrival);
        }
        batched.push_back(boardWithId(1000 + b));
        single.push_back(boardWithId(5000 + b));
    }
    // A closing entry, so that firstOf[b + 1] also exists for the last board.
    firstOf.push_back(all.records.size());
    // Called once, after the last add. The runs below are slices of this one span, and another
    // views call would pull the storage from under them.
    const std::span<const PreparedFiling> prepared = all.views();
    std::vector<BoardFilings> runs;
    for (std::uint32_t b = 0; b < kBoards; ++b) {
        // Board 1, for example, gets subspan(1, 2): its two messages start after the single one of
        // board 0.
        runs.push_back(
            {batched[b].boardId, prepared.subspan(firstOf[b], firstOf[b + 1] - firstOf[b])});
    }
    AppendSessionPtr session = openAppendSession(dir.path());
    ASSERT_TRUE(appendFilingsToBoards(*session, runs, StoredRecords(all)));
    for (std::uint32_t b = 0; b < kBoards; ++b) {
        EXPECT_EQ(runs[b].written, firstOf[b + 1] - firstOf[b]);
        applyFilings(runs[b], batched[b]);
        for (std::size_t i = firstOf[b]; i < firstOf[b + 1]; ++i) {
            // The twin is filled through the same session, so both ways of appending also have to
            // get along within one session.
            ASSERT_TRUE(
                appendMessage(*session, single[b], all.plain[i], all.bodies[i], all.updates[i]));
        }
    }
    ASSERT_TRUE(closeAppendSession(std::move(session)));
    for (std::uint32_t b = 0; b < kBoards; ++b) {
        const std::string index = test::readFile(indexFilePath(dir.path(), 1000 + b));
        ASSERT_FALSE(index.empty());
        // Ids 1000 to 1299 are the batched boards and 5000 to 5299 their twins, so the two ranges
        // share no file.
        EXPECT_EQ(index, test::readFile(indexFilePath(dir.path(), 5000 + b))) << b;
        EXPECT_EQ(test::readFile(bodyFilePath(dir.path(), 1000 + b)),
                  test::readFile(bodyFilePath(dir.path(), 5000 + b)))
            << b;
        EXPECT_EQ(batched[b].lastArrival, single[b].lastArrival);
    }
}

// Message ids and bodies of a board as loaded.
std::vector<std::pair<std::string, std::string>> loaded(const std::string& dir, const Board& b) {
    ScriptedUi ui;
    MessageList list;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns rows.
    EXPECT_EQ(loadMessageList(ui, list, dir, b), MessageListLoad::Loaded);
    std::vector<std::pair<std::string, std::string>> rows;
    // Records are numbered from 1, so the count itself is the last valid number.
    for (int n = 1; n <= recordCount(list); ++n) {
        std::string body;
        EXPECT_TRUE(readMessageBody(list, n, body));
        rows.emplace_back(recordField(list, n, SLOT_MESSAGE_ID), body);
    }
    return rows;
}

TEST(AppendFilingsToBoards, OpeningTheStoreFinishesInterruptedCompactionsBeforeFiling) {
    // One pass over the directory when the store is opened: a committed compaction (only
    // the new index left) is completed and an uncommitted one dropped before anything is
    // appended.
    test::TempDir dir;
    const std::string d = dir.path();
    IndexRecord kept = test::messageRecord("kept");
    kept.bodyLength = 4;
    test::writeFile(bodyFilePath(d, 3), "KEPT");
    // Board 3 is the committed case: its index still names "weg", and the new index beside it has
    // no new body file. Recovery must put the new index in place, which makes "weg" disappear.
    test::writeFile(indexFilePath(d, 3),
                    test::indexEntry(encodeIndexRecord(test::messageRecord("weg"))));
    test::writeFile(indexFilePath(d, 3) + ".new", test::indexEntry(encodeIndexRecord(kept)));
    IndexRecord old = test::messageRecord("alt");
    old.bodyLength = 3;
    test::writeFile(bodyFilePath(d, 4), "ALT");
    test::writeFile(indexFilePath(d, 4), test::indexEntry(encodeIndexRecord(old)));
    // Board 4 is the uncommitted case: both new files are still there, so they are dropped and the
    // old pair with "alt" stays valid.
    test::writeFile(bodyFilePath(d, 4) + ".new", "halb");
    test::writeFile(indexFilePath(d, 4) + ".new", "");

    Filings all;
    std::vector<Board> boards;
    for (std::uint32_t b = 0; b < 20; ++b) {
        all.add("neu" + std::to_string(b), "neu", 0, 1, ArrivalUpdate::SetLastArrival);
        // Ids equal positions, so boards[3] and boards[4] are the two prepared above and the other
        // 18 start without files.
        boards.push_back(boardWithId(b));
    }
    const std::span<const PreparedFiling> prepared = all.views();
    std::vector<BoardFilings> runs;
    for (std::uint32_t b = 0; b < 20; ++b) {
        runs.push_back({boards[b].boardId, prepared.subspan(b, 1)});
    }
    BoardTable table;
    makeSpecialBoards(table);
    table.boards.push_back(boards[3]);
    table.boards.push_back(boards[4]);
    // Above the highest id used here, 19.
    table.nextBoardId = 20;
    // Recovery has to run before the session files anything. A record appended to the old index of
    // board 3 would be lost once the new index replaces it.
    EXPECT_FALSE(recoverStore(d, table));
    AppendSessionPtr session = openAppendSession(d);
    ASSERT_TRUE(appendFilingsToBoards(*session, runs, StoredRecords(all)));
    ASSERT_TRUE(closeAppendSession(std::move(session)));

    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(loaded(d, boards[3]), (std::vector<Row>{{"kept", "KEPT"}, {"neu3", "neu"}}));
    EXPECT_EQ(loaded(d, boards[4]), (std::vector<Row>{{"alt", "ALT"}, {"neu4", "neu"}}));
    EXPECT_FALSE(std::filesystem::exists(indexFilePath(d, 3) + ".new"));
    EXPECT_FALSE(std::filesystem::exists(bodyFilePath(d, 4) + ".new"));
    EXPECT_FALSE(std::filesystem::exists(indexFilePath(d, 4) + ".new"));
    EXPECT_EQ(loaded(d, boards[5]), (std::vector<Row>{{"neu5", "neu"}}));
}

TEST(AppendFilingsToBoards, FollowsBufferedAndForeignAppends) {
    // What the session buffered for the board and what another writer appended meanwhile
    // both stay in front of the batch, with every body where its record says.
    test::TempDir dir;
    Board board = boardWithId(5);
    AppendSessionPtr session = openAppendSession(dir.path());
    // Stays in the session's buffer for now, which is why m1 comes second in the expected order.
    ASSERT_TRUE(appendMessage(*session, board, test::messageRecord("m1"), "eins"));
    // The overload taking a directory writes straight away, so m2 reaches the files before the
    // buffered m1.
    ASSERT_TRUE(appendMessage(dir.path(), board, test::messageRecord("m2"), "zwei zwei"));
    Filings f;
    f.add("m3", "drei", 0, 3, ArrivalUpdate::SetLastArrival);
    f.add("m4", "", 0, 4, ArrivalUpdate::SetLastArrival);
    f.add("m5", "fuenf", 0, 5, ArrivalUpdate::SetLastArrival);
    // The batch has to write out the buffered m1 first. By their lengths the bodies then start at
    // 0 for m2, 9 for m1, 13 for m3 and 17 for m5.
    ASSERT_EQ(appendTo(*session, board, f), 3u);
    ASSERT_TRUE(closeAppendSession(std::move(session)));

    ScriptedUi ui;
    MessageList list;
    ASSERT_EQ(loadMessageList(ui, list, dir.path(), board), MessageListLoad::Loaded);
    using Row = std::pair<std::string, std::string>;
    std::vector<Row> rows;
    for (int n = 1; n <= recordCount(list); ++n) {
        std::string body;
        EXPECT_TRUE(readMessageBody(list, n, body));
        rows.emplace_back(recordField(list, n, SLOT_MESSAGE_ID), body);
    }
    EXPECT_EQ(
        rows,
        (std::vector<Row>{
            {"m2", "zwei zwei"}, {"m1", "eins"}, {"m3", "drei"}, {"m4", ""}, {"m5", "fuenf"}}));
}

TEST(AppendFilingsToBoards, StopsBeforeTheBodyFileOutgrowsItsOffsets) {
    test::TempDir dir;
    Board board = boardWithId(5);
    const std::string body = bodyFilePath(dir.path(), 5);
    test::writeFile(body, "");
    // Makes a file with room for ten more bytes without writing its content.
    std::filesystem::resize_file(body, MAX_BODY_FILE - 10);
    Filings f;
    f.add("fits", std::string(6, 'x'), 0, 1, ArrivalUpdate::SetLastArrival);
    f.add("big", std::string(5, 'y'), 0, 2, ArrivalUpdate::SetLastArrival);
    // One byte would still fit into the four left after "fits", yet it is not written: the batch
    // stops at the first filing that does not fit, so written counts an unbroken run from the
    // front.
    f.add("never", "z", 0, 3, ArrivalUpdate::SetLastArrival);
    AppendSessionPtr session = openAppendSession(dir.path());
    EXPECT_EQ(appendTo(*session, board, f), 1u);
    // Closing reports the failed append again, so a caller that looks only at the close still
    // learns of it.
    EXPECT_FALSE(closeAppendSession(std::move(session)));
    // Arrival 1 belongs to "fits"; the filings that were not written must not move it.
    EXPECT_EQ(board.lastArrival, 1u);
    ScriptedUi ui;
    MessageList list;
    loadMessageList(ui, list, dir.path(), board);
    ASSERT_EQ(recordCount(list), 1);
    EXPECT_EQ(recordField(list, 1, SLOT_MESSAGE_ID), "fits");
    EXPECT_EQ(recordBodyOffset(list, 1), MAX_BODY_FILE - 10);
    // MAX_BODY_FILE - 10 plus the six bytes of "fits", so nothing of "big" was left behind.
    EXPECT_EQ(std::filesystem::file_size(body), MAX_BODY_FILE - 4);
}

TEST(AppendFilingsToBoards, UnwritableDirectoryWritesNothing) {
    test::TempDir dir;
    Board board = boardWithId(5);
    Filings f;
    f.add("m", "x", 0, 1, ArrivalUpdate::SetLastArrival);
    // Opening still yields a usable session; the missing directory shows up as zero written
    // filings and as a failed close.
    AppendSessionPtr session = openAppendSession(dir.path() + "missing/");
    EXPECT_EQ(appendTo(*session, board, f), 0u);
    EXPECT_FALSE(closeAppendSession(std::move(session)));
    // With nothing written, applyFilings must leave the board as it was.
    EXPECT_FALSE(board.countsStale);
}

TEST(CreateBoardFiles, CreatesWhatIsMissingAndKeepsWhatIsThere) {
    test::TempDir dir;
    test::writeFile(bodyFilePath(dir.path(), 9), "KEPT");
    // Board 9 has only a body file, so its index is added and the body keeps its content. Board 10
    // has neither.
    createBoardFiles(dir.path(), 9);
    createBoardFiles(dir.path(), 10);
    EXPECT_EQ(test::readFile(bodyFilePath(dir.path(), 9)), "KEPT");
    // Existence is checked apart from the content, because an empty string alone does not show
    // that the file was created.
    ASSERT_TRUE(std::filesystem::exists(indexFilePath(dir.path(), 9)));
    EXPECT_EQ(test::readFile(indexFilePath(dir.path(), 9)), "");
    ASSERT_TRUE(std::filesystem::exists(bodyFilePath(dir.path(), 10)));
    EXPECT_EQ(test::readFile(bodyFilePath(dir.path(), 10)), "");
    EXPECT_EQ(test::readFile(indexFilePath(dir.path(), 10)), "");
}

}  // namespace
}  // namespace lv
