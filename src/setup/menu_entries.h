// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program group in the desktop menu: freedesktop desktop entries for Lorivane, its
// manual and its history, gathered under a "Lorivane" menu directory.

#include <string>
#include <string_view>
#include <vector>

#include "system/shipped_files.h"

namespace lv {

inline constexpr const char* ICON_FILE = "lorivane.svg";
// The category that puts an entry into the "Lorivane" menu directory.
inline constexpr const char* MENU_CATEGORY = "X-Lorivane";

// A desktop entry's Exec argument for a path: quoted and escaped as the desktop entry
// format asks, so blanks, quotes, '$', '\' and '%' in the path stay one word.
std::string desktopExecArgument(std::string_view path);

struct MenuEntryFile {
    std::string path;
    std::string text;
};

// The files of the program group: lorivane.desktop, lorivane-anleitung.desktop and
// lorivane-history.desktop in dataHome + "applications/", lorivane.directory in dataHome +
// "desktop-directories/" and the menu that groups them in configDir +
// "menus/applications-merged/". `installDir` ends with '/'.
std::vector<MenuEntryFile> menuEntryFiles(const std::string& installDir,
                                          const std::string& dataHome,
                                          const std::string& configDir);

// Writes a file of the installation that setup makes itself (a menu file, lorivane.ini):
// its directories created, the text written beside it and renamed over it, so the file is
// whole or not there. False when it could not be written.
bool writeSetupFile(const std::string& path, std::string_view text);

}  // namespace lv
