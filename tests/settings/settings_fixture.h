// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Settings files for the tests: a record with every field set to a value of its own,
// and positional files put together line by line.

#include <string>
#include <vector>

#include "settings/settings.h"

namespace lv::test {

// Every field differs from its default and from every other field.
SettingsFiles populatedSettings();

// The lines joined with CR LF, the last one ended too.
std::string lines(const std::vector<std::string>& values);

// glori.dat up to editorProgram (no e-mail entries), and up to boardTreeView.
std::vector<std::string> globalBaseLines();
std::vector<std::string> globalLinesUpToTreeView(const std::string& treeView);
// Point data lines 1..26.
std::vector<std::string> pointBaseLines();

std::string fixture(const std::string& name);

}  // namespace lv::test
