// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file reads and writes for the working files of composing.

#include <string>
#include <string_view>

namespace lv {

// False when the file cannot be opened; `bytes` then stays empty.
bool readWorkFile(const std::string& path, std::string& bytes);
// Creates or replaces the file. False on any write error.
bool writeWorkFile(const std::string& path, std::string_view bytes);
// Appends, creating the file when missing. False on any write error.
bool appendWorkFile(const std::string& path, std::string_view bytes);

}  // namespace lv
