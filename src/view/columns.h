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

}  // namespace lv
