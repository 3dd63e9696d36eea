// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Column helpers for list and print lines. Widths count characters of UTF-8 text, not
// bytes.

#include <string>
#include <string_view>

namespace lv {

// The number of characters of a UTF-8 text.
std::size_t characterCount(std::string_view utf8);

// `text` cut to `width` characters, or padded with blanks to `width`.
std::string fitText(std::string_view text, int width);

// width - length blanks (none when negative) before `text`.
std::string padLeft(std::string_view text, int width);

// A row wider than any window: its columns keep their full widths.
inline constexpr int ANY_ROW_WIDTH = 1 << 16;
// The fewest characters a narrowed column keeps.
inline constexpr int NARROWEST_COLUMN = 10;

// The width of a row's one column that gives way: `preferred`, or less when only
// `rowChars` characters of the row can be seen and the other columns take `others`.
int flexibleColumn(int rowChars, int others, int preferred);

}  // namespace lv
