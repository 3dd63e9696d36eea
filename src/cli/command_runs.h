// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The handlers of lorivane-cli's command table: each opens the data directory as the
// command needs it (a reader shares it and creates nothing, a writer takes its lock) and
// runs the command's function over the same code as the window program.

#include "cli/command_table.h"

namespace lv {

int runInfo(CliRun& run);
int runBoards(CliRun& run);
int runList(CliRun& run);
int runShow(CliRun& run);
int runSearch(CliRun& run);
int runImport(CliRun& run);
int runCheck(CliRun& run);
int runCompose(CliRun& run);
int runOutgoing(CliRun& run);
int runCall(CliRun& run);
int runBox(CliRun& run);
int runSettings(CliRun& run);
int runDemo(CliRun& run);
int runMaps(CliRun& run);
int runPgp(CliRun& run);
// archive, extract, newboard, editboard, delete, crunch, deleteboard
int runBoardCommand(CliRun& run);
int runExport(CliRun& run);
int runHelp(CliRun& run);

}  // namespace lv
