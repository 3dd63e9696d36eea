/*
 * Finds the program for a file by reading the desktop's text files directly. A caller turns an
 * extension into a MIME type with mimeTypeOfExtension and passes that to defaultOpenCommand, which
 * goes from the type to a desktop file id and from there to its Exec line. Directories are
 * searched user first, and the first usable hit wins. Nothing is cached, so each call sees the
 * current environment and files.
 */
#include "platform/desktop.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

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

// Directories of the data base, user first.
std::vector<std::string> dataDirs() {
    std::vector<std::string> dirs{envOr("XDG_DATA_HOME", home() + "/.local/share")};
    std::stringstream all(envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
    std::string d;
    // Empty parts, as in "/a::/b", are skipped; they would otherwise yield paths starting at the
    // root.
    while (std::getline(all, d, ':')) {
        if (!d.empty()) {
            dirs.push_back(d);
        }
    }
    return dirs;
}

// Finds `key` in the "[Default Applications]" (or "[Added Associations]") group of a
// mimeapps.list and returns its first desktop file id.
std::string desktopIdFrom(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            // rfind with position 0 is a prefix test, so trailing characters such as a CR do not
            // matter.
            inGroup = line.rfind("[Default Applications]", 0) == 0 ||
                      line.rfind("[Added Associations]", 0) == 0;
            continue;
        }
        // The "=" belongs to the comparison, so the key "text/x" does not match a line for
        // "text/xml".
        if (!inGroup || line.rfind(key + "=", 0) != 0) {
            continue;
        }
        std::string ids = line.substr(key.size() + 1);
        // Without a ';' find returns npos and substr takes the whole value. An empty first id lets
        // the search go on.
        std::string first = ids.substr(0, ids.find(';'));
        if (!first.empty()) {
            return first;
        }
    }
    return {};
}

// A desktop file without an Exec line does not end the search; the next data directory is tried.
std::string execLineOf(const std::string& desktopId) {
    for (const std::string& dir : dataDirs()) {
        std::ifstream in(dir + "/applications/" + desktopId);
        if (!in) {
            continue;
        }
        std::string line;
        bool inEntry = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') {
                // Other groups, such as desktop actions, may have Exec lines of their own, which
                // must not be taken.
                inEntry = line.rfind("[Desktop Entry]", 0) == 0;
            } else if (inEntry && line.rfind("Exec=", 0) == 0) {
                return line.substr(5);
            }
        }
    }
    return {};
}

// Drops the %f/%F/%u/%U/... field codes; the caller appends the file itself.
std::string withoutFieldCodes(const std::string& exec) {
    std::string out;
    for (size_t i = 0; i < exec.size(); ++i) {
        // "viewer %U" becomes "viewer " here and loses its blank below; "%%" gives one '%', and a
        // lone '%' at the end is kept.
        if (exec[i] == '%' && i + 1 < exec.size()) {
            if (exec[i + 1] == '%') {
                out += '%';
            }
            ++i;
            continue;
        }
        out += exec[i];
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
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

std::string defaultOpenCommand(std::string_view mimeType) {
    if (mimeType.empty()) {
        return {};
    }
    std::string key(mimeType);
    // Order is precedence: the user's configuration, then the two lists of each data directory.
    std::vector<std::string> lists{envOr("XDG_CONFIG_HOME", home() + "/.config") +
                                   "/mimeapps.list"};
    for (const std::string& dir : dataDirs()) {
        lists.push_back(dir + "/applications/mimeapps.list");
        lists.push_back(dir + "/applications/defaults.list");
    }
    for (const std::string& list : lists) {
        std::string id = desktopIdFrom(list, key);
        if (!id.empty()) {
            std::string exec = execLineOf(id);
            // An id whose program is not installed falls through to the next list.
            if (!exec.empty()) {
                return withoutFieldCodes(exec);
            }
        }
    }
    return {};
}

}  // namespace lv
