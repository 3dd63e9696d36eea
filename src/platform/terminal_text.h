// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text for a terminal. What a message's sender wrote (sender, subject, body) reaches the
// terminal of whoever reads it; control characters in it could move the cursor, set
// the window title or hide text, so they never reach the terminal as such.

#include <cstdio>
#include <string>
#include <string_view>

namespace lv {

// `text` with every control character made a blank: the C0 controls except TAB, LF and
// a CR directly before an LF (a lone CR would let a line overwrite itself), DEL, and the
// C1 controls U+0080..U+009F (as UTF-8, and as single bytes that are no UTF-8, which
// eight-bit terminals take as controls). Everything else is kept byte for byte.
std::string terminalText(std::string_view text);

// Writes terminalText(text) to `out`.
void printTerminalText(std::FILE* out, std::string_view text);

}  // namespace lv
