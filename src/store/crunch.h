// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hold-time expiry of one board (a crunch).

#include <string>

#include "store/boards.h"
#include "store/messages.h"

namespace lv {

class Ui;

// Whether a crunch at `now` removes a record: its hold time expired and it is not held. A
// hold time of 0 keeps everything.
bool crunchRemoves(MessageFlags flags, PackedTimestamp arrival, int holdDays, PackedTimestamp now);

// Removes the records of the board whose hold time expired at `now` and that are not
// held, streaming the board's files into new ones without loading its list (`list` is
// released first; a damaged index is loaded into it, which shows its box). Returns the
// number of records removed (0 when the compaction failed).
int crunchBoard(Ui& ui, MessageList& list, const std::string& messageDir, Board& board,
                PackedTimestamp now);

}  // namespace lv
