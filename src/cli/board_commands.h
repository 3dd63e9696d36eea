// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli's commands that change boards and messages: archive, extract, newboard,
// editboard, delete, crunch, deleteboard. They run over the window program's operations
// on an App opened with the data directory's lock. A refusal (a missing board or
// message, a name or hold time the board dialog refuses, archiving out of the main
// archive or into a board that is no archive board) changes nothing, is named on `err`
// and gives CLI_USAGE; a failed write gives CLI_FAILED (cli_voice.h).

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

namespace lv {

// Whether `command` is one of these commands.
bool isBoardCommand(std::string_view command);

// Runs `command` with its arguments (the words after it).
int cliBoardCommand(App& app, std::string_view command, const std::vector<std::string>& args,
                    std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace lv
