// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/installer_picture.h"

#include <algorithm>

namespace lv {

// Turns a pixel row into a shade of blue: at height 1080 a band is 4 rows, so row 100 gives
// 0x00190000.
int gradientBand(int windowHeight) {
    return std::max(1, (windowHeight + GRADIENT_STEPS / 2) / GRADIENT_STEPS);
}

std::uint32_t gradientColour(int y, int windowHeight) {
    const int k = std::min(255, std::max(0, y) / gradientBand(windowHeight));
    return static_cast<std::uint32_t>(k) << 16;
}

}  // namespace lv
