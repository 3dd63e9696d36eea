// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands_settings.h"

#include "app/commands.h"
#include "app/dispatch.h"
#include "app/menu.h"
#include "settings_dialogs/colours_dialog.h"
#include "settings_dialogs/global_dialogs.h"
#include "settings_dialogs/point_dialog.h"
#include "settings_dialogs/settings_dialogs.h"
#include "settings_dialogs/user_lists.h"

namespace lv {

namespace {

// Turns keys, characters, buttons and menu entries of the main window into calls of the settings
// dialogs. Keys, characters and buttons are first mapped to a Command and meet in
// runSettingsCommand, while menu entries are run directly by their id. The bool handed back says
// whether the input belonged here, so on false a caller can offer it elsewhere. What the dialogs
// change is reached through the App passed along.
bool runSettingsCommand(App& app, Command command) {
    switch (command) {
        case Command::ReferenceDate:
            editReferenceDate(app);
            return true;
        case Command::RememberAddress:
            rememberSender(app);
            return true;
        default:
            return false;
    }
}

// The PGP entries that need a PGP directory follow it.
void greyPgpEntries(App& app) {
    // The ids must be consecutive, and both ends are included. Each entry is set from
    // commandAvailable, so it can become enabled as well as grey.
    for (int id = MENU_PGP_FIRST_NEEDING_DIRECTORY; id <= MENU_PGP_LAST_NEEDING_DIRECTORY; ++id) {
        app.ui.setMenuEnabled(id, commandAvailable(app, id));
    }
}

}  // namespace

// Names the same twelve ids as runSettingsMenuCommand. An id added to one switch belongs in the
// other too, or an entry counts as available and does nothing.
bool settingsMenuAvailable(int menuId) {
    switch (menuId) {
        case MENU_REFERENCE_DATE:
        case MENU_POINT:
        case MENU_MODEM:
        case MENU_SYSOP:
        case MENU_NETWORK:
        case MENU_EMAIL_LIST:
        case MENU_SIGNATURE:
        case MENU_OTHER:
        case MENU_FILTER_LIST:
        case MENU_MAPS_NAMES:
        case MENU_PGP_SETTINGS:
        case MENU_COLOURS:
            return true;
        default:
            return false;
    }
}

// True means the id was handled, whatever the user did in the dialog.
bool runSettingsMenuCommand(App& app, int menuId) {
    switch (menuId) {
        case MENU_POINT:
            editPointData(app);
            return true;
        case MENU_MODEM:
            editModem(app);
            return true;
        case MENU_SIGNATURE:
            openTemplateFile(app, signatureFileName(app.settings.activeBox));
            return true;
        case MENU_REFERENCE_DATE:
            editReferenceDate(app);
            return true;
        case MENU_SYSOP:
            sysopSettingsDialog(app);
            return true;
        case MENU_NETWORK:
            networkSettingsDialog(app);
            return true;
        case MENU_EMAIL_LIST:
            editEmailList(app, false);
            return true;
        case MENU_OTHER:
            otherSettingsDialog(app);
            return true;
        case MENU_FILTER_LIST:
            editFilterList(app);
            return true;
        case MENU_MAPS_NAMES:
            editMapsNames(app);
            return true;
        case MENU_COLOURS:
            editColoursAndFont(app);
            return true;
        case MENU_PGP_SETTINGS:
            // The PGP directory may have changed, so the dependent entries are set again when the
            // dialog returns true.
            if (editPgpSettings(app)) {
                greyPgpEntries(app);
            }
            return true;
        default:
            return false;
    }
}

bool dispatchSettingsEvent(App& app, const Event& event) {
    switch (event.kind) {
        case EventKind::KeyDown:
            return runSettingsCommand(app, commandForKey(event.key));
        case EventKind::Char:
            return runSettingsCommand(app, commandForChar(event.ch, event.ctrl));
        case EventKind::Button:
            return runSettingsCommand(app, commandForButton(event.id));
        default:
            return false;
    }
}

}  // namespace lv
