// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program from start to end: start-up, the event loop, shutdown.

#include "app/app.h"
#include "app/data_directory.h"
#include "app/options.h"

namespace lv {

// Runs lorivane with the given command line on `app`'s Ui and Clock. Returns the process
// exit code.
int runProgram(App& app, const ProgramOptions& options);

// The parts of runProgram, for tests.
enum class StartResult {
    Interactive,   // go on to the event loop
    ShutDownOnly,  // password refused or a batch run: only the saves of shutdown
    Refused,       // the data directory is in use: end without touching anything
};
StartResult startUp(App& app, const ProgramOptions& options);
void eventLoop(App& app);
void shutDown(App& app, bool full);

// One event of the main window: tooltip check, dispatch, quit question.
void handleEvent(App& app, const Event& event);

}  // namespace lv
