// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real lorivane-cli (or lorivane), run as a script runs it: arguments, an
// environment, standard input from a pipe (or a terminal), and what it printed and
// returned.

#include <map>
#include <string>
#include <vector>

namespace lv::test {

// The programs of the build.
extern const std::string LORIVANE_CLI;
extern const std::string LORIVANE;

struct CliProcess {
    std::string program = LORIVANE_CLI;
    std::vector<std::string> args;  // after the program name
    std::string input;              // written to its standard input, which then ends
    // Standard input and output are a terminal (a pty) instead: `input` is typed on it
    // and nothing ends it, so a program that reads it waits.
    bool terminal = false;
    std::map<std::string, std::string> env;  // set on top of the test's environment
    std::string directory;                   // working directory; empty = the test's
};

struct CliOutcome {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

CliOutcome runCli(const CliProcess& process);

// Everything below `root` as "<relative path> <type> <mode>: <content or link>" lines
// in name order, to see that a command changed nothing byte for byte.
std::string directorySnapshot(const std::string& root);

}  // namespace lv::test
