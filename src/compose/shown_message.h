// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message being read, as the commands that work on it find it.

#include "app/app.h"

namespace lv {

// A message is open for reading (level 2) and its record is in the loaded list.
bool readingMessage(const App& app);

// The board of the current position; null when currentBoard names none.
const Board* shownBoard(const App& app);

}  // namespace lv
