// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's controls and the window placement kept for the next start.

#include "app/app.h"
#include "view/main_layout.h"

namespace lv {

// Places every control for the current window size.
void layoutMainWindow(App& app);

// Gives the list (and the message area) the display font.
void applyDisplayFont(App& app);

// Keeps the stored window placement in step with a resize or a move (not while the
// program is still starting).
void windowResized(App& app);
void windowMoved(App& app, int x, int y);

}  // namespace lv
