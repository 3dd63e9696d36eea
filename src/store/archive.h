// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Archive boards, and copying a message of a loaded list into another board (archiving,
// resending).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/boards.h"
#include "store/messages.h"

namespace lv {

// A board of index 3 or above whose name begins with ">>" and holds no '<' (a name
// with '<' is a mailing-list board).
bool isArchiveBoard(const BoardTable& table, int index);

// The archive boards in board-table order.
std::vector<int> archiveBoards(const BoardTable& table);

// The message id with its leading characters replaced by the decimal digits of
// `counter`, as many as the counter has (at most the id's length); the id keeps its
// length.
std::string renumberedMessageId(std::string_view id, std::uint32_t counter);

// Copies record n of the loaded `list` into `target` (files in list.messageDir): the
// index record unchanged but for arrival := now (and the message id, when `newId` is not
// empty), and the body appended at the end of the target's body file. A body file that is
// missing or shorter than the record says gives a copy with the bytes that were there
// (none when the offset lies beyond its end); the record is copied all the same. The
// body is written before the index entry, so an interruption leaves both boards
// loadable. The target's lastArrival := now and its counts go stale. False when n names
// no record or the append failed (nothing of the copy is then in the target's index).
// When target is the list's own board, the caller reloads the list afterwards.
bool copyMessageToBoard(const MessageList& list, int n, Board& target, PackedTimestamp now,
                        std::string_view newId = {});

}  // namespace lv
