#pragma once
// The program group in the desktop menu: freedesktop desktop entries for Lorivane, its
// manual and its history, gathered under a "Lorivane" menu directory.

#include <string>
#include <string_view>

#include "system/shipped_files.h"

namespace lv {

inline constexpr const char* ICON_FILE = "lorivane.svg";
// The category that puts an entry into the "Lorivane" menu directory.
inline constexpr const char* MENU_CATEGORY = "X-Lorivane";

// A desktop entry's Exec argument for a path: quoted and escaped as the desktop entry
// format asks, so blanks, quotes, '$', '\' and '%' in the path stay one word.
std::string desktopExecArgument(std::string_view path);

// Writes lorivane.desktop, lorivane-anleitung.desktop and lorivane-history.desktop into
// dataHome + "applications/", lorivane.directory into dataHome + "desktop-directories/" and
// the menu that groups them into configDir + "menus/applications-merged/", each replaced
// atomically. `installDir` ends with '/'. False when a directory cannot be created or
// a file cannot be written.
bool writeMenuEntries(const std::string& installDir, const std::string& dataHome,
                      const std::string& configDir);

}  // namespace lv
