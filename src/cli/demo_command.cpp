// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/demo_command.h"

#include <cstdlib>

#include "app/box.h"
#include "app/demo_directory.h"
#include "app/demo_store.h"
#include "app/test_box_call.h"
#include "cli/cli_voice.h"

namespace lv {

namespace {

// Prepares a demo store and points box 0 at a local test box. parsePort checks the optional port
// first, so a bad command line ends before the store is touched. cliDemo then claims the store,
// fills it, activates box 0, enters the call settings and saves them, stopping at the first step
// that fails.
bool parsePort(const std::string& text, int& port) {
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    port = static_cast<int>(n);
    return !text.empty() && *end == '\0' && n >= 1 && n <= 65535;
}

}  // namespace

int cliDemo(App& app, const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int port = TESTBOX_DEFAULT_PORT;
    if (!args.empty() && !(args.size() == 2 && args[0] == "--port" && parsePort(args[1], port))) {
        return cliComplain(err, "erwartet [--port 1..65535]", CLI_USAGE);
    }
    if (!claimDemoStore(app.ui, app.dataPath)) {
        return CLI_USAGE;
    }
    ImportResult r = fillDemoStore(app);
    // The counts are printed before the status is looked at, so a failed sorting still reports how
    // far it got.
    std::fprintf(out, "Nachrichten: %d, abgelegt: %d\n", r.messages, r.filings);
    if (r.status != ImportStatus::Sorted) {
        return CLI_FAILED;
    }
    activateBox(app, 0);
    setUpTestBoxCall(app.settings.point, port);
    if (!saveSettings(app.settings, app.dataPath)) {
        return cliComplain(err, "Einstellungen nicht gespeichert", CLI_FAILED);
    }
    std::fprintf(out, "Box 0 ruft die Testbox auf 127.0.0.1:%d an (F2)\n", port);
    return CLI_OK;
}

}  // namespace lv
