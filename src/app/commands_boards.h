// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Boards made and edited by hand: "&neues Brett / Archiv / Mailingliste", "Brettedit" and
// the hold time of a whole group of boards.

#include <string_view>

#include "app/app.h"

namespace lv {

enum class BoardEditMode {
    Normal,  // one board
    New,     // a board just appended; the help box comes first
    Group,   // one hold time for every board below a group row
};

struct BoardEditResult {
    bool accepted = false;
    int holdDays = 0;  // Group: the hold time entered
};

// The board edit dialog. Normal and New: on "OK" the name (upper-cased; never for the
// special boards), comment, last arrival and hold time are stored and the board list is
// saved. An empty or taken name, one that names no board, a date not of the form
// DD.MM.YYYY HH:MM:SS (an empty field is 0) and a hold time outside 0..MAX_HOLD_DAYS are
// refused with a message and the dialog stays open. "Abbruch" or the close box changes
// nothing.
BoardEditResult editBoard(App& app, int index, BoardEditMode mode, std::string_view label = {});

// "&neues Brett / Archiv / Mailingliste" (Extras menu), at the board list only.
void newBoardCommand(App& app);

// "Brettedit" (key R, button "B&rettedit"): the current board at levels 1 and 2; at the
// board list every selected board row (index 2 and above) and group row.
void boardEditCommand(App& app);

}  // namespace lv
