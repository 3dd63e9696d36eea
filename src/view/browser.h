// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window at work: the board list (one level at a time or the whole tree), the
// threaded message list of a board, and the moves between the levels.

#include <string>

namespace lv {

struct App;

// Rebuilds the list, or shows the message, for the current viewLevel.
void refreshView(App& app);

// Recomputes message and new counts of the boards marked stale, then clears the marks.
void refreshCounts(App& app);

// Enter or a double click: opens the group or board of the caret row (level 0) or the
// message of the caret row (level 1). Nothing without a caret row.
void enterSelection(App& app);

// One level up (at the top of the board list nothing changes).
void goBack(App& app);

// Switches between the hierarchy and the whole-tree board list.
void toggleBoardView(App& app);

// After a command that may have reloaded the list (a sort, crunch, call or compaction
// renumbers it): the message shown at level 2 is found again by its identity, or, when
// it is gone, the view returns to the current board's list.
void findShownMessageAgain(App& app);

// Makes board `index` current and loads its list (saved list positions cleared).
void openBoard(App& app, int index);

// "<name> (<N> Einträge, <n> neue)" and its singular and "keine neuen" forms.
std::string messageListTitle(const std::string& boardName, int messages, int newMessages);

}  // namespace lv
