#pragma once
// The main window's controls and the window placement kept for the next start.

#include "app/app.h"

namespace lv {

// Places every control for the current window size.
void layoutMainWindow(App& app);

// Keeps the stored window placement in step with a resize or a move (not while the
// program is still starting).
void windowResized(App& app);
void windowMoved(App& app, int x, int y);

}  // namespace lv
