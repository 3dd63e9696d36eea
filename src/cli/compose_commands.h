#pragma once
// lorivane-cli's composing commands: compose (one message through the outgoing writer,
// as "Senden" writes it) and outgoing (the buffer files of the next call).

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"

namespace lv {

// `compose --to RECIPIENT [--to RECIPIENT ...] --subject TEXT [--text FILE]
//  [--ref MESSAGE-ID] [--binary FILE [--comment TEXT]]`
// on an App opened with openCliApp (exclusive). The text file (UTF-8) is the body of a
// text message; with --binary the file is sent as a binary message. The message is
// filed into its boards and queued in the outgoing board; the settings are saved
// (message id counter). Prints "MID: <id>". Exit 0, 1 when writing failed, 2 for bad
// arguments.
int cliCompose(App& app, const std::vector<std::string>& args, std::FILE* out = stdout,
               std::FILE* err = stderr);

// `outgoing`: writes the outgoing buffer file(s) of the active box from the queued
// messages (Janus2: all of them) and prints one line per file: path TAB messages. The
// messages stay queued. Exit 0, 1 on a file error.
int cliOutgoing(App& app, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace lv
