// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exporting boards of the store into a Maildir++ tree or an mbox file, for mail tools.
// The store is only read (each board's index and body file under the shared store lock,
// as every reader does), so an export runs while the program works on the store. An
// export into a target that holds the record of an earlier one adds only the messages
// that are not in it yet; messages the store has dropped since stay in the target.

#include <functional>
#include <string>
#include <vector>

#include "store/boards.h"

namespace lv {

class Ui;

enum class ExportFormat { Maildir, Mbox };

// Messages written into a Maildir before its files are flushed and renamed into place.
inline constexpr std::size_t MAILDIR_COMMIT_BATCH = 10000;

struct ExportProgress {
    std::string boardName;  // as stored
    int board = 0;          // 1 .. boards: the board being exported
    int boards = 0;
    int added = 0;           // of this board so far
    int known = 0;           // of this board: in the target before
    double fraction = 0;     // of the whole export
    bool boardDone = false;  // the last report of this board
};
using ExportProgressReport = std::function<void(const ExportProgress&)>;

enum class ExportStatus {
    Done,
    RecordUnreadable,  // the target's record exists but cannot be read; nothing written
    NotAMaildir,       // a directory that holds other files and no Maildir; nothing written
    WriteFailed,       // the target could not be written; what was written before stays
};

struct ExportSummary {
    ExportStatus status = ExportStatus::Done;
    int added = 0;
    int known = 0;
    int unreadable = 0;  // messages whose body the store did not hold whole; left out
    std::string failedPath;
};

// Exports the boards at `boards` (indices into `table`) of the store in `messageDir` into
// `target`: a Maildir directory (ending with '/', made when missing; an existing one must
// be empty or a Maildir already) or an mbox file
// (messages appended; the file is written beside itself and renamed). `progress` is called
// as messages are written and once at the end of each board.
ExportSummary exportBoards(Ui& ui, const std::string& messageDir, const BoardTable& table,
                           const std::vector<int>& boards, ExportFormat format,
                           const std::string& target, const ExportProgressReport& progress);

// The text of a summary that is not Done, for the user.
std::string exportFailureText(const ExportSummary& summary);

}  // namespace lv
