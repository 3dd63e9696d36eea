// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting external programs without a shell.

#include <string>
#include <string_view>
#include <vector>

namespace lv {

// Splits a command line into words: blanks separate, double quotes group (the quotes
// themselves are dropped). No other character is special.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// What a started program gets besides its arguments. The descriptors stay the caller's
// (it closes them); -1 keeps the default.
struct ProgramStreams {
    int input = -1;                          // its standard input; default /dev/null
    int output = -1;                         // its standard output; default ours
    int error = -1;                          // its standard error; default ours
    std::vector<std::string> environment{};  // "NAME=value" entries added to ours
    // The program works for another program (the mailbox of sysop mode): the files it
    // creates follow the user's own umask, not the private one of the data directory.
    bool userFileMask = false;
    // The program and everything it starts get a process group of their own, so that
    // stopProgram ends them all.
    bool ownProcessGroup = false;
};

// Where a started program's standard output and error go when its ProgramStreams leave
// them as ours: `fd` (a program without a window that speaks for itself gives /dev/null,
// so that a packer's own words do not reach its user unexplained), -1 = ours again.
void setDefaultProgramOutput(int fd);

// Starts argv[0] (searched in PATH when it has no '/') with the given arguments in
// `workDir` (empty = current directory). Standard input is /dev/null unless `streams`
// says otherwise. Returns the process id, or -1 when the program could not be started.
// With `detached`, the program is not a child of ours (nothing to reap), it gets the
// user's own umask back (file_mask.h), and the result is 0 on success.
int startProgram(const std::vector<std::string>& argv, const std::string& workDir = {},
                 bool detached = false, const ProgramStreams& streams = {});

// True while the process runs. Once it has ended, `exitStatus` receives its exit code
// (128 + signal number when it was killed) and the process is reaped.
bool processRunning(int pid, int& exitStatus);

// A descriptor that turns readable once the program has ended, so that a wait can sleep
// until then; -1 when the system offers none. The caller closes it.
int programEndDescriptor(int pid);

// Leaves a program started by startProgram to run on its own: whatever it, or what it
// started, still writes to `errorPipe` (the read end of the pipe given as its standard
// error, closed here) is copied to our standard error, and it is reaped when it ends
// (`pid` < 0: it was reaped already).
void releaseProgram(int pid, int errorPipe);

// Kills a program started by startProgram (its whole group when it was started with one
// of its own) and reaps it.
void stopProgram(int pid);

}  // namespace lv
