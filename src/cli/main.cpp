// SPDX-License-Identifier: GPL-3.0-or-later
// lorivane-cli: the store and the net call without a window, for scripts and cron.

#include <fcntl.h>

#include <cstdio>
#include <string>

#include "cli/cli_voice.h"
#include "cli/command_line.h"
#include "cli/command_table.h"
#include "cli/help_text.h"
#include "platform/console/console_ui.h"
#include "platform/process.h"
#include "system/services.h"

// Parses the command line, answers manual page, version and help requests directly, and otherwise
// looks up the command, builds the App and lets the command's handler give the exit status. The
// requests that need no store are settled before an App exists.
int main(int argc, char** argv) {
    lv::CliCommandLine line;
    if (const int status = lv::parseCliCommandLine(argc, argv, line); status != lv::CLI_OK)
        return status;
    if (!line.manPage.empty()) {
        lv::writeCliManPage(stdout, line.manPage == "en");
        return lv::CLI_OK;
    }
    if (line.version) {
        std::puts("lorivane-cli " LORIVANE_VERSION_TEXT);
        return lv::CLI_OK;
    }
    if (line.command.empty()) {
        // Help that was asked for is a result; without a command the same text is a complaint,
        // with the status to match.
        lv::printCliHelp(line.help ? stdout : stderr);
        return line.help ? lv::CLI_OK : lv::CLI_USAGE;
    }
    const lv::CliCommand* command = lv::findCliCommand(line.command);
    if (command == nullptr)
        return lv::cliComplain(
            stderr,
            "unbekannter Befehl " + line.command + " (lorivane-cli --help zeigt die Befehle)",
            lv::CLI_USAGE);
    // Set before the command's words are parsed, so that complaints about them can name the
    // command.
    lv::setCliCommandName(command->name);
    if (line.help) {
        lv::printCommandHelp(stdout, *command);
        return lv::CLI_OK;
    }
    lv::addHelperProgramsToPath();
    // What packers and gpg say is theirs, in English: the commands say in their own words
    // what came of it.
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    lv::setDefaultProgramOutput(quiet);
    // `ui` and `clock` are declared before `app`, which is built on them, so they are destroyed
    // after it.
    lv::ConsoleUi ui;
    ui.setNoticePrefix("lorivane-cli: " + std::string(command->name) + ": ");
    lv::SteadyClock clock;
    lv::App app(ui, clock);
    lv::CliRun run(app, line.options);
    run.command = command->name;
    run.console = &ui;
    if (const int status = lv::parseCliCommandWords(*command, line.words, run);
        status != lv::CLI_OK)
        return status;
    return command->run(run);
}
