// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading sequence, deletion, crunching and the flag commands on the message list of
// the current board and the selection of the list.

#include "app/app.h"

namespace lv {

// "&Lesen": at level 2 or during a walk "next"; at level 1 the reading sequence over
// the selection (or the walk through new messages); at level 0 a notice.
void readCommand(App& app);
void readingSequence(App& app);
void walkThroughNewMessages(App& app);

void deleteCommand(App& app);
// The deletions marked during a reading walk, removed from the walk's board in one
// compaction (the walk's end, and a box switch before it leaves the board's box).
void removeWalkDeletions(App& app);
void crunchAllBoards(App& app);
void holdRelease(App& app);
void markAllOld(App& app);
void resubmission(App& app);
void markNewMessages(App& app);
void selectAllRows(App& app, bool select);
void sortMessageList(App& app);

// What a command that acts on selected rows says when none is selected (the caret row
// alone is no selection).
inline constexpr const char* NO_ROWS_SELECTED = "Keine Zeilen aktiviert";

// The selected rows of the list, in row order.
std::vector<int> selectedRows(App& app);
// The board list rows that are selected, each as the board or group it shows.
std::vector<BoardListRow> selectedBoardRows(App& app);
// The record numbers the selected rows of a message list show, in row order.
std::vector<int> selectedRecords(App& app);

}  // namespace lv
