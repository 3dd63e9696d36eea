// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// setup: installs or updates Lorivane from the directory it is started in.

#include <string>
#include <vector>

#include "platform/ui.h"

namespace lv {

inline constexpr const char* INSTALL_RECORD_FILE = "lorivane.ini";
inline constexpr const char* PROGRAM_FILE = "lorivane";
inline constexpr const char* DEFAULT_INSTALL_DIR = ".local/opt/lorivane";  // below $HOME

// The files an update replaces, each under the same name below the installation
// directory.
extern const std::vector<const char*> UPDATE_FILES;

// Where setup reads and writes; directories end with '/'.
struct SetupPaths {
    std::string sourceDir;   // inst.dat and the files it names (the current directory)
    std::string workingDir;  // the current directory: a relative --dir lies in it
    std::string homeDir;     // the default installation directory lies below it
    std::string configDir;   // $XDG_CONFIG_HOME: lorivane.ini, "@WIN"
    std::string systemDir;   // ~/.local/lib/: "@SYS"
    std::string dataHome;    // $XDG_DATA_HOME: the desktop entries
};

// The places of the user running setup, from $HOME, $XDG_CONFIG_HOME and $XDG_DATA_HOME,
// installing from the current directory, or from setup's own directory when only that
// holds inst.dat.
SetupPaths setupPathsFromEnvironment();

struct SetupOptions {
    std::string dir;         // --dir: the installation directory, before any recorded one
    bool yes = false;        // --yes: no dialogs; new installation or update as found
    bool uninstall = false;  // --uninstall: remove the installation
    bool help = false;
    std::string error;  // the command line was not understood
};

SetupOptions parseSetupOptions(int argc, const char* const* argv);
std::string setupUsage();

enum class SetupResult { Installed, Updated, Removed, Cancelled, Failed };

// A directory as typed, made absolute: "~/" is the home directory, a relative one lies in
// the current directory; one trailing '/' goes.
std::string typedDirectory(std::string dir, const SetupPaths& paths);
// The installation directory that the installation record names; empty without one.
std::string recordedInstallDir(const SetupPaths& paths);

// The whole run: welcome, existing installation, directory, copying, the menu entries,
// the installation record and the closing message. Nothing is written before the copy
// step. The record is written last, so only a whole installation counts as one; an
// update puts back whatever of the list and the menu entries is missing.
// "Installation erfolgreich!" only when every file is in place.
SetupResult runSetup(Ui& ui, const SetupPaths& paths, const SetupOptions& options);

}  // namespace lv
