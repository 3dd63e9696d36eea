// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a box slot without a point data file starts with, so that a slot set up field by
// field (in the window or from the command line) can call: the zip templates, the TCP
// modem, "ATZ" / "ATD" at 38400 baud.

#include <cstdint>

#include "settings/settings.h"

namespace lv {

inline constexpr const char* DEFAULT_COM_PORT = "TCP";
inline constexpr const char* DEFAULT_MODEM_INIT = "ATZ";
inline constexpr const char* DEFAULT_DIAL_COMMAND = "ATD";
inline constexpr std::int32_t DEFAULT_BAUD_RATE = 38400;

// Fills each of these call settings that is empty (a baud rate not above 0).
void fillCallDefaults(PointData& point);

}  // namespace lv
