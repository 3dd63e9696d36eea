// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening a data directory, the same for every program that works on one (the window, a
// batch call, lorivane-cli): the check that it is the user's alone, and the default files
// a program that changes it creates when they are missing.

#include <string>

#include "app/app.h"

namespace lv {

// The default receipt template, written to dat/empb.txt when it is missing.
extern const char* const DEFAULT_RECEIPT_TEMPLATE;

// Why the data directory at `dataPath` is not the user's alone, empty when it is: the data
// directory itself (its path resolved first, so one reached through a link is fine) or one
// of the program's directories in it that another user could write to (group or others
// may write, or another user owns it). A program's directory that is a link is judged by
// the directory it leads to; one that does not exist yet is fine. The text names the
// directory and its mode.
std::string unsafeDataDirectory(const std::string& dataPath);

// unsafeDataDirectory as a refusal: shows the reason ("Fehler") and returns false, before
// the program reads or writes anything there.
bool dataDirectoryIsPrivate(App& app);

// Creates what a program that changes the data directory needs and finds missing: dat/
// with the default receipt template and the program's other directories. Existing files
// are never rewritten. Readers (lorivane-cli boards, list, show) do not call it.
void createMissingDefaults(App& app);

}  // namespace lv
