// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli maps: the list service's commands without a window.

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"

namespace lv {

// `maps list|help|clearpm|holdon|holdoff`: the command's message to the service.
// `maps order NAME... [--create]`, `maps cancel NAME...`: ADD / DEL with these board names
// (as the chooser writes them to result.lst); `--create` answers "Sollen die Bretter
// direkt angelegt werden?" with Ja. The messages wait in the outgoing board. Returns the
// exit status (2 for wrong arguments, an empty NAME among them, sending nothing); a
// queued command is said so on `out`.
int cliMaps(App& app, const std::vector<std::string>& args, std::FILE* out = stdout,
            std::FILE* err = stderr);

}  // namespace lv
