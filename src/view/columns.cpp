// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/columns.h"

#include <algorithm>

namespace lv {

namespace {
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

std::size_t characterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8) {
        n += isContinuation(c) ? 0 : 1;
    }
    return n;
}

std::string fitText(std::string_view text, int width) {
    if (width <= 0) {
        return {};
    }
    std::size_t chars = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        // Stopping only at a byte that starts a character takes the whole last character along:
        // "äb" cut to width 1 keeps both bytes of "ä".
        if (!isContinuation(text[end])) {
            if (chars == static_cast<std::size_t>(width)) {
                break;
            }
            ++chars;
        }
        ++end;
    }
    std::string out(text.substr(0, end));
    // Cannot wrap below zero, as the loop never counts past `width`.
    out.append(static_cast<std::size_t>(width) - chars, ' ');
    return out;
}

int flexibleColumn(int rowChars, int others, int preferred) {
    // With 33 characters in the other columns and 40 preferred, 60 visible give 27 and 35 give the
    // floor of 10. std::min keeps the lower bound from exceeding the upper, which std::clamp
    // requires.
    return std::clamp(rowChars - others, std::min(NARROWEST_COLUMN, preferred), preferred);
}

std::string padLeft(std::string_view text, int width) {
    long pad = static_cast<long>(width) - static_cast<long>(characterCount(text));
    std::string out(pad > 0 ? static_cast<std::size_t>(pad) : 0, ' ');
    out.append(text);
    return out;
}

}  // namespace lv
