// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/call_command.h"

#include <cstdio>

#include "app/box.h"
#include "cli/cli_voice.h"
#include "netcall/session.h"
#include "platform/encoding.h"
#include "system/frame.h"

namespace lv {

namespace {}  // namespace

int cliCall(App& app, const std::string& boxName) {
    if (!boxName.empty()) {
        const std::string wanted = upperCaseUtf8(boxName);
        const int found = findBoxByName(app.dataPath, wanted);
        // findBoxByName falls back to box 0: make sure that one is really the box.
        if (upperCaseUtf8(listBoxSlots(app.dataPath)[static_cast<std::size_t>(found)]) != wanted) {
            return cliComplain(stderr, "keine Box mit dem Namen " + boxName, CLI_USAGE);
        }
        if (found != app.settings.activeBox) {
            activateBox(app, found);
        }
    }
    loadBoards(app);
    // A call that could not even open its line leaves callError as it was: judge by a
    // fresh state.
    app.call.callError = true;
    startNetCall(app);
    const bool ok = !app.call.callError;
    releaseMessageList(app.messageList);
    bool saved = saveBoardList(app.box.boardList, app.boards);
    saved = saveSettings(app.settings, app.dataPath) && saved;
    if (!saved) {
        logProtocol(app.dataPath, "Brettliste oder Einstellungen konnten nicht gespeichert werden");
        return cliComplain(stderr, "Brettliste oder Einstellungen nicht gespeichert", CLI_FAILED);
    }
    return ok ? CLI_OK : CLI_FAILED;
}

}  // namespace lv
