// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lorivane-cli's store commands: boards, list, show, check, import. They run over the store and
// the sorter of the program itself and print plain text, one item per line, in UTF-8
// (header bytes are taken as CP437).

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/cli_voice.h"
#include "store/timestamp.h"
#include "zconnect/sort.h"

namespace lv {

class Ui;
class Clock;

// What the commands need from the opened data directory; main fills it from the App.
struct StoreCliContext {
    StoreCliContext(Ui& ui, Clock& clock) : ui(ui), clock(clock) {}

    Ui& ui;
    Clock& clock;
    std::string dataPath;               // ends with '/'
    int boxNumber = 0;                  // 0..9
    PackedTimestamp referenceDate = 0;  // "new" = arrival at or after it, FLAG_READ clear
    SortSettings settings;              // for import: packer, filter, box and user name
    bool json = false;                  // one JSON document instead of the lines
    std::FILE* in = stdin;              // the buffer of `import -`
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

// A text from a header or a board name, for the terminal: control bytes (a TAB or line
// end would break the one-item-per-line form, an ESC could drive the terminal) become
// blanks, the rest is converted from CP437.
std::string shown(std::string_view oem);

// `boards`: one line per board,
//   id TAB name TAB messages TAB new TAB holdDays TAB lastArrival
// lastArrival as DD.MM.YYYY HH:MM:SS, "-" when none; with `json` a list of objects with
// these fields (lastArrival null when none).
int cliBoards(StoreCliContext& ctx);

// `list BOARD` (BOARD = id or exact name, board_lookup.h): one line per message,
//   number TAB flags TAB arrival TAB sender TAB subject
// flags as four hexadecimal digits (0x8000 = read); with `json` a list of objects with
// these fields and new and messageId. CLI_USAGE for a board that is not there.
int cliList(StoreCliContext& ctx, std::string_view board);

// `show --raw BOARD N`: the stored header fields as "KEY: value" lines (one EMP line per
// recipient), the arrival and flags, an empty line, then the body bytes unchanged. With
// `json` one object: board (id), number, header (the same fields, EMP a list), arrival,
// flags, binary, text (the body as the view converts it; null for a binary message).
// CLI_USAGE for a board or message that is not there.
int cliShow(StoreCliContext& ctx, std::string_view board, std::string_view number);

// `show BOARD N` as the message view shows it: the display lines (header block, state
// summary, wrapped body) for a window `width` pixels wide, without colours. The
// message's read flag is left as it is.
int cliShowView(StoreCliContext& ctx, std::string_view board, std::string_view number, int width);

// `check [--repair]`: every inconsistency of the store, one line each (or "keine
// Unstimmigkeiten"); CLI_FAILED when there was any. Reads only; with --repair the caller
// has opened the store with the data directory's lock, so that the opening pass put
// right what it can, and this reports what is left.
int cliCheck(StoreCliContext& ctx);

// `import FILE [--delete]`: sorts the buffer (unpacking it when needed) as "Puffer
// sortieren" does; the file is never renamed and is deleted only with `deleteAfter` and
// a sort without defect. Prints "Nachrichten: m, abgelegt: k, doppelt: d" (d: filings
// left out because the board held the message already). What is not a regular
// file (a named pipe would block the sort for ever, a directory holds no buffer) is
// refused before anything is opened. FILE "-" is the buffer on `in`, copied into the data
// directory first and removed after the sort. This form opens the box's store itself and
// sorts without the automatic reactions.
int cliImport(StoreCliContext& ctx, const std::string& file, bool deleteAfter);
// The same into a sort the caller prepared (lorivane-cli's App with its reactions).
int cliImport(StoreCliContext& ctx, SortContext& sort, const std::string& file, bool deleteAfter);

}  // namespace lv
