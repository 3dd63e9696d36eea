// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli export: boards of the store into a Maildir or an mbox file, for mail tools.

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"

namespace lv {

// `export --maildir DIR | --mbox FILE [BOARD...]` (the arguments after "export"): the
// boards named (by the store's board id or exact name), all boards without one. One line
// a board on `out` as it is done ("NAME: n neu, m schon exportiert"), the total at the
// end. Status 0 done, 1 the target could not be written, 2 a bad command line or a board
// the store does not have (then nothing is written). `app` is opened for reading.
int cliExport(App& app, const std::vector<std::string>& args, std::FILE* out = stdout,
              std::FILE* err = stderr);

}  // namespace lv
