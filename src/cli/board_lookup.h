#pragma once
// BOARD and N as the lorivane-cli commands take them.

#include <cstdio>
#include <string_view>

#include "store/boards.h"

namespace lv {

// A whole decimal number and nothing else.
bool parseCliNumber(std::string_view text, int& value);

// BOARD as an index or an exact name (as typed, or typed in UTF-8 for a CP437 name); -1
// with "Brett ... nicht gefunden" on `err` when no board matches.
int findCliBoard(std::FILE* err, const BoardTable& boards, std::string_view board);

}  // namespace lv
