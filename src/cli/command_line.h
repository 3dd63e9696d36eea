// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli's command line taken apart: the general options wherever they stand, the
// command, and its operands and options checked against its entry in the command table.

#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/command_table.h"

namespace lv {

struct CliCommandLine {
    CliOptions options;
    std::string command;             // empty when none was given
    std::vector<std::string> words;  // after the command, without the general options
    bool help = false;
    bool version = false;
    std::string manPage;  // "de" or "en": write that manual page (used by the build)
};

// The general options (--data, --box, --help, --version; values also as --data=DIR)
// before and after the command, up to a "--"; the first other word is the command.
// CLI_OK, or CLI_USAGE with the fault complained on stderr.
int parseCliCommandLine(int argc, const char* const* argv, CliCommandLine& line);

// `words` of `command` into run.operands, run.args and run.json: options anywhere,
// "--name VALUE" or "--name=VALUE", "--" ending them; unknown options, missing values
// and a number of operands outside the command's range refused. CLI_OK, or CLI_USAGE
// with the fault complained on stderr.
int parseCliCommandWords(const CliCommand& command, const std::vector<std::string>& words,
                         CliRun& run);

}  // namespace lv
