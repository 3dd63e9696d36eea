// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli pgp: the PGP operations on messages without a window.

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"

namespace lv {

// `pgp request ADDRESS`: stores the key request to ADDRESS in the outgoing board.
// `pgp decrypt BOARD N`: prints the decrypted text of message N of BOARD (as for show).
// `pgp check BOARD N`: prints the verdict on its signature; status 0 for a good one, 1 for
// a bad one, 3 when it cannot be checked (no key, no PGP directory, not signed).
// `--passphrase-stdin` anywhere: one line of standard input is the pass phrase, used
// when the gpg agent does not hold it. Returns the exit status (2 for wrong arguments).
int cliPgp(App& app, const std::vector<std::string>& args, std::FILE* in = stdin,
           std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace lv
