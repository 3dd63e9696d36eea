// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// BOARD and N as the lorivane-cli commands take them.

#include <cstdio>
#include <string_view>

#include "store/boards.h"

namespace lv {

// A whole decimal number and nothing else.
bool parseCliNumber(std::string_view text, int& value);

// The index of BOARD in `boards`: BOARD is the board's id (the number the store gave it,
// which no other board ever gets, shown by `boards`) or its exact name (as typed, or in
// UTF-8 for a name in the DOS code page). An index would name another board once a
// board is created or deleted, so it is never taken. -1, with "Brett ... nicht
// gefunden" complained on `err`, when no board matches.
int findCliBoard(std::FILE* err, const BoardTable& boards, std::string_view board);

}  // namespace lv
