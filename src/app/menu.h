// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu table of the main window. A command's id is its position in the table,
// menu titles and menu ends included.

#include <array>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace lv {

struct MenuEntry {
    std::string_view text;  // empty = end of a menu
    std::string_view accelerator;
};

inline constexpr int MENU_ENTRY_COUNT = 72;
extern const std::array<MenuEntry, MENU_ENTRY_COUNT> MENU_TABLE;

// Command ids used by the frame itself.
enum MenuId : int {
    MENU_ABOUT = 1,
    MENU_NET_CALL = 2,
    MENU_SORT_BUFFER = 3,
    MENU_CRUNCH = 4,
    MENU_CLIPBOARD = 5,
    MENU_REFERENCE_DATE = 6,
    MENU_SERVER_CHOICE = 7,
    MENU_SET_PASSWORD = 8,
    MENU_QUIT = 9,
    MENU_PGP_SETTINGS = 60,
    MENU_PGP_FIRST_NEEDING_DIRECTORY = 61,
    MENU_PGP_LAST_NEEDING_DIRECTORY = 65,
};

// The menu bar items: a title starts each menu, an empty text ends it.
std::vector<MenuItem> buildMenuItems();

}  // namespace lv
