// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pictures of the seven toolbar buttons, drawn by us: net call, server choice, sort
// buffer, one level back, cut to clipboard, write a message, tree/header view.

#include <QPixmap>

namespace lv {

inline constexpr int kToolbarPictureCount = 7;

// Picture `index` (0..6) as a square pixmap of `size` pixels on a transparent ground;
// an index out of range gives an empty pixmap.
QPixmap toolbarPicture(int index, int size = 16);

}  // namespace lv
