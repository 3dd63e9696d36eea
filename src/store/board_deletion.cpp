// SPDX-License-Identifier: GPL-3.0-or-later
// "Löschen" on the board list: deleting selected boards and group rows, optionally
// writing the unsubscribe list result.lst for the box's list service.

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "platform/ui.h"
#include "store/boards.h"
#include "store/store_files.h"

namespace lv {

namespace {

constexpr std::string_view UNSUBSCRIBE_LIST = "result.lst";
// A list shorter than this holds no board name worth sending.
constexpr std::int64_t MIN_UNSUBSCRIBE_BYTES = 3;

// The boards the rows named when the selection was made, as ids in row order, each once.
// Ids stay valid while earlier rows' boards are deleted; indices would shift.
std::vector<std::uint32_t> resolveRows(const BoardTable& table,
                                       const std::vector<BoardListRow>& rows) {
    std::vector<std::uint32_t> ids;
    std::unordered_set<std::uint32_t> seen;
    auto take = [&](int index) {
        if (index >= FIRST_USER_BOARD && index <= table.boardLast() &&
            seen.insert(table.boards[index].boardId).second) {
            ids.push_back(table.boards[index].boardId);
        }
    };
    for (const BoardListRow& row : rows) {
        if (row.kind == BoardListRow::Kind::Board) {
            take(row.boardIndex);
        } else if (row.groupPath.size() > 1 && row.groupPath.back() == '/') {
            // Exactly the boards under the group: "/" alone would be every board.
            for (int i = FIRST_USER_BOARD; i <= table.boardLast(); ++i) {
                if (table.boards[i].name.starts_with(row.groupPath)) {
                    take(i);
                }
            }
        }
    }
    return ids;
}

}  // namespace

BoardDeletionResult deleteBoardsFromList(Ui& ui, BoardTable& table,
                                         const std::vector<BoardListRow>& rows,
                                         const BoardDeletionPaths& paths) {
    BoardDeletionResult result;
    if (rows.empty()) {
        return result;
    }
    if (!ui.askYesNo("Wirklich löschen?", "Sicherheitsabfrage", Icon::Question)) {
        return result;
    }
    const bool unsubscribe =
        ui.askYesNo("Bretter auch abbestellen?", "Sicherheitsabfrage", Icon::Question);
    return deleteListedBoards(table, rows, unsubscribe, paths);
}

BoardDeletionResult deleteListedBoards(BoardTable& table, const std::vector<BoardListRow>& rows,
                                       bool unsubscribe, const BoardDeletionPaths& paths) {
    BoardDeletionResult result;
    result.asked = true;
    std::string unsubscribeList;
    for (const std::uint32_t id : resolveRows(table, rows)) {
        const std::optional<int> index = boardIndexById(table, id);
        if (!index) {
            continue;
        }
        const std::string name = table.boards[*index].name;
        if (deleteBoard(table, paths.messageDir, *index)) {
            ++result.deleted;
            if (unsubscribe && !name.starts_with(">>")) {
                unsubscribeList += blankControlBytes(name);
                unsubscribeList += "\r\n";
            }
        }
    }

    if (unsubscribe) {
        // Sending the list is the list service's work (automatic message to its address);
        // the caller does it when unsubscribeReady is set.
        result.unsubscribeListPath = paths.dataPath + std::string(UNSUBSCRIBE_LIST);
        if (store::replaceFileAtomically(result.unsubscribeListPath, unsubscribeList)) {
            result.unsubscribeReady =
                static_cast<std::int64_t>(unsubscribeList.size()) >= MIN_UNSUBSCRIBE_BYTES;
        }
    }
    saveBoardList(paths.boardListPath, table);
    return result;
}

}  // namespace lv
