// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane.env, the placement of the main window, and lorivane.lpo, the active slot.

#include <string>

namespace lv {

inline constexpr const char* WINDOW_STATE_FILE = "lorivane.env";
inline constexpr const char* ACTIVE_BOX_FILE = "lorivane.lpo";

struct WindowState {
    int windowX = 0;
    int windowY = 20;
    int windowWidth = 640;
    int windowHeight = 400;
    bool windowMaximized = false;

    bool operator==(const WindowState&) const = default;
};

// Reads lorivane.env; values the file does not hold (missing file, short or damaged
// file) keep their current ones.
void loadWindowState(WindowState& window, const std::string& dataPath);

// The slot number of lorivane.lpo; 0 when the file is missing or holds no slot 0..9.
int readActiveBox(const std::string& dataPath);

}  // namespace lv
