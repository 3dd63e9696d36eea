// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli's help and its manual pages, both made from the command table, so that
// they say the same and name every command.

#include <cstdio>
#include <string>

#include "cli/command_table.h"

namespace lv {

// `--help` and `help`: the synopsis, the general options, every command with its
// synopsis and what it does, the exit statuses. German, the program's language.
void printCliHelp(std::FILE* out);

// `help COMMAND` and `COMMAND --help`: its synopsis, what it does, its options, what it
// prints and its exit statuses.
void printCommandHelp(std::FILE* out, const CliCommand& command);

// "name OPERANDS [--option VALUE]..." with the German or English placeholders.
std::string cliSynopsis(const CliCommand& command, bool english);

// The manual page lorivane-cli(1) in German or English (roff, man macros).
void writeCliManPage(std::FILE* out, bool english);

}  // namespace lv
