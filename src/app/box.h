// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Making a server box slot the active one.

#include "app/app.h"

namespace lv {

// Step of start-up and of every box switch: per-box names, their directories, the
// box's settings, the browser at the top, the title.
void activateBox(App& app, int box);
// activateBox for a reader that changes nothing: the box's directories are not created.
void selectBox(App& app, int box);

// Loads the active box's board list and marks every board's counts stale.
void loadBoards(App& app);

// "Lorivane V<version> für Janus&Janus2 - Server: <box> User: <user>".
std::string windowTitle(const App& app);
void updateTitle(App& app);

}  // namespace lv
