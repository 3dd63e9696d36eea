// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The demo's own directories. The demo rewrites box 0 and sorts its sample buffer, so it
// works only in a data directory it made itself (marked by a file of its own), never in
// another store; and where its directories lie in a place others can write to (the
// temporary directory), they must be this user's alone, or someone else could have put
// them there beforehand.

#include <string>

#include "platform/ui.h"

namespace lv {

// The file that marks a data directory as the demo's.
inline constexpr const char* DEMO_MARK_FILE = "demo-verzeichnis.txt";

// Takes `dataPath` (an existing directory, ending with '/') for the demo: true when it
// carries the mark, or holds no store (no settings file, no box's point data or board
// list) and then gets the mark. False, said on the Ui (Icon::Error) and nothing
// written, for another store.
bool claimDemoStore(Ui& ui, const std::string& dataPath);

// Makes `path` (ending with '/'; its parent exists) a directory only this user may use:
// created 0700 when missing; an existing one must be a directory (not a link) of this
// user with mode 0700. False, said on the Ui (Icon::Error), otherwise.
bool claimPrivateDirectory(Ui& ui, const std::string& path);

// The directories of `lorivane --demo` before its test box starts: the spool always
// private, the data directory private when it is the demo's default one (`ownDefault`),
// else created when missing; then the data directory claimed for the demo.
bool claimDemoDirectories(Ui& ui, const std::string& dataPath, const std::string& spool,
                          bool ownDefault);

}  // namespace lv
