// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Search and navigation: the "Suchen" dialog and its runs over the boards, the move to
// the next board with news and to the next new message, and following a reference.

#include "view/search_match.h"

namespace lv {

struct App;

// The dialog "Suchen"; "&Suchen" takes both patterns over and runs search().
void openSearch(App& app);
// One search run (levels 0, 1, 2).
void search(App& app);
// "weiter suchen": continue in the boards after the current one with the last patterns.
void searchAgain(App& app);

void nextBoardWithNews(App& app);
void nextNewMessage(App& app);
void nextOrBoard(App& app);
// What showing the message would do to its state, without showing it.
void markReadWithoutShowing(App& app, int record);
void followReference(App& app);

// True when the board's list holds no message that is unread and strictly newer than
// the reference date.
bool noNewerUnread(const App& app);

}  // namespace lv
