// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli's `call [BOX]`: one net call, unattended, with the status lines of the
// call on standard output.

#include <string>

#include "app/app.h"

namespace lv {

// Calls the box whose name (compared upper-cased) is `boxName`, or the active box when
// it is empty, on an App opened by openCliApp with the data directory's lock held.
// Saves the board list and the settings afterwards. Returns 0 when the call ended
// without an error, 1 when it failed or could not start, 2 when no box has that name.
int cliCall(App& app, const std::string& boxName);

}  // namespace lv
