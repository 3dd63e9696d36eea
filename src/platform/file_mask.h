// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file-creation mask (umask) of the program.
//
// Everything the program keeps in its data directory is private mail, so the executables
// create files 0600 and directories 0700 whatever umask they were started with. Files
// written for the user or another program, and the programs started for the user, get
// the user's own umask back.

namespace lv {

// The mask the program works under: no access for group and others.
inline constexpr unsigned PRIVATE_FILE_MASK = 077;

// Sets the umask to PRIVATE_FILE_MASK. The first call remembers the umask the program
// was started with as the user's own.
void keepCreatedFilesPrivate();

// The user's own umask: the one remembered by keepCreatedFilesPrivate, else the current
// one.
unsigned userFileMask();

// In a child process between fork and exec (async-signal-safe): gives back the user's
// own umask when keepCreatedFilesPrivate had replaced it.
void restoreUserFileMask();

}  // namespace lv
