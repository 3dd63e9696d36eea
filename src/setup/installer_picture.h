// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture of setup's main window: a gradient from black at the top to bright blue at
// the bottom, and a yellow headline.

#include <cstdint>

namespace lv {

inline constexpr const char* INSTALLER_TITLE = "Lorivane: Installation";
inline constexpr const char* INSTALLER_HEADLINE = "Lorivane - jetzt mit direktem Capi20 Support";
inline constexpr int INSTALLER_HEADLINE_X = 8;
inline constexpr int INSTALLER_HEADLINE_Y = 10;
inline constexpr int INSTALLER_HEADLINE_HEIGHT = 30;
inline constexpr std::uint32_t INSTALLER_HEADLINE_COLOUR = 0x0000FFFF;  // yellow, 0x00BBGGRR
inline constexpr int GRADIENT_STEPS = 250;

// The height of one band: window height / GRADIENT_STEPS, rounded, at least 1.
int gradientBand(int windowHeight);

// The colour (COLORREF) of pixel row y: band k is pure blue of intensity k, at most 255.
std::uint32_t gradientColour(int y, int windowHeight);

}  // namespace lv
