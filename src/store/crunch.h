#pragma once
// Hold-time expiry of one board (a crunch).

#include <string>

#include "store/boards.h"
#include "store/messages.h"

namespace lv {

class Ui;

// Loads the board's list into `list`, marks the records whose hold time expired at `now`
// and that are not held, and removes them in one compaction. A hold time of 0 removes
// nothing. Returns the number of records marked (0 when the compaction failed).
int crunchBoard(Ui& ui, MessageList& list, const std::string& messageDir, Board& board,
                PackedTimestamp now);

}  // namespace lv
