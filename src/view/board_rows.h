// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of the board list: one level of the board name hierarchy, or the whole tree.

#include <string>
#include <string_view>
#include <vector>

#include "store/boards.h"
#include "view/columns.h"

namespace lv {

struct BoardRows {
    std::vector<std::string> rows;      // UTF-8 row texts
    std::vector<int> rowBoard;          // board index, -1 for a group row
    std::vector<std::string> rowGroup;  // group rows: their component, else empty
};

// Boards 0..2 and every board whose name begins with '>' stand only at the top.
bool isSpecialBoard(int index, std::string_view name);

// The component of `name` below `boardPath` ("/Z-NETZ/" for /Z-NETZ/ALT/TEST below "/",
// "/TEST" below /Z-NETZ/ALT/); empty when the name lies outside boardPath.
std::string_view boardComponent(std::string_view name, std::string_view boardPath);

// One less than the reference date, so that a board no longer shows its new mark.
// With a reference date of 0 nothing is older, and the value stays 0.
PackedTimestamp beforeReference(PackedTimestamp referenceDate);

// Level 0, one level at a time. When only `rowChars` characters of a row can be seen,
// the name column gives way so that the counts stay in sight.
BoardRows boardLevelRows(const BoardTable& table, std::string_view boardPath,
                         PackedTimestamp referenceDate, int rowChars = ANY_ROW_WIDTH);

// Level 0, the whole tree; `rowChars` as above.
BoardRows boardTreeRows(const BoardTable& table, PackedTimestamp referenceDate,
                        int rowChars = ANY_ROW_WIDTH);

}  // namespace lv
