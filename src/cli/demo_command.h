// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli demo: sample boards to browse, and box 0 set up to call a test box, so
// that F2 works on the demo store while lorivane-testbox runs.

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"

namespace lv {

// `demo [--port N]` on an App opened with openCliApp (exclusive): in a data directory
// that claimDemoStore takes, sorts the demo buffer into the active box, then sets up box
// 0 to call a test box on 127.0.0.1:N (default TESTBOX_DEFAULT_PORT) and saves it. Exit
// 0, 1 when sorting or saving failed, 2 for bad arguments or another store (unchanged).
int cliDemo(App& app, const std::vector<std::string>& args, std::FILE* out = stdout,
            std::FILE* err = stderr);

}  // namespace lv
