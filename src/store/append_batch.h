// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Filing many messages at once (the sort): index records encoded straight from views of
// the header values, and each board's appends written with a few large writes by a few
// threads side by side.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/messages.h"

namespace lv {

// The texts of one index record, viewed where they already are (what IndexRecord holds
// as strings, in slot order).
struct IndexRecordTexts {
    const std::vector<std::string>& recipients;
    std::array<std::string_view, 9> plain;                  // slots 1..9: sender .. route
    std::array<std::string_view, EXTRA_FIELD_COUNT> extra;  // extra[k - 1] = ExtraField k
};

struct IndexRecordNumbers {
    std::uint32_t bodyOffset = 0;
    std::uint32_t bodyLength = 0;
    PackedTimestamp arrival = 0;
    MessageFlags flags = 0;
    std::uint32_t commentLength = 0;
};

// appendIndexRecord for texts held elsewhere: the same bytes, the same shortening.
std::size_t appendIndexRecord(std::string& out, const IndexRecordNumbers& numbers,
                              const IndexRecordTexts& texts);

// One message for appendFilingsToBoards. Its index record comes from the RecordEncoder
// when it is written; `source` tells the encoder which message it is.
struct PreparedFiling {
    std::size_t source = 0;
    std::string_view body;
    MessageFlags flags = 0;
    PackedTimestamp arrival = 0;
    ArrivalUpdate update = ArrivalUpdate::SetLastArrival;
};

// Appends the index record of a filing to `out` (appendIndexRecord) and returns its
// length; its body offset, body length and flags are set afterwards. Called from the
// filing threads, several at once, so it must not change shared state.
class RecordEncoder {
  public:
    virtual std::size_t appendRecord(std::string& out, const PreparedFiling& filing) const = 0;

  protected:
    ~RecordEncoder() = default;
};

// One board's filings for appendFilingsToBoards, in the order they are appended. The
// board is named by its id only: the filing leaves the board table alone, so it can run
// beside code that grows the table; applyFilings carries the outcome over afterwards.
struct BoardFilings {
    std::uint32_t boardId = 0;
    std::span<const PreparedFiling> filings;
    // Set by appendFilingsToBoards: how many were written, and the arrival of the last
    // written one that sets the board's last arrival (when any did).
    std::size_t written = 0;
    bool arrivalSet = false;
    PackedTimestamp lastArrival = 0;
};

// Appends each run's filings to its board as appendMessage would one by one, the records
// encoded by `encoder` in the writing threads: each chunk's bodies are written (one
// writev) before the index entries that point at them, so a kill at any moment leaves
// every written index entry with its body. Boards are written side by side by a few
// threads, each board by one, while the next boards' files are being opened. Each board
// appears in at most one run. False after any failure, which also fails the session;
// `written` then tells how far each run got (runs after a window with a failure are not
// written, though the files of the next window may have been opened).
bool appendFilingsToBoards(AppendSession& session, std::span<BoardFilings> runs,
                           const RecordEncoder& encoder);

// What a run's filing changes in its board: its counts are stale once anything was
// written, and its last arrival is the run's when one was set.
void applyFilings(const BoardFilings& run, Board& board);

// Creates the board's body and index files when they are missing (empty, as a board
// without messages has them). Filing later only opens them, which costs far less than
// creating them; so a sort can have them created aside while it is still routing. Errors
// are left for the filing to find.
void createBoardFiles(const std::string& messageDir, std::uint32_t boardId);

}  // namespace lv
