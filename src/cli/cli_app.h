// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening a data directory for lorivane-cli: the same App as the window program, with a
// console Ui, so every command runs over the same code.

#include <cstdio>
#include <string>

#include "app/app.h"

namespace lv {

struct CliOptions {
    std::string dataDir;  // empty = the default data directory
    int box = -1;         // -1 = the active box stored in lorivane.lpo
};

// Makes every file created from here on private to the user (file_mask.h), resolves the
// data directory, refuses it when others may write there (data_directory.h), makes the box
// active and loads its settings and board list. Without `exclusive` (a command that only
// reads) nothing is created. With `exclusive`, takes the data directory's lock first and
// fails (with a notice on stderr) when another program works on it, then creates the
// missing default files as the window program does.
bool openCliApp(App& app, const CliOptions& options, bool exclusive);

// One line of `in` without its LF or CR LF (a secret handed over on a pipe, never on the
// command line where other users could read it). False when the input held no line.
bool readInputLine(std::FILE* in, std::string& line);

// Everything `in` holds, to its end ("-" for a text or a buffer).
std::string readAllInput(std::FILE* in);

// "-" as a file operand: standard input or output.
inline constexpr std::string_view STANDARD_STREAM = "-";

}  // namespace lv
