// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli search: the messages of all boards (or one) whose subject and sender match
// the window's search patterns and whose body holds a text.

#include <string>
#include <vector>

#include "cli/store_commands.h"

namespace lv {

// `search [--subject PATTERN] [--sender PATTERN] [--body TEXT] [--board BOARD]`: one line
// per hit, in board order and then in file order,
//   boardId TAB board name TAB number TAB sender TAB subject
// PATTERN as in the window's search ("*" when not given); TEXT found in the body without
// regard to case. CLI_OK whether or not there was a hit, CLI_USAGE for a bad argument or
// an unknown board, CLI_FAILED when the store could not be read.
int cliSearch(StoreCliContext& ctx, const std::vector<std::string>& args);

}  // namespace lv
