// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Character set conversions. Messages keep their bytes as received (CP437, or
// ISO-8859-1 when flagged); everything shown or edited locally is UTF-8.

#include <string>
#include <string_view>

namespace lv {

bool isValidUtf8(std::string_view bytes);

std::string oemToUtf8(std::string_view cp437);
std::string latin1ToUtf8(std::string_view latin1);
std::string cp1252ToUtf8(std::string_view cp1252);
// Characters without a place in the target set become '?'.
std::string utf8ToOem(std::string_view utf8);
std::string utf8ToLatin1(std::string_view utf8);

// A file the user edits, or one written by an earlier installation: valid UTF-8 is
// taken as it is, anything else is read as CP1252.
std::string localTextToUtf8(std::string_view bytes);

// The comparison rule of the system: a-z and 0xE0..0xFE lose bit 0x20, on raw bytes.
char upperCaseChar(char c);
std::string upperCase(std::string_view bytes);
// The same rule on UTF-8 text: a-z and U+00E0..U+00FE lose 0x20 in their code point.
std::string upperCaseUtf8(std::string_view utf8);
// The opposite: A-Z and U+00C0..U+00DE gain 0x20.
std::string lowerCaseUtf8(std::string_view utf8);

}  // namespace lv
