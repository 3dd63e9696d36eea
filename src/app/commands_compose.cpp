// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands_compose.h"

#include "compose/compose_dialog.h"
#include "compose/maps.h"
#include "compose/pgp_commands.h"
#include "compose/pgp_operations.h"
#include "compose/postings.h"
#include "compose/replies.h"
#include "compose/uucode.h"
#include "system/frame.h"
#include "view/browser.h"

namespace lv {

// Turns keys, buttons, menu entries and dropped files into calls of the composing functions.
// Characters and buttons are first mapped to a Command and run here; menu ids go through
// runComposeMenuCommand, which tries the Maps entries and then hands Forward, ReEdit and Decode
// back to this function. The two PGP keys go the other way, from here to the menu function. False
// means the input is none of these and nothing was done; true means it was dealt with, not that
// the command succeeded.
bool runComposeCommand(App& app, Command command) {
    switch (command) {
        case Command::Write:
            newMessage(app);
            break;
        case Command::Reply:
            replyToMessage(app, false);
            break;
        case Command::PrivateReply:
            startPrivateMessage(app);
            break;
        case Command::Forward:
            forwardMessage(app);
            break;
        case Command::ReEdit:
            editOutgoingMessage(app);
            break;
        case Command::Decode:
            decodeAttachment(app, false);
            return true;
        case Command::RequestKey:
        case Command::Decrypt:
            // The keys the PGP menu shows act as its entries do, and say why when those
            // are greyed.
            if (app.settings.settings.pgpDirectory.empty()) {
                // Still answered with true: the key was recognised and the user has been told why
                // nothing happens.
                showMessage(app.ui, "Kein PGP-Verzeichnis eingestellt");
                return true;
            }
            // Returns directly because the menu function decides on the refresh itself: it
            // refreshes after a key request but not after decrypting.
            return runComposeMenuCommand(
                app, command == Command::RequestKey ? MENU_PGP_REQUEST_KEY : MENU_PGP_DECRYPT);
        default:
            return false;
    }
    refreshView(app);
    return true;
}

bool composeMenuAvailable(const App& app, int menuId) {
    // The Maps ids run without a gap from 12 to 19, so a range test is enough; a new Maps entry
    // outside that range would stay unavailable until it is added here.
    if (menuId >= MENU_MAPS_BOARD_LIST && menuId <= MENU_MAPS_OTHER)
        return true;
    switch (menuId) {
        case MENU_FORWARD:
        case MENU_RE_EDIT:
        case MENU_DECODE:
        case MENU_LETTER_TO_AUTHOR:
        case MENU_POSTINGS:
            return true;
        case MENU_PGP_GENERATE_KEYS:
        case MENU_PGP_SHOW_KEYS:
        case MENU_PGP_REQUEST_KEY:
        case MENU_PGP_CHECK_SIGNATURE:
        case MENU_PGP_DECRYPT:
            return !app.settings.settings.pgpDirectory.empty();
        default:
            return false;
    }
}

namespace {

// The simple Maps commands by menu id.
struct MapsMenuCommand {
    int id;
    MapsCommand command;
};
// Entries that need no more than sendMapsCommand with a fixed command. The other three Maps ids,
// 13, 14 and 19, have functions of their own in the switch of runMapsMenuCommand.
constexpr MapsMenuCommand MAPS_MENU_COMMANDS[] = {
    {MENU_MAPS_BOARD_LIST, MapsCommand::BoardList}, {MENU_MAPS_HELP, MapsCommand::Help},
    {MENU_MAPS_CLEAR_PM, MapsCommand::ClearPm},     {MENU_MAPS_HOLD_ON, MapsCommand::HoldOn},
    {MENU_MAPS_HOLD_OFF, MapsCommand::HoldOff},
};

// An id found neither in the table nor in the switch returns false before any refresh, which tells
// runComposeMenuCommand to go on with its own entries.
bool runMapsMenuCommand(App& app, int menuId) {
    for (const MapsMenuCommand& m : MAPS_MENU_COMMANDS) {
        if (m.id == menuId) {
            sendMapsCommand(app, m.command);
            refreshView(app);
            return true;
        }
    }
    switch (menuId) {
        case MENU_MAPS_ORDER:
            orderBoards(app);
            break;
        case MENU_MAPS_CANCEL:
            cancelBoards(app);
            break;
        case MENU_MAPS_OTHER:
            mapsOtherMessage(app);
            break;
        default:
            return false;
    }
    refreshView(app);
    return true;
}

}  // namespace

// Does not test for a PGP directory itself: composeMenuAvailable answers that for the menu, and
// runComposeCommand checks it for the keys.
bool runComposeMenuCommand(App& app, int menuId) {
    if (runMapsMenuCommand(app, menuId))
        return true;
    switch (menuId) {
        case MENU_FORWARD:
            return runComposeCommand(app, Command::Forward);
        case MENU_RE_EDIT:
            return runComposeCommand(app, Command::ReEdit);
        case MENU_DECODE:
            return runComposeCommand(app, Command::Decode);
        case MENU_LETTER_TO_AUTHOR:
            letterToAuthor(app);
            refreshView(app);
            return true;
        case MENU_POSTINGS:
            postingsDialog(app);
            refreshView(app);
            return true;
        case MENU_PGP_GENERATE_KEYS:
            generateKeysCommand(app);
            return true;
        case MENU_PGP_SHOW_KEYS:
            listKeysCommand(app);
            return true;
        case MENU_PGP_REQUEST_KEY:
            requestPublicKey(app);
            refreshView(app);
            return true;
        case MENU_PGP_CHECK_SIGNATURE:
            checkSignature(app);
            return true;
        case MENU_PGP_DECRYPT:
            decryptMessage(app, false);
            return true;
        default:
            return false;
    }
}

bool dispatchComposeEvent(App& app, const Event& event) {
    switch (event.kind) {
        case EventKind::Drop:
            // Without a text there is no file to attach, so the drop counts as not handled.
            if (event.text.empty())
                return false;
            composeDroppedFile(app, event.text);
            refreshView(app);
            return true;
        case EventKind::Char:
            return runComposeCommand(app, commandForChar(event.ch, event.ctrl));
        case EventKind::Button:
            return runComposeCommand(app, commandForButton(event.id));
        default:
            return false;
    }
}

}  // namespace lv
