// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One text line of any length from a byte buffer.

#include <cstddef>
#include <string>
#include <string_view>

namespace lv {

// Reads the line starting at pos into line and moves pos past its end. The line end is
// CR LF or a bare LF and is not part of the line; a last line without a line end counts
// too. False (line empty, pos unchanged) when pos is at the end of the bytes.
bool readLine(std::string_view bytes, std::size_t& pos, std::string& line);

}  // namespace lv
