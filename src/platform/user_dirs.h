// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where other programs of the user keep their settings and announce that they run: the
// stand-ins of the Windows directory and of the global atom table.

#include <string>
#include <string_view>

namespace lv {

// $XDG_CONFIG_HOME/, else $HOME/.config/ (ends with '/').
std::string configDirectory();

// $XDG_RUNTIME_DIR/, else /tmp/ (ends with '/').
std::string runtimeDirectory();

// A global atom exists while a file of its name exists in runtimeDirectory().
bool globalAtomExists(std::string_view name);

}  // namespace lv
