// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Brett exportieren…" in the board list's pop-up menu: the selected boards into a
// Maildir for mail tools.

#include "app/app.h"

namespace lv {

inline constexpr const char* EXPORT_TITLE = "Brett exportieren";

// Asks for the Maildir directory (an earlier export's directory takes only what is new
// since) and exports the boards of the selected board and group rows with a progress
// window, then says how many messages went out. Nothing selected, or the chooser
// cancelled: nothing is written.
void exportBoardsCommand(App& app);

}  // namespace lv
