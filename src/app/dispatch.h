// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Maps each main-window event to its command.

#include "app/app.h"
#include "platform/events.h"

namespace lv {

// While a long operation runs (app/long_operation.h) only repaints, the window's size
// and place and the close box are taken. After a command, a message shown at level 2 is
// found again by identity when the command reloaded its list (view/browser.h).
void dispatch(App& app, const Event& event);

// Whether the menu command with this id can be chosen now (greyed otherwise).
bool commandAvailable(const App& app, int menuId);

// The program information shown in the About window and the splash screen.
std::string aboutInfo(const App& app);

}  // namespace lv
