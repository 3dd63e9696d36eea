// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lv {

namespace {

// Changes ASCII letters only, independent of the locale.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return out;
}

// A variable that is set but empty counts as unset.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string home() {
    return envOr("HOME", "/");
}

std::vector<std::string> splitOn(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::stringstream all{std::string(text)};
    std::string part;
    while (std::getline(all, part, separator)) {
        if (!part.empty()) {
            out.push_back(part);
        }
    }
    return out;
}

// The user's directory, then the search path's; without trailing slashes, so that the
// paths built from them (%k) are the plain ones.
std::vector<std::string> baseDirs(const char* user, const std::string& userDefault,
                                  const char* search, const char* searchDefault) {
    std::vector<std::string> dirs{envOr(user, userDefault)};
    for (std::string& d : splitOn(envOr(search, searchDefault), ':')) {
        dirs.push_back(std::move(d));
    }
    for (std::string& d : dirs) {
        while (d.size() > 1 && d.back() == '/') {
            d.pop_back();
        }
    }
    return dirs;
}

std::vector<std::string> dataDirs() {
    return baseDirs("XDG_DATA_HOME", home() + "/.local/share", "XDG_DATA_DIRS",
                    "/usr/local/share:/usr/share");
}

std::vector<std::string> configDirs() {
    return baseDirs("XDG_CONFIG_HOME", home() + "/.config", "XDG_CONFIG_DIRS", "/etc/xdg");
}

// A key file's value with its string escapes (\s \n \t \r \\) undone.
std::string unescapedValue(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const char c = raw[++i];
        switch (c) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:  // an escape of a list (\;) or none at all: kept for the next reader
                out += '\\';
                out += c;
        }
    }
    return out;
}

// The raw value of `key` in `group` of a key file (.desktop, mimeapps.list, cache);
// `found` tells an empty value from a missing one.
std::string keyValue(const std::string& file, std::string_view group, std::string_view key,
                     bool* found = nullptr) {
    std::ifstream in(file);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[" + std::string(group) + "]";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inGroup || eq == std::string::npos) {
            continue;
        }
        std::string name = line.substr(0, eq);
        while (!name.empty() && name.back() == ' ') {
            name.pop_back();
        }
        if (name != key) {
            continue;
        }
        const std::size_t start = line.find_first_not_of(' ', eq + 1);
        if (found != nullptr) {
            *found = true;
        }
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    if (found != nullptr) {
        *found = false;
    }
    return {};
}

// The desktop ids a list value names, in order.
std::vector<std::string> idList(const std::string& file, std::string_view group,
                                std::string_view mimeType) {
    return splitOn(keyValue(file, group, mimeType), ';');
}

// The entry a desktop id names: the first data directory holding it wins, also when that
// one is hidden; "vendor-app.desktop" may live as vendor/app.desktop.
DesktopApplication installed(const std::string& id) {
    if (id.find('/') != std::string::npos || id.find("..") != std::string::npos) {
        return {};
    }
    std::vector<std::string> relative{id};
    for (std::size_t dash = id.find('-'); dash != std::string::npos;
         dash = id.find('-', dash + 1)) {
        std::string nested = relative.back();
        nested[dash] = '/';
        relative.push_back(nested);
    }
    for (const std::string& dir : dataDirs()) {
        for (const std::string& name : relative) {
            const std::string path = dir + "/applications/" + name;
            if (!std::ifstream(path)) {
                continue;
            }
            constexpr std::string_view ENTRY = "Desktop Entry";
            DesktopApplication app;
            if (keyValue(path, ENTRY, "Hidden") == "true" ||
                keyValue(path, ENTRY, "Type") != "Application") {
                return {};
            }
            app.exec = unescapedValue(keyValue(path, ENTRY, "Exec"));
            if (app.exec.empty()) {
                return {};
            }
            app.path = path;
            app.name = unescapedValue(keyValue(path, ENTRY, "Name"));
            app.icon = unescapedValue(keyValue(path, ENTRY, "Icon"));
            return app;
        }
    }
    return {};
}

// One level of precedence: its mimeapps.list files, the desktop-specific ones first, and
// for a data directory the older defaults.list and the cache of its entries.
struct Level {
    std::vector<std::string> lists;
    std::string cache;
};

