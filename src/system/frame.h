// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small frame services used everywhere: the notice box and the protocol file.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace lv {

// A notice in the box "Meldung" with an OK button and no icon.
void showMessage(Ui& ui, std::string_view text);

// Appends "DD.MM.YYYY HH:MM:SS <text>" CR LF to dataPath + "lvlog.txt", opening and
// closing the file for every line so that nothing is lost when the program dies. A line
// is cut at PROTOCOL_LINE_LIMIT bytes (its line end not counted), never inside a UTF-8
// character: texts from received messages may be of any length.
void logProtocol(const std::string& dataPath, std::string_view text);

inline constexpr std::size_t PROTOCOL_LINE_LIMIT = 1000;

// The name of the protocol file in the data directory.
inline constexpr const char* PROTOCOL_FILE = "lvlog.txt";

}  // namespace lv
