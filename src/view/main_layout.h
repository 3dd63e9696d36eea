// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the main window's controls stand for a given window size.

#include <vector>

#include "platform/ui.h"

namespace lv {

// The display font's cell height in pixels (list rows, the location field, the message
// view's lines).
inline constexpr int DISPLAY_FONT_HEIGHT = 19;

// Picture buttons of the toolbar, in the order of their pictures.
inline constexpr int TOOLBAR_BUTTON_COUNT = 7;

// W, H: the window's outer width and height; K: caption plus menu height; fontHeight:
// the display font's height; treeView picks the view button's text.
std::vector<MainControl> mainWindowControls(int W, int H, int K, int fontHeight, bool treeView);

// The view button's text for the current board view mode.
const char* viewButtonText(bool treeView);

}  // namespace lv
