// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli's commands, one entry each: what `--help`, `help COMMAND`,
// `COMMAND --help` and the manual pages say about it, in German and English, the options
// and the number of operands the command line is checked against, and the function that
// runs it. A new command is one more entry pointing to its handler.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "cli/cli_app.h"

namespace lv {

class ConsoleUi;

// A text in the program's language and in English.
struct CliText {
    const char* de;
    const char* en;
};

struct CliOption {
    const char* name;         // "--hold"
    CliText value{"", ""};    // the value's placeholder ("TAGE"); empty for a flag
    CliText text;             // what it does
    bool repeatable = false;  // may be given more than once (compose --to)
};

// A command line taken apart: operands in their order, options as given.
struct CliRun {
    CliRun(App& app, const CliOptions& options) : app(app), options(options) {}

    App& app;
    const CliOptions& options;
    std::string command;  // its name
    std::vector<std::string> operands;
    // The operands, then every option other than --json as "--name" and its value: the
    // form the command functions read.
    std::vector<std::string> args;
    bool json = false;
    ConsoleUi* console = nullptr;  // the App's Ui

    bool has(std::string_view option) const;
};

struct CliCommand {
    const char* name;
    CliText operands;  // the synopsis after the name and before the options ("BRETT N")
    int minOperands = 0;
    int maxOperands = 0;  // -1: any number
    std::vector<CliOption> options;
    CliText text;    // what it does (one paragraph)
    CliText output;  // what it prints: the columns of each line, the JSON fields; may be empty
    CliText status;  // exit statuses beyond the common rule; may be empty
    int (*run)(CliRun& run) = nullptr;
};

// Every command, in the order of the help.
const std::vector<CliCommand>& cliCommands();

// The command called `name`, or nullptr.
const CliCommand* findCliCommand(std::string_view name);

// The options every command takes, before or after the command (--data, --box, --help).
const std::vector<CliOption>& cliGlobalOptions();

}  // namespace lv
