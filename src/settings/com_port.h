// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The values of the `comPort` setting that name a line the call can open.

#include <string_view>

namespace lv {

// "COM1".."COM9" (the serial ports), "TCP" (the built-in TCP modem), "TELNET", or an
// absolute path that names a character device (a serial adapter, a pty; a link to one
// counts). Anything else would give a call whose line never opens, or open a file that
// is no line at all.
bool namesComPort(std::string_view value);

inline constexpr std::string_view COM_PORT_CHOICES =
    "TCP, TELNET, COM1..COM9 oder den Pfad eines Geräts (/dev/...)";

}  // namespace lv
