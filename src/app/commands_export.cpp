// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands_export.h"

#include <cstdlib>
#include <set>

#include "app/commands_reading.h"
#include "app/long_operation.h"
#include "export/board_export.h"
#include "system/frame.h"

namespace lv {
namespace {

// The boards of the rows in board list order: a group row stands for every board below it.
std::vector<int> boardsOfRows(const BoardTable& table, const std::vector<BoardListRow>& rows) {
    // The set sorts the indices and drops duplicates: board 5 selected by itself and again through
    // a group holding 2 and 5 gives 2, 5, so it is exported once.
    std::set<int> boards;
    for (const BoardListRow& row : rows) {
        if (row.kind == BoardListRow::Kind::Board) {
            if (row.boardIndex >= 0 && row.boardIndex <= table.boardLast())
                boards.insert(row.boardIndex);
            continue;
        }
        for (int i = 0; i <= table.boardLast(); ++i) {
            // Searching at position 0 only makes this a prefix test: the name must begin with the
            // group's path.
            if (table.boards[static_cast<std::size_t>(i)].name.rfind(row.groupPath, 0) == 0)
                boards.insert(i);
        }
    }
    return {boards.begin(), boards.end()};
}

}  // namespace

void exportBoardsCommand(App& app) {
    const std::vector<int> boards = boardsOfRows(app.boards, selectedBoardRows(app));
    if (boards.empty()) {
        showMessage(app.ui, NO_ROWS_SELECTED);
        return;
    }
    // getenv returns null when HOME is unset; the chooser then gets an empty start directory
    // instead of a null pointer.
    const char* home = std::getenv("HOME");
    const std::string target = app.ui.chooseDirectory(EXPORT_TITLE, home != nullptr ? home : "");
    if (target.empty())
        return;
    // Marks changed in the window reach the files first, so that the export sees them.
    if (app.messageList.messageListDirty)
        releaseMessageList(app.messageList);
    ExportSummary summary;
    {
        // The block ends the long operation, with its progress window already closed, before a
        // result or an error is shown.
        LongOperation busy(app);
        app.ui.openProgress("Exportiere...");
        summary = exportBoards(app.ui, app.box.messageDir, app.boards, boards,
                               ExportFormat::Maildir, target,
                               [&app](const ExportProgress& p) { app.ui.setProgress(p.fraction); });
        app.ui.closeProgress();
    }
    // The counts are reported only for a finished export; any other status is shown as an error
    // instead.
    if (summary.status != ExportStatus::Done) {
        app.ui.messageBox(exportFailureText(summary), "Fehler", Icon::Error);
        return;
    }
    showMessage(app.ui, std::to_string(summary.added) + " Nachrichten exportiert, " +
                            std::to_string(summary.known) + " waren schon im Verzeichnis");
}

}  // namespace lv
