// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace lv {

// Turns the words of the command line into a ProgramOptions, and its directory option into the
// path the program works with. Parsing goes from left to right and stops at the first word it
// cannot take, so a caller has to look at `error` before it uses the other fields. resolveDataPath
// accepts the possibly empty dataDir and falls back to the environment; its result ends in '/', so
// file names can be appended directly.
ProgramOptions parseProgramOptions(int argc, const char* const* argv) {
    ProgramOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--data" || a.rfind("--data=", 0) == 0) {
            // An empty directory is none: it would fall back to the default one.
            if (a == "--data" && i + 1 < argc) {
                // The step of `i` uses up the directory word; without it the loop would read that
                // word again as part of the box name.
                o.dataDir = argv[++i];
            } else if (a != "--data") {
                // "--data=" is seven characters long: "--data=/srv/x" gives "/srv/x".
                o.dataDir = std::string(a.substr(7));
            }
            if (o.dataDir.empty()) {
                o.error = "--data braucht ein Verzeichnis";
                return o;
            }
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" ends here too, while an empty word goes on to the box name.
            o.error = "unbekannte Option " + std::string(a);
            return o;
        } else if (o.boxName.empty()) {
            o.boxName = std::string(a);
        } else {
            // A box name with blanks given without quotes.
            o.boxName += " " + std::string(a);
        }
    }
    return o;
}

std::string resolveDataPath(const std::string& dataDirOption) {
    std::string dir = dataDirOption;
    if (dir.empty()) {
        const char* env = std::getenv("LORIVANE_DATA");
        // A variable that is set but empty counts as not set.
        if (env && *env) {
            dir = env;
        }
    }
    if (dir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // With HOME=/home/u and no XDG_DATA_HOME this gives /home/u/.local/share; without HOME it
        // starts at /tmp.
        std::string base = xdg && *xdg
                               ? std::string(xdg)
                               : std::string(home && *home ? home : "/tmp") + "/.local/share";
        dir = base + "/lorivane";
    }
    std::error_code ec;
    // With an error_code the call reports failure instead of throwing. The path is then used as it
    // was given and may stay relative.
    std::filesystem::path p = std::filesystem::absolute(dir, ec);
    // Only the text is tidied, "/a/./b/../c" to "/a/c"; symbolic links are not followed.
    std::string s = (ec ? std::filesystem::path(dir) : p).lexically_normal().string();
    if (s.empty() || s.back() != '/') {
        s += '/';
    }
    return s;
}

std::string programUsage() {
    return "Aufruf: lorivane [--demo] [--data DIR] [BOXNAME]\n"
           "  --demo       Demo: startet die Testbox im Hintergrund und öffnet ein\n"
           "               Datenverzeichnis, dessen Box 0 sie anruft (F2); mit --data dort\n"
           "               (leer oder von der Demo), sonst $XDG_RUNTIME_DIR/lorivane-demo\n"
           "               oder /tmp/lorivane-demo-<UID>\n"
           "  --data DIR   Datenverzeichnis (sonst $LORIVANE_DATA oder\n"
           "               ~/.local/share/lorivane/)\n"
           "  BOXNAME      diese Serverbox anrufen und danach beenden (ohne Paßwortabfrage;\n"
           "               Meldungen ins Protokoll und auf stderr)\n"
           "  --help       diese Hilfe\n"
           "  --version    Versionsnummer\n";
}

}  // namespace lv
