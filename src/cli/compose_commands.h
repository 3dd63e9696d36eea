// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli's composing commands: compose (one message through the outgoing writer,
// as "Senden" writes it) and outgoing (the buffer files of the next call).

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"

namespace lv {

// `compose --to RECIPIENT [--to RECIPIENT ...] --subject TEXT [--text FILE|-] [--empty]
//  [--ref MESSAGE-ID]` or `compose --to ... --binary FILE [--subject TEXT] [--ref ...]`
// on an App opened with openCliApp (exclusive). The text (UTF-8) comes from FILE, from
// `in` with "-", and without --text from `in` unless that is a terminal; a text of
// nothing but blanks and line ends is refused unless --empty is given. With --binary the
// file is sent as a binary message; its subject (or, by its older name, --comment) is
// the description beside the file name. The message is filed into its boards and queued
// in the outgoing board; the settings are saved (message id counter). Prints
// "MID: <id> in den Ausgang gelegt". Exit 0, 1 when reading or writing failed, 2 for bad arguments
// (an empty recipient, --text with --binary, --comment without --binary or beside --subject), which
// change nothing.
int cliCompose(App& app, const std::vector<std::string>& args, std::FILE* in = stdin,
               std::FILE* out = stdout, std::FILE* err = stderr);

// `outgoing`: writes the outgoing buffer file(s) of the active box from the queued
// messages (Janus2: all of them) and prints one line per file: path TAB messages (with
// `json` a list of objects with file and messages). The messages stay queued. Exit 0, 1
// on a file error.
int cliOutgoing(App& app, std::FILE* out = stdout, std::FILE* err = stderr, bool json = false);

}  // namespace lv
