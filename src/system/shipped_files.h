// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the files shipped with the programs lie: helper programs (pgp adapter, packer
// adapter) and the documents (manual, history), found from the running executable so that
// an installed program never depends on the build tree.

#include <string>
#include <string_view>

namespace lv {

// The manual and the version history, shipped in docs/; a copy in the data directory
// wins.
inline constexpr const char* MANUAL_FILE = "lorivane-anleitung.html";
inline constexpr const char* HISTORY_FILE = "lorivane-geschichte.html";
// The marker of the helper programs' directory.
inline constexpr const char* PACKER_ADAPTER = "lv-lha";

// The directory of the running executable, ending with '/'; empty when unknown.
std::string programDirectory();

// The first directory that holds `marker`: programDir + `installedBelow` (the layout of a
// package or `cmake --install`), programDir itself (a setup installation), then
// `buildDir` (programs run from the build tree of a developer build; empty in a package
// build). Empty when none does. Each ends with '/'.
std::string shippedDirectory(const std::string& programDir, std::string_view installedBelow,
                             std::string_view marker, const std::string& buildDir);

// The helper programs' directory, e.g. /usr/libexec/lorivane/.
std::string helperProgramDirectory();
// The documents' directory, e.g. /usr/share/doc/lorivane/.
std::string documentDirectory();
// The test box that --demo starts: the one beside the running program (a package, a setup
// installation), else a developer build's own, else the name for a search of PATH.
std::string testBoxProgram();

}  // namespace lv
