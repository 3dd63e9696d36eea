// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal_text.h"

namespace lv {

namespace {

// The length of the UTF-8 sequence at `text[i]`, 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned lowest = 0;
    // C0 and C1 could only begin an overlong form and F5 upwards would pass U+10FFFF, so they
    // start no sequence, nor does a continuation byte (80..BF).
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop below, which reads up to text[i + length - 1].
    if (i + length > text.size()) {
        return 0;
    }
    // The mask leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for length 2, 3 or 4. E2 82 AC
    // gives 2, then 0x82, then 0x20AC.
    unsigned code = lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Without the `lowest` test an overlong control would pass as text: E0 80 9B decodes to 0x1B,
    // below 0x800.
    return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

std::string terminalText(std::string_view text) {
    std::string out;
    // Each step writes at most as many bytes as it reads, so this is enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A run of printable ASCII goes over at once.
        std::size_t run = i;
        while (run < text.size() && static_cast<unsigned char>(text[run]) >= 0x20 &&
               static_cast<unsigned char>(text[run]) < 0x7F) {
            ++run;
        }
        if (run > i) {
            out.append(text.substr(i, run - i));
            i = run;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            const bool kept =
                byte >= 0x20 ? byte != 0x7F
                             : byte == '\t' || byte == '\n' ||
                                   (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
            out += kept ? text[i] : ' ';
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, i);
        // Only one byte is consumed, so a control after a broken lead is still caught: E2 1B
        // becomes E2 and a blank.
        if (length == 0) {
            // A byte of another code page: only its C1 range is a control.
            out += byte <= 0x9F ? ' ' : text[i];
            ++i;
        } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += ' ';
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

// Each call is filtered alone: a CR ending one text becomes a blank even if the next begins with
// LF.
void printTerminalText(std::FILE* out, std::string_view text) {
    const std::string shown = terminalText(text);
    std::fwrite(shown.data(), 1, shown.size(), out);
}

}  // namespace lv
