// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli box: the call settings of the active box, shown and set from the command
// line, so that a point can be set up for a call (the test box, a script) without the
// settings dialogs.

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"

namespace lv {

// `box [--name BOX] [--domain DOMAIN] [--point POINT] [--user NAME] [--number NUMBER]
//  [--port PORT] [--janus | --janus2] [--capi | --comport] [--password-stdin]
//  [--own-number NUMBER]` on an App opened with
// openCliApp (exclusive). Without options the settings are only shown. Set values are
// saved; a box without a packer gets the zip templates and one without modem commands
// "ATZ"/"ATD" at 38400 baud, so that a fresh slot can call at once. --password-stdin
// takes the box password from the first line of `in` (never from the command line, where
// other users could read it). Prints one line per setting; the password only as
// "gesetzt" or "leer"; with `json` one object (box, domain, point, user, number, port,
// login, packer, passwordSet, capi, ownNumber). Exit 0, 1 when saving failed, 2 for bad
// arguments (a PORT that names no line, both of a pair), which change nothing.
int cliBox(App& app, const std::vector<std::string>& args, std::FILE* in = stdin,
           std::FILE* out = stdout, std::FILE* err = stderr, bool json = false);

}  // namespace lv
