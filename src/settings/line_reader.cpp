// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/line_reader.h"

namespace lv {

bool readLine(std::string_view bytes, std::size_t& pos, std::string& line) {
    line.clear();
    if (pos >= bytes.size()) {
        return false;
    }
    std::size_t end = bytes.find('\n', pos);
    std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) {
        end = bytes.size();
    }
    // A file cut between CR and LF still loses its CR.
    if (end > pos && bytes[end - 1] == '\r') {
        --end;
    }
    line.assign(bytes.substr(pos, end - pos));
    pos = next;
    return true;
}

}  // namespace lv
