// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status window of a net call: window 2, where every progress text of the call is
// printed and whose close button is the user's way to stop a wait.

#include <string_view>

#include "platform/ui.h"

namespace lv {

inline constexpr const char* STATUS_WINDOW_TITLE = "Abbruch per Schließgadget oder Escape";
inline constexpr int STATUS_WINDOW_X = 20;
inline constexpr int STATUS_WINDOW_Y = 20;
inline constexpr int STATUS_WINDOW_WIDTH = 600;
inline constexpr int STATUS_WINDOW_HEIGHT = 200;

void openStatusWindow(Ui& ui);
void closeStatusWindow(Ui& ui);

// Writes UTF-8 text at the window's output position; endLine moves to the next line.
void print(Ui& ui, std::string_view text, bool endLine = true);

// True once the close button was pressed since the window was opened.
bool statusWindowClosed(Ui& ui);

}  // namespace lv
