// SPDX-License-Identifier: GPL-3.0-or-later
// Body lines come from messages: wrapping, quote levels and the asterisk segments must
// hold for any bytes. The first byte picks the wrap width.

#include <cstddef>
#include <cstdint>
#include <string>

#include "view/columns.h"
#include "view/message_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int width = 1 + data[0] % 120;
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    lv::ViewColours colours;
    for (bool iso1 : {false, true}) {
        const auto pieces = lv::wrapBodyLine(line, width, iso1);
        if (pieces.empty() || pieces.size() > static_cast<std::size_t>(lv::MAX_WRAP_PIECES)) {
            __builtin_trap();
        }
        for (const std::string& piece : pieces) {
            if (piece.empty() || piece[0] != ' ') {
                __builtin_trap();
            }
            lv::quoteLevel(piece);
            for (bool marked : {false, true}) {
                lv::AreaLine l = lv::lineSegments(piece, marked, colours);
                if (l.segments.empty()) {
                    __builtin_trap();
                }
            }
            lv::fitText(piece, width);
            lv::padLeft(piece, width);
        }
    }
    return 0;
}
