// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/menu_entries.h"

#include <filesystem>

#include "system/services.h"

namespace lv {

namespace {

// A desktop entry string value: '\' escaped, no line breaks.
std::string entryValue(std::string_view text) {
    // Each character is looked at once, so a backslash added here is not escaped again.
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Only icon is escaped here. exec must come ready from desktopExecArgument, as a second escaping
// would double its backslashes; name, comment and categories go in unchanged and so must hold no
// backslash or line break.
std::string entry(std::string_view name, std::string_view comment, const std::string& exec,
                  const std::string& icon, std::string_view categories) {
    std::string out = "[Desktop Entry]\nType=Application\n";
    out += "Name=" + std::string(name) + "\n";
    out += "Comment=" + std::string(comment) + "\n";
    out += "Exec=" + exec + "\n";
    out += "Icon=" + entryValue(icon) + "\n";
    out += "Terminal=false\n";
    out += "Categories=" + std::string(categories) + "\n";
    return out;
}

}  // namespace

// Two layers of escaping, undone by the reader in reverse order. A '$' becomes "\$" in the quoted
// argument and "\\$" in the file; a single backslash ends up as four. The order must stay:
// entryValue has to see the backslashes added for the quoting.
std::string desktopExecArgument(std::string_view path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    // The field codes' '%' is doubled; then the value's own escaping of '\'.
    std::string out;
    for (char c : quoted) {
        if (c == '%') {
            out += "%%";
        } else {
            out += c;
        }
    }
    return entryValue(out);
}

// Only builds paths and texts; writing is left to the caller, which can skip files that exist.
std::vector<MenuEntryFile> menuEntryFiles(const std::string& installDir,
                                          const std::string& dataHome,
                                          const std::string& configDir) {
    const std::string apps = dataHome + "applications/";
    const std::string icon = installDir + ICON_FILE;
    // The list form ends with ';', while the menu's Include names the bare category. Both come
    // from MENU_CATEGORY, so entries and menu cannot drift apart.
    const std::string categories = std::string(MENU_CATEGORY) + ";";
    // This stays outside the quotes, so the quoted path after it is a single argument.
    const std::string open = "xdg-open ";
    // Entries of the category into a submenu "Lorivane" of the applications menu. The
    // first two lines are the menu file format's fixed document type, as menu readers
    // expect it.
    std::string menu =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
        "<Menu>\n"
        "  <Name>Applications</Name>\n"
        "  <Menu>\n"
        "    <Name>Lorivane</Name>\n"
        "    <Directory>lorivane.directory</Directory>\n";
    menu += "    <Include><Category>" + std::string(MENU_CATEGORY) + "</Category></Include>\n";
    menu += "  </Menu>\n</Menu>\n";
    return {
        {apps + "lorivane.desktop",
         entry("Lorivane", "Offline lesen und schreiben in ZConnect-Netzen",
               desktopExecArgument(installDir + "lorivane"), icon, "Network;Email;" + categories)},
        {apps + "lorivane-anleitung.desktop",
         entry("Anleitung", "Die Anleitung zu Lorivane",
               open + desktopExecArgument(installDir + MANUAL_FILE), icon, "Office;" + categories)},
        {apps + "lorivane-history.desktop",
         entry("History", "Die Versionsgeschichte von Lorivane",
               open + desktopExecArgument(installDir + HISTORY_FILE), icon,
               "Office;" + categories)},
        {dataHome + "desktop-directories/lorivane.directory",
         "[Desktop Entry]\nType=Directory\nName=Lorivane\nIcon=" + entryValue(icon) + "\n"},
        {configDir + "menus/applications-merged/lorivane.menu", menu},
    };
}

bool writeSetupFile(const std::string& path, std::string_view text) {
    std::error_code ec;
    // Directories that already exist are no error, so this can run for every file.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        return false;
    }
    // The aside name lies in the same directory as the target, so the rename does not cross file
    // systems.
    return replaceThroughAside(path, path + ".setup-neu", text, 0666, true);
}

}  // namespace lv
