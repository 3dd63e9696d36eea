// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of composing and sending, as keys, buttons, menu entries and drops reach
// them.

#include "app/app.h"
#include "app/commands.h"
#include "platform/events.h"

namespace lv {

// Menu ids of the composing commands (positions in the menu table).
enum ComposeMenuId : int {
    MENU_MAPS_BOARD_LIST = 12,
    MENU_MAPS_ORDER = 13,
    MENU_MAPS_CANCEL = 14,
    MENU_MAPS_HELP = 15,
    MENU_MAPS_CLEAR_PM = 16,
    MENU_MAPS_HOLD_ON = 17,
    MENU_MAPS_HOLD_OFF = 18,
    MENU_MAPS_OTHER = 19,
    MENU_FORWARD = 38,
    MENU_RE_EDIT = 41,
    MENU_DECODE = 43,
    MENU_LETTER_TO_AUTHOR = 49,
    MENU_POSTINGS = 53,
    MENU_PGP_GENERATE_KEYS = 61,
    MENU_PGP_SHOW_KEYS = 62,
    MENU_PGP_REQUEST_KEY = 63,
    MENU_PGP_CHECK_SIGNATURE = 64,
    MENU_PGP_DECRYPT = 65,
};

// Write, Reply, PrivateReply, Forward, ReEdit and Decode; false for any other command.
bool runComposeCommand(App& app, Command command);

// Whether the entry is one of the composing commands and may run now (the PGP key
// commands 61-65 need a PGP directory).
bool composeMenuAvailable(const App& app, int menuId);
// Runs it; false when the id is not one of them.
bool runComposeMenuCommand(App& app, int menuId);

// Characters and buttons that stand for a composing command, and dropped files (a new
// message with the file attached). False for every other event.
bool dispatchComposeEvent(App& app, const Event& event);

}  // namespace lv
