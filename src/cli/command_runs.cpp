// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_runs.h"

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "app/sort_settings.h"
#include "cli/board_commands.h"
#include "cli/box_command.h"
#include "cli/call_command.h"
#include "cli/cli_voice.h"
#include "cli/compose_commands.h"
#include "cli/demo_command.h"
#include "cli/export_command.h"
#include "cli/help_text.h"
#include "cli/maps_commands.h"
#include "cli/pgp_commands.h"
#include "cli/search_command.h"
#include "cli/settings_command.h"
#include "cli/store_commands.h"
#include "platform/console/console_ui.h"
#include "platform/terminal_text.h"
#include "system/services.h"

namespace lv {

namespace {

// The message view's line width of the default 640-pixel window.
constexpr int CLI_VIEW_WIDTH = 640;

// Opens the data directory for the command: CLI_OK, or the status to exit with. A
// command that only reads creates nothing, so where there is no data directory it says
// so instead of showing an empty one.
int open(CliRun& run, bool exclusive) {
    if (!exclusive) {
        const std::string path = resolveDataPath(run.options.dataDir);
        if (!fileExistsLong(path))
            return cliComplain(stderr, "kein Datenverzeichnis " + path, CLI_USAGE);
    }
    return openCliApp(run.app, run.options, exclusive) ? CLI_OK : CLI_FAILED;
}

// Messages the command generated (key requests, receipts, key answers) took message ids:
// the counter is saved so that no later message takes one again.
int keepMessageCounter(App& app, decltype(Settings::midCounter) before, int status) {
    if (app.settings.settings.midCounter != before && !saveSettings(app.settings, app.dataPath))
        return cliComplain(stderr, "Einstellungen konnten nicht gespeichert werden", CLI_FAILED);
    return status;
}

// The store commands' view of the opened App.
StoreCliContext storeContext(CliRun& run) {
    StoreCliContext ctx(run.app.ui, run.app.clock);
    ctx.dataPath = run.app.dataPath;
    ctx.boxNumber = run.app.settings.activeBox;
    ctx.referenceDate = run.app.settings.point.referenceDate;
    ctx.settings = sortSettingsFor(run.app);
    ctx.json = run.json;
    return ctx;
}

}  // namespace

int runInfo(CliRun& run) {
    if (const int status = open(run, false); status != CLI_OK)
        return status;
    const App& app = run.app;
    if (run.json) {
        const nlohmann::json info = {{"dataDirectory", app.dataPath},
                                     {"box", app.settings.activeBox},
                                     {"boxName", app.settings.point.boxName}};
        std::fputs((info.dump(2) + "\n").c_str(), stdout);
        return CLI_OK;
    }
    printTerminalText(stdout, "Datenverzeichnis: " + app.dataPath + "\n");
    printTerminalText(stdout, "Box: " + std::to_string(app.settings.activeBox) + " " +
                                  app.settings.point.boxName + "\n");
    return CLI_OK;
}

int runBoards(CliRun& run) {
    if (const int status = open(run, false); status != CLI_OK)
        return status;
    StoreCliContext ctx = storeContext(run);
    return cliBoards(ctx);
}

int runList(CliRun& run) {
    if (const int status = open(run, false); status != CLI_OK)
        return status;
    StoreCliContext ctx = storeContext(run);
    return cliList(ctx, run.operands[0]);
}

int runShow(CliRun& run) {
    if (run.json && run.has("--raw"))
        return cliComplain(stderr, "--raw und --json schließen sich aus", CLI_USAGE);
    if (const int status = open(run, false); status != CLI_OK)
        return status;
    StoreCliContext ctx = storeContext(run);
    if (run.has("--raw") || run.json)
        return cliShow(ctx, run.operands[0], run.operands[1]);
    return cliShowView(ctx, run.operands[0], run.operands[1], CLI_VIEW_WIDTH);
}

int runSearch(CliRun& run) {
    if (const int status = open(run, false); status != CLI_OK)
        return status;
    StoreCliContext ctx = storeContext(run);
    return cliSearch(ctx, run.args);
}

int runImport(CliRun& run) {
    if (const int status = open(run, true); status != CLI_OK)
        return status;
    StoreCliContext ctx = storeContext(run);
    // The sort of the App, so that receipts and key answers go out as after F3.
    SortContext sort(run.app.ui, run.app.clock, run.app.boards);
    prepareSort(run.app, sort);
    const auto counter = run.app.settings.settings.midCounter;
    return keepMessageCounter(run.app, counter,
                              cliImport(ctx, sort, run.operands[0], run.has("--delete")));
}

int runCheck(CliRun& run) {
    // The holder of the lock puts right what an interruption left as it opens the store.
    if (const int status = open(run, run.has("--repair")); status != CLI_OK)
        return status;
    StoreCliContext ctx = storeContext(run);
    return cliCheck(ctx);
}

int runCompose(CliRun& run) {
    if (const int status = open(run, true); status != CLI_OK)
        return status;
    return cliCompose(run.app, run.args);
}

int runOutgoing(CliRun& run) {
    if (const int status = open(run, true); status != CLI_OK)
        return status;
    return cliOutgoing(run.app, stdout, stderr, run.json);
}

int runCall(CliRun& run) {
    if (const int status = open(run, true); status != CLI_OK)
        return status;
    return cliCall(run.app, run.operands.empty() ? std::string() : run.operands[0]);
}

int runBox(CliRun& run) {
    if (const int status = open(run, true); status != CLI_OK)
        return status;
    return cliBox(run.app, run.args, stdin, stdout, stderr, run.json);
}

int runSettings(CliRun& run) {
    // Only setting a value needs the data directory to itself.
    const bool sets = run.operands.size() > 1 || run.has("--stdin");
    if (const int status = open(run, sets); status != CLI_OK)
        return status;
    return cliSettings(run.app, run.args, stdin, stdout, stderr, run.json);
}

int runDemo(CliRun& run) {
    if (const int status = open(run, true); status != CLI_OK)
        return status;
    return cliDemo(run.app, run.args);
}

// The window's confirmation ("... wurde verschickt") would say more than happened: the
// command says that the mail waits in the outgoing board.
void hideConfirmations(CliRun& run) {
    if (run.console != nullptr)
        run.console->showConfirmations(false);
}

int runMaps(CliRun& run) {
    if (const int status = open(run, true); status != CLI_OK)
        return status;
    hideConfirmations(run);
    const auto counter = run.app.settings.settings.midCounter;
    return keepMessageCounter(run.app, counter, cliMaps(run.app, run.args));
}

int runPgp(CliRun& run) {
    if (const int status = open(run, true); status != CLI_OK)
        return status;
    hideConfirmations(run);
    const auto counter = run.app.settings.settings.midCounter;
    return keepMessageCounter(run.app, counter, cliPgp(run.app, run.args));
}

int runBoardCommand(CliRun& run) {
    if (const int status = open(run, true); status != CLI_OK)
        return status;
    return cliBoardCommand(run.app, run.command, run.args);
}

int runExport(CliRun& run) {
    // Reads the store only, beside a running program.
    if (const int status = open(run, false); status != CLI_OK)
        return status;
    return cliExport(run.app, run.args);
}

int runHelp(CliRun& run) {
    if (run.operands.empty()) {
        printCliHelp(stdout);
        return CLI_OK;
    }
    const CliCommand* command = findCliCommand(run.operands[0]);
    if (command == nullptr)
        return cliComplain(stderr, "unbekannter Befehl " + run.operands[0], CLI_USAGE);
    printCommandHelp(stdout, *command);
    return CLI_OK;
}

}  // namespace lv
