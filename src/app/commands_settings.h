// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "&Einstellungen" menu, the PGP menu's "&Einstellungen", "Be&zugsdatum ändern" (F6)
// and remembering the sender (key M, button "->E&Mail"): the settings dialogs reached
// from the main window.

#include "app/app.h"
#include "platform/events.h"

namespace lv {

enum SettingsMenuId : int {
    MENU_POINT = 22,
    MENU_MODEM = 23,
    MENU_SYSOP = 24,
    MENU_NETWORK = 25,
    MENU_EMAIL_LIST = 26,
    MENU_SIGNATURE = 27,
    MENU_OTHER = 28,
    MENU_FILTER_LIST = 29,
    MENU_MAPS_NAMES = 30,
    MENU_COLOURS = 31,
};

// Whether the menu entry is one of these (all are built).
bool settingsMenuAvailable(int menuId);
// Runs the entry's dialog; false for any other id.
bool runSettingsMenuCommand(App& app, int menuId);
// F6, the key M and the button "->E&Mail"; false for every other event.
bool dispatchSettingsEvent(App& app, const Event& event);

}  // namespace lv
