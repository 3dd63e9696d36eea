// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's file associations (freedesktop shared MIME database, default
// applications and desktop entries), standing in for the classes registry.

#include <string>
#include <string_view>
#include <vector>

namespace lv {

// MIME type of a file-name extension such as ".rtf" (case-insensitive); empty when the
// database does not know it.
std::string mimeTypeOfExtension(std::string_view extension);

// An installed desktop entry: what starting it needs.
struct DesktopApplication {
    std::string path;  // the .desktop file; empty when there is none
    std::string exec;  // its Exec value, string escapes already undone
    std::string name;  // Name, for %c
    std::string icon;  // Icon, for %i
};

// The default application for a MIME type, looked up as the desktop does: the
// mimeapps.list files (desktop-specific ones first) of the configuration and data
// directories, their default applications first, then the added associations minus the
// removed ones and the mimeinfo.cache of every data directory. Empty path when none.
DesktopApplication defaultApplication(std::string_view mimeType);

// The program and its arguments for opening `file` with `app`: its Exec value split and
// unquoted, the field codes replaced (%f %F by the file, %u %U by its file:// URL, %i %c
// %k, %%). Every file argument is the path as one word; nothing in it is interpreted.
// Empty when the Exec value is malformed or names no program.
std::vector<std::string> execArguments(const DesktopApplication& app, const std::string& file);

}  // namespace lv
