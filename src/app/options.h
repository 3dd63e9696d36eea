// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of lorivane: [--demo] [--data DIR] [BOXNAME], --help, --version.

#include <string>

namespace lv {

struct ProgramOptions {
    std::string dataDir;  // empty = the default data directory
    std::string boxName;  // a box to call at once (batch mode)
    bool demo = false;    // start the test box and open a demo data directory that calls it
    bool help = false;
    bool version = false;
    std::string error;  // not empty: the command line was not understood
};

ProgramOptions parseProgramOptions(int argc, const char* const* argv);

// --data DIR, else $LORIVANE_DATA, else $XDG_DATA_HOME/lorivane/ (~/.local/share/lorivane/);
// absolute and ending with '/'.
std::string resolveDataPath(const std::string& dataDirOption);

// The usage text of lorivane.
std::string programUsage();

}  // namespace lv
