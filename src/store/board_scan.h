// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Walks over a board's files straight from the disk, without loading its list: for the
// searches over all boards. Files are read in large blocks, so memory stays bounded by
// the block (and the longest body) whatever the board holds.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/messages.h"

namespace lv {

// The entry's number in file order (its record number in the loaded list) and its
// bytes; the view lasts for the call. False stops the walk.
using IndexVisit = std::function<bool(int number, std::string_view record)>;
// The same with the entry's body (up to its length, less when the body file is shorter).
using BodyVisit = std::function<bool(int number, std::string_view record, std::string_view body)>;

// The flag word of record bytes (0 when the record is too short).
MessageFlags recordFlagsOf(std::string_view record);

// Reads boards' files for a search or a crunch; its blocks are kept from one board to
// the next.
class BoardScanner {
  public:
    // Calls `visit` for every whole index entry in file order and returns how the walk
    // ended, as loadMessageList would (without showing a box); a missing index is Loaded
    // and empty. Index and body file are the pair of one moment (the store lock is held
    // shared while they are opened); entries filed later are not seen.
    MessageListLoad index(const std::string& messageDir, std::uint32_t boardId,
                          const IndexVisit& visit);

    // Walks the index as index() and calls `visit` with the body of every entry that
    // `want` takes; bodies are read from the body file in large blocks, in the order of
    // the entries, and are never read for an entry `want` declines.
    MessageListLoad bodies(const std::string& messageDir, std::uint32_t boardId,
                           const IndexVisit& want, const BodyVisit& visit);

  private:
    std::string indexBlock_;
    std::string bodyBlock_;
};

}  // namespace lv
