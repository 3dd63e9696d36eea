// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The filing side of a sort: what the routing decides is collected in batches and
// written board by board; while one batch is written by a thread aside, the routing goes
// on with the next. Each board gets its messages in buffer order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "store/append_batch.h"
#include "store/boards.h"

namespace lv {

// Filings of one batch: small enough that writing one overlaps the routing of the next
// well, large enough that each board's share still goes out in few large writes. The
// bound also limits the memory a batch takes.
inline constexpr std::size_t SORT_FILING_BATCH = 1 << 15;

// One message for one board, as the routing decided it.
struct PendingFiling {
    std::size_t headerPos = 0;  // the message's first header byte in the buffer
    std::size_t bodyPos = 0;
    std::uint32_t bodyLength = 0;  // body bytes present in the buffer
    int board = 0;
    PackedTimestamp arrival = 0;
    MessageFlags flags = 0;
    ArrivalUpdate update = ArrivalUpdate::SetLastArrival;
};

// The message ids each board holds, so that a sort files a message into a board only when
// the board does not hold it yet: sorting a buffer again (after a sort was cut short, or a
// box sent it twice) files nothing twice. A board's ids are read from its index the first
// time the sort routes a message to it, then kept up to date with what the sort files.
// One open-addressing table over (board, id) pairs, the texts kept back to back: a lookup
// for every filing must cost far less than filing it.
class FiledMessageIds {
  public:
    explicit FiledMessageIds(std::string messageDir) : messageDir_(std::move(messageDir)) {}
    // True when the board does not hold `messageId` yet; it counts as held from then on.
    bool fileOnce(std::uint32_t boardId, std::string_view messageId);

  private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t boardId = 0;
        std::uint32_t offset = 0;  // in texts_
        std::uint32_t length = 0;  // 0: a free slot (an empty id is never kept)
    };
    // False when the pair is in the table already (or the id is empty).
    bool insert(std::uint32_t boardId, std::string_view messageId);
    void grow();

    std::string messageDir_;
    std::unordered_set<std::uint32_t> loadedBoards_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::string texts_;
};

class SortFiler {
  public:
    // `overlap`: batches are written beside the routing; false when something else writes
    // to the store while the sort routes (the outgoing copies of own messages), so that
    // each batch is written before the routing goes on.
    SortFiler(std::string_view buffer, AppendSession& session, bool overlap);
    ~SortFiler();
    SortFiler(const SortFiler&) = delete;
    SortFiler& operator=(const SortFiler&) = delete;

    void add(const PendingFiling& filing) { collecting_.filings.push_back(filing); }
    bool batchFull() const;
    // Hands the collected filings on to be written, after the batch before them is
    // written and carried over into `boards`. False once a write failed.
    bool flush(BoardTable& boards);
    // flush, then waits for the last batch. False once a write failed.
    bool finish(BoardTable& boards);
    // Filings written so far (carried over).
    int written() const { return written_; }
    // Waits for the batch being written and carries it over into `boards`, so that the
    // board indices of the table may change. False once a write failed.
    bool settle(BoardTable& boards) { return waitForWriting(boards); }
    // The board indices of the filings collected so far, after the table was reordered:
    // `newIndex[old]` is where the board at index `old` is now.
    void renumberBoards(const std::vector<int>& newIndex);
    // Drops the filings collected so far (they are not written).
    void dropCollected() { collecting_.filings.clear(); }

  private:
    struct Batch {
        std::vector<PendingFiling> filings;
        std::vector<std::size_t> boardStart;
        std::vector<PreparedFiling> prepared;
        std::vector<BoardFilings> runs;
        std::vector<int> runBoards;  // the board index of each run
    };
    void prepare(const BoardTable& boards, Batch& batch) const;
    void write(Batch& batch);
    bool waitForWriting(BoardTable& boards);

    std::string_view buffer_;
    AppendSession& session_;
    bool overlap_;
    Batch collecting_;
    Batch writing_;
    std::thread writer_;
    bool writingPending_ = false;  // writing_ holds a batch not yet carried over
    bool writeOk_ = true;
    bool failed_ = false;
    int written_ = 0;
};

}  // namespace lv
