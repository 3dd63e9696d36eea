// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// setup --uninstall: takes away what setup put in place, and only that.

#include "platform/ui.h"
#include "setup/installer.h"

namespace lv {

// Removes from the installation (--dir, else the recorded one) each file that inst.dat
// names and the menu entries, when they are still as setup wrote them; a file changed
// since is kept and named. Then the installation record, when it names that directory,
// and the directories left empty (up to the home directory, or up to the installation
// directory outside it). Failed when no installation is found there or inst.dat cannot be
// read; nothing is removed then.
SetupResult runUninstall(Ui& ui, const SetupPaths& paths, const SetupOptions& options);

}  // namespace lv
