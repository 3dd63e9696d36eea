// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sysop mode: instead of calling the box, the net call command exchanges buffer files with
// a mailbox that runs on the same machine. The incoming buffer is taken from the import
// file and sorted, the outgoing buffer is appended to the export file or delivered to the
// Corvanthe mailbox program. The queued messages leave the outgoing board only once the
// export has really taken place.

#include <cstdint>
#include <string>

#include "app/app.h"
#include "compose/outgoing_buffers.h"

namespace lv {

inline constexpr const char* CORVANTHE_NOT_RUNNING_TEXT = "CORVANTHE läuft nicht!";
// Followed by the reason; the queued messages stay in the outgoing board.
inline constexpr const char* EXPORT_FAILED_TEXT = "Export fehlgeschlagen: ";
inline constexpr const char* IMPORT_FAILED_TEXT = "Import fehlgeschlagen: ";

// The programs before sorting and after exporting, and the mailbox program's sorter, are
// waited for at most this long; one still running then is killed.
inline constexpr std::int64_t SYSOP_PROGRAM_LIMIT_MS = 10 * 60 * 1000;
// An import file longer than this (what a signed 32-bit length holds) is not sorted.
inline constexpr std::int64_t SYSOP_IMPORT_MAX_BYTES = 0x7FFFFFFF;

// The note in the data directory of the import file that was sorted (its path and what
// it was: length, modification time, device and inode), written as soon as the sort is
// through. An exchange cut short before the file was deleted leaves it, and the next one
// deletes that same file instead of sorting it a second time.
inline constexpr const char* SYSOP_IMPORT_NOTE = "import.lst";

// The fixed names of the Corvanthe mailbox program.
inline constexpr const char* MAILBOX_ATOM = "QTNXISRUNNING";
inline constexpr const char* MAILBOX_INI = "qtnx.ini";  // in the configuration directory
inline constexpr const char* MAILBOX_MEMORY_FILE = "mem.dat";
inline constexpr const char* MAILBOX_BUFFER_NAME = "lorivane.puf";
inline constexpr const char* MAILBOX_SORT_LIST = "sort.lst";
inline constexpr const char* MAILBOX_SORTER = "janus/sorter";

struct SysopResult {
    // Everything that was to be done was done; else `failure` says what went wrong first.
    bool ok = true;
    std::string failure;
    // Messages that left the outgoing board because they were exported.
    int exported = 0;
};

// One exchange, after buildOutgoingBuffers(app, BufferForm::Janus) wrote `build`. Runs
// under the long-operation guard. With showNotices, faults are shown in boxes as well as
// logged; without (the automatic runs at start and end), they are only logged.
SysopResult sysopExchange(App& app, const OutgoingBuild& build, bool showNotices);

}  // namespace lv
