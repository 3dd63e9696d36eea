// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How lorivane-cli answers a script: one rule of exit statuses for every command, and
// one form for what it says on stderr, so that a script can tell its own mistakes from
// failures of the operation.

#include <cstdio>
#include <string_view>

namespace lv {

inline constexpr int CLI_OK = 0;
// The operation failed: a call, a file that could not be read or written, a bad
// signature, a data directory another program holds.
inline constexpr int CLI_FAILED = 1;
// The command line is wrong: an unknown command or option, a missing or extra argument,
// a number that is not one, a board or message that does not exist, a value the command
// refuses. Nothing was changed.
inline constexpr int CLI_USAGE = 2;
// `pgp check` only: the signature could not be checked (no key, no PGP directory, an
// unsigned message).
inline constexpr int CLI_CANNOT_CHECK = 3;

// The command now running, named in every complaint; empty before one is known.
void setCliCommandName(std::string_view name);

// "lorivane-cli: <command>: <text>" (without a command "lorivane-cli: <text>") on `err`;
// returns `status`, so that a refusal reads `return cliComplain(err, "...", CLI_USAGE);`.
int cliComplain(std::FILE* err, std::string_view text, int status);

}  // namespace lv
