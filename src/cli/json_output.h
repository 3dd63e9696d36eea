// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli's --json output: one document, UTF-8, indented.

#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lv {

// Writes `document` and a line end to `out`. A byte that is not UTF-8 (a name stored in
// neither code page) becomes U+FFFD instead of breaking the document.
void printCliJson(std::FILE* out, const nlohmann::json& document);

}  // namespace lv
