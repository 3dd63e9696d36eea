// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json_output.h"

#include <string>

namespace lv {

// Dumps with an indent of 2, leaves non-ASCII characters unescaped, and writes the text by its
// length.
void printCliJson(std::FILE* out, const nlohmann::json& document) {
    const std::string text =
        document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace lv
