// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli settings: every scalar field of the global settings and of the active
// box's point data, listed and set by its name, for scripts and cron.

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"

namespace lv {

// `settings` prints one `NAME<TAB>VALUE` line per field (settings_fields.h), the value as
// the settings file stores it and a password as "gesetzt" or "leer"; `settings NAME`
// prints that one line. `settings NAME VALUE` sets the field and saves both files;
// `settings NAME --stdin` takes the value from the first line of `in` (an empty line =
// empty; the only way to set a password). Exit 0, 1 when saving failed, 2 for an
// unknown name or a value of the wrong kind (nothing written). With `json` the fields
// printed form one object, each name with its value as a text.
int cliSettings(App& app, const std::vector<std::string>& args, std::FILE* in = stdin,
                std::FILE* out = stdout, std::FILE* err = stderr, bool json = false);

}  // namespace lv
