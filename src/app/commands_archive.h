// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Archiving messages into archive boards, and sending a message of one's own again.

#include "app/app.h"

namespace lv {

// "Archivieren" (key V, button "->Archi&v", pop-up item): the message being read, or the
// selected rows of the list, copied into the archive board the user chooses.
void archiveCommand(App& app);

// The archive board to copy into: board 1 without asking when there is no other archive
// board; otherwise the chooser "Archiv wählen (Klick oder Return)". -1 when the user
// chose nothing.
int chooseArchiveBoard(App& app);

// Copies the current message into board `target`, with a new message id when `newId` is
// not empty. A list showing the target is written back first and loaded again after, so
// the copy is in it. False when the copy could not be written.
bool copyCurrentMessage(App& app, int target, std::string_view newId = {});

// CTRL+N "Nachricht nochmal schicken": a message the user sent, copied into the outgoing
// board again.
void resendCommand(App& app);

// Copies the current message into the outgoing board; with `newId` its message id begins
// with the digits of midCounter, which then grows by one.
bool resendCurrentMessage(App& app, bool newId);

}  // namespace lv