std::vector<Level> levels() {
    const std::vector<std::string> desktops = splitOn(lower(envOr("XDG_CURRENT_DESKTOP", "")), ':');
    std::vector<Level> out;
    auto add = [&](const std::string& dir, bool data) {
        Level level;
        for (const std::string& desktop : desktops) {
            level.lists.push_back(dir + "/" + desktop + "-mimeapps.list");
        }
        level.lists.push_back(dir + "/mimeapps.list");
        if (data) {
            level.lists.push_back(dir + "/defaults.list");
            level.cache = dir + "/mimeinfo.cache";
        }
        out.push_back(std::move(level));
    };
    for (const std::string& dir : configDirs()) {
        add(dir, false);
    }
    for (const std::string& dir : dataDirs()) {
        add(dir + "/applications", true);
    }
    return out;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A path as a file:// URL: every byte but the unreserved ones and '/' percent-encoded.
std::string fileUrl(const std::string& path) {
    constexpr char HEX[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

// A piece of an Exec argument: literal text, or a field code (its letter) when `code`.
struct Piece {
    bool code = false;
    char letter = 0;
    std::string text;
};

// Splits an Exec value into arguments: blanks separate outside double quotes; inside
// them a backslash escapes '"', '`', '$' and '\'; field codes count only outside quotes.
// False for an unterminated quote.
bool execWords(std::string_view exec, std::vector<std::vector<Piece>>& words) {
    std::vector<Piece> word;
    bool inWord = false;
    bool quoted = false;
    auto text = [&](char c) {
        if (word.empty() || word.back().code) {
            word.push_back({});
        }
        word.back().text += c;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                text(exec[++i]);
            } else {
                text(c);
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            word.push_back({true, exec[++i], {}});
            inWord = true;
        } else {
            text(c);
            inWord = true;
        }
    }
    if (quoted) {
        return false;
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return true;
}

}  // namespace

std::string mimeTypeOfExtension(std::string_view extension) {
    // The extension brings its own dot: ".RTF" gives "*.rtf".
    std::string pattern = "*" + lower(extension);
    for (const std::string& dir : dataDirs()) {
        std::ifstream in(dir + "/mime/globs2");
        std::string line;
        while (std::getline(in, line)) {
            // weight:type:pattern[:flags]
            size_t a = line.find(':');
            size_t b = a == std::string::npos ? a : line.find(':', a + 1);
            // The test for b comes first: it rejects an empty line before line[0] is read.
            if (b == std::string::npos || line[0] == '#') {
                continue;
            }
            size_t c = line.find(':', b + 1);
            std::string glob = line.substr(b + 1, c == std::string::npos ? c : c - b - 1);
            if (lower(glob) == pattern) {
                // In "50:application/rtf:*.rtf" a is 2 and b is 18, so 15 characters from position
                // 3 are the type.
                return line.substr(a + 1, b - a - 1);
            }
        }
    }
    return {};
}

DesktopApplication defaultApplication(std::string_view mimeType) {
    if (mimeType.empty()) {
        return {};
    }
    const std::vector<Level> all = levels();
    for (const Level& level : all) {
        for (const std::string& list : level.lists) {
            for (const std::string& id : idList(list, "Default Applications", mimeType)) {
                DesktopApplication app = installed(id);
                if (!app.path.empty()) {
                    return app;
                }
            }
        }
    }
    // No installed default: the most preferred association. A removal hides what lower
    // levels associate, not what its own level adds.
    std::vector<std::string> removed;
    for (const Level& level : all) {
        std::vector<std::string> candidates;
        std::vector<std::string> removedHere;
        for (const std::string& list : level.lists) {
            for (std::string& id : idList(list, "Added Associations", mimeType)) {
                candidates.push_back(std::move(id));
            }
            for (std::string& id : idList(list, "Removed Associations", mimeType)) {
                removedHere.push_back(std::move(id));
            }
        }
        if (!level.cache.empty()) {
            for (std::string& id : idList(level.cache, "MIME Cache", mimeType)) {
                if (!contains(removedHere, id)) {
                    candidates.push_back(std::move(id));
                }
            }
        }
        for (const std::string& id : candidates) {
            if (contains(removed, id)) {
                continue;
            }
            DesktopApplication app = installed(id);
            if (!app.path.empty()) {
                return app;
            }
        }
        removed.insert(removed.end(), removedHere.begin(), removedHere.end());
    }
    return {};
}

std::vector<std::string> execArguments(const DesktopApplication& app, const std::string& file) {
    std::vector<std::vector<Piece>> words;
    if (!execWords(app.exec, words)) {
        return {};
    }
    std::vector<std::string> argv;
    for (const std::vector<Piece>& word : words) {
        // %F, %U and %i stand for a list of arguments: only as a word of their own.
        if (word.size() == 1 && word[0].code &&
            std::string_view("FUi").find(word[0].letter) != std::string_view::npos) {
            const char letter = word[0].letter;
            if (letter == 'F') {
                argv.push_back(file);
            } else if (letter == 'U') {
                argv.push_back(fileUrl(file));
            } else if (!app.icon.empty()) {
                argv.push_back("--icon");
                argv.push_back(app.icon);
            }
            continue;
        }
        std::string arg;
        bool onlyCodes = true;
        for (const Piece& piece : word) {
            if (!piece.code) {
                arg += piece.text;
                onlyCodes = false;
                continue;
            }
            switch (piece.letter) {
                case 'f':
                    arg += file;
                    break;
                case 'u':
                    arg += fileUrl(file);
                    break;
                case 'c':
                    arg += app.name;
                    break;
                case 'k':
                    arg += app.path;
                    break;
                case '%':
                    arg += '%';
                    onlyCodes = false;
                    break;
                default:  // deprecated or unknown codes stand for nothing
                    break;
            }
        }
        // A word of deprecated codes alone (%d, %m) vanishes; a quoted "" stays.
        if (!arg.empty() || !onlyCodes || word.empty()) {
            argv.push_back(std::move(arg));
        }
    }
    if (argv.empty() || argv[0].empty()) {
        return {};
    }
    return argv;
}

}  // namespace lv
