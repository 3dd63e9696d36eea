// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands_reading.h"

#include <algorithm>
#include <utility>

#include "app/long_operation.h"
#include "compose/unsubscribe.h"
#include "platform/encoding.h"
#include "store/crunch.h"
#include "store/record_identity.h"
#include "system/frame.h"
#include "view/board_rows.h"
#include "view/browser.h"
#include "view/message_rows.h"
#include "view/message_view.h"
#include "view/navigation.h"

namespace lv {

namespace {

// Runs the reading commands on the boards: walking through messages, deleting, crunching, holding,
// marking and sorting. Selected rows become record numbers through the browser's row tables, and
// those numbers hold only until the list is loaded again, so a walk remembers messages by
// identity. A walk is a loop around showAndWait, which handles events until a command asks for the
// next message or leaves the message level. Deletions made meanwhile collect in walkDeletes and
// are carried out together by finishWalk.
bool isNew(const App& app, int r) {
    return isNewMessage(recordArrival(app.messageList, r), recordFlags(app.messageList, r),
                        app.settings.point.referenceDate);
}

// Does not check the index; where currentBoard may be out of range, boardValid has to be asked
// first.
Board& currentBoard(App& app) {
    return app.boards.boards[static_cast<std::size_t>(app.currentBoard)];
}

bool boardValid(const App& app) {
    return app.currentBoard >= 0 && app.currentBoard <= app.boards.boardLast();
}

void reloadCurrentList(App& app) {
    loadMessageList(app.ui, app.messageList, app.box.messageDir, currentBoard(app));
}

// Removes the records in deleteMark from the current board and loads its list again.
void compactAndReload(App& app) {
    {
        // The block ends the long operation before the list is loaded again.
        LongOperation busy(app);
        compactCurrentBoard(app.ui, app.messageList, currentBoard(app));
    }
    reloadCurrentList(app);
}

// Shows record r and waits until the user leaves level 2, asks for the next message or
// quits. False when the walk has to stop.
bool showAndWait(App& app, int r) {
    BrowserState& b = app.browser;
    app.currentMessage = r;
    showCurrentMessage(app);
    refreshView(app);
    // Commands run while this loop waits and steer it through shared state: deleteCommand, for
    // one, sets nextRequested during a walk to move on.
    while (app.viewLevel == ViewLevel::Message && !b.nextRequested && !app.quitRequested) {
        if (!app.ui.waitForEvent()) {
            // No event can come any more: nobody is left to read on.
            b.nextRequested = false;
            return false;
        }
    }
    // Must be cleared before returning; left set, it would end the wait for the next message at
    // once.
    b.nextRequested = false;
    return app.viewLevel == ViewLevel::Message && !app.quitRequested;
}

// The board is kept by its id, not its index, so that removeWalkDeletions still finds it when
// another board has become current or the table has changed.
void startWalk(App& app) {
    BrowserState& b = app.browser;
    b.walkMode = true;
    b.walkBoardId = currentBoard(app).boardId;
    b.walkDeletes.clear();
}

// The end of both walks: one compaction for all deletions, then back to the list.
void finishWalk(App& app) {
    BrowserState& b = app.browser;
    b.walkMode = false;
    if (!b.walkDeletes.empty()) {
        removeWalkDeletions(app);
        // The user has already gone back to the list, which now lacks the deleted messages. If the
        // level is still Message, the refresh below does this job after the switch to the list.
        if (app.viewLevel == ViewLevel::MessageList) {
            refreshView(app);
        }
    }
    if (app.viewLevel == ViewLevel::Message) {
        app.viewLevel = ViewLevel::MessageList;
        refreshView(app);
    }
}

// The criterion is the position in the choice offered by sortMessageList: 0 subject, 1 sender,
// otherwise the arrival. Subject and sender are upper-cased, so "test" and "TEST" give equal keys.
std::string sortKey(const MessageList& list, int r, int criterion) {
    switch (criterion) {
        case 0:
            return upperCase(utf8ToLatin1(oemToUtf8(recordField(list, r, SLOT_SUBJECT))));
        case 1:
            return upperCase(senderDisplayName(recordField(list, r, SLOT_SENDER)));
        default:
            return std::to_string(recordArrival(list, r));
    }
}

}  // namespace

std::vector<int> selectedRows(App& app) {
    std::vector<int> rows = app.ui.listSelection();
    std::sort(rows.begin(), rows.end());
    // std::unique removes only neighbouring duplicates, which is why the sort comes first: 4, 1, 4
    // becomes 1, 4.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::vector<BoardListRow> selectedBoardRows(App& app) {
    const BrowserState& b = app.browser;
    std::vector<BoardListRow> rows;
    for (int row : selectedRows(app)) {
        // Rows outside the table are passed over, so the result can be shorter than the selection,
        // or empty.
        if (row < 0 || row >= static_cast<int>(b.rowBoard.size())) {
            continue;
        }
        BoardListRow r;
        const int board = b.rowBoard[static_cast<std::size_t>(row)];
        // A negative entry in rowBoard marks a group row, whose text stands at the same position
        // in rowGroup.
        if (board < 0) {
            r.kind = BoardListRow::Kind::Group;
            // The first character of the group text is not part of the path and is cut off. The
            // text must not be empty, since substr(1) would then throw.
            r.groupPath = b.boardPath + b.rowGroup[static_cast<std::size_t>(row)].substr(1);
        } else {
            r.boardIndex = board;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

// Gives record numbers in row order. They hold only until the list is reloaded or sorted.
std::vector<int> selectedRecords(App& app) {
    std::vector<int> records;
    for (int row : selectedRows(app)) {
        if (row >= 0 && row < static_cast<int>(app.browser.rowMessage.size())) {
            records.push_back(app.browser.rowMessage[static_cast<std::size_t>(row)]);
        }
    }
    return records;
}

void readCommand(App& app) {
    // During a walk this key means "next". Going on to readingSequence would start a second walk
    // inside the first and clear the deletions collected so far.
    if (app.viewLevel == ViewLevel::Message || app.browser.walkMode) {
        nextOrBoard(app);
        return;
    }
    if (app.viewLevel == ViewLevel::BoardList) {
        showMessage(app.ui, "Sie müssen im Inhaltsmodus sein!");
        return;
    }
    // Row and scroll position are taken before the walk switches to the message level.
    app.browser.savedMessageTop = app.ui.listTopRow();
    app.browser.savedMessageRow = app.ui.listCaretRow();
    readingSequence(app);
}

void readingSequence(App& app) {
    BrowserState& b = app.browser;
    if (app.viewLevel != ViewLevel::MessageList || !boardValid(app)) {
        return;
    }
    std::vector<int> rows = selectedRows(app);
    // With nothing selected the walk covers the new messages instead; that function calls
    // startWalk itself, so it must not have been called here.
    if (rows.empty()) {
        walkThroughNewMessages(app);
        return;
    }
    startWalk(app);
    // By identity: a command during the walk may reload and renumber the list.
    std::vector<std::string> selected;
    for (int row : rows) {
        if (row >= 0 && row < static_cast<int>(b.rowMessage.size())) {
            selected.push_back(
                recordIdentity(app.messageList, b.rowMessage[static_cast<std::size_t>(row)]));
        }
    }
    app.viewLevel = ViewLevel::Message;
    for (const std::string& identity : selected) {
        // A message that is no longer in the list gives no positive number and is skipped, and the
        // walk goes on with the next one.
        const int r = findRecord(app.messageList, identity);
        if (r > 0 && !showAndWait(app, r)) {
            break;
        }
    }
    finishWalk(app);
}

void walkThroughNewMessages(App& app) {
    BrowserState& b = app.browser;
    startWalk(app);
    app.viewLevel = ViewLevel::Message;
    bool found = false;
    // The count is asked for again on each turn, because a command during the walk may have
    // reloaded the list with a different length.
    for (int r = 1; r <= recordCount(app.messageList); ++r) {
        if (!isNew(app, r)) {
            continue;
        }
        found = true;
        if (!showAndWait(app, r)) {
            break;
        }
        // Where the shown message stands now, should a reload have moved it.
        r = app.currentMessage;
    }
    b.walkMode = false;
    if (!found) {
        showMessage(app.ui, "Keine Neueinträge gefunden");
    }
    // Needed even when nothing was found: the level was set to Message above and has to return to
    // the list.
    finishWalk(app);
}

// What is deleted depends on the level: the message being read, the selected messages, or the
// selected boards and groups. Messages on hold are never marked for removal here. In a walk the
// message is only noted for later; otherwise the board is compacted at once and its list loaded
// again.
void deleteCommand(App& app) {
    BrowserState& b = app.browser;
    switch (app.viewLevel) {
        case ViewLevel::Message: {
            const int n = app.currentMessage;
            if ((recordFlags(app.messageList, n) & FLAG_HELD) != 0) {
                showMessage(app.ui, "Nachricht ist auf HALTEN gestellt!");
                return;
            }
            // While reading, the question depends on a setting; for selected rows of the list it
            // is asked regardless.
            if ((app.settings.settings.generalFlags & GENERAL_DELETE_QUESTION) != 0 &&
                !app.ui.askYesNo("Wirklich löschen?", "Sicherheitsabfrage", Icon::Question)) {
                return;
            }
            // Compacting now would renumber the records in the middle of the walk. The identity is
            // noted instead, and nextRequested makes showAndWait return so that the walk goes on.
            if (b.walkMode) {
                b.walkDeletes.push_back(recordIdentity(app.messageList, n));
                b.nextRequested = true;
                return;
            }
            // The compaction removes what is in deleteMark, so marks left from earlier must go
            // first.
            app.messageList.deleteMark.clear();
            app.messageList.deleteMark.insert(n);
            compactAndReload(app);
            // The shown message is gone; changing the level also lets the code after the switch
            // bring the board's entry up to date.
            app.viewLevel = ViewLevel::MessageList;
            break;
        }
        case ViewLevel::MessageList: {
            std::vector<int> rows = selectedRows(app);
            if (rows.empty()) {
                showMessage(app.ui, NO_ROWS_SELECTED);
                return;
            }
            if (!app.ui.askYesNo("Wirklich löschen?", "Sicherheitsabfrage", Icon::Question)) {
                return;
            }
            app.messageList.deleteMark.clear();
            for (int row : rows) {
                if (row < 0 || row >= static_cast<int>(b.rowMessage.size())) {
                    continue;
                }
                const int r = b.rowMessage[static_cast<std::size_t>(row)];
                // Held messages are left out without a notice: of three selected rows with one on
                // hold, two are removed.
                if ((recordFlags(app.messageList, r) & FLAG_HELD) == 0) {
                    app.messageList.deleteMark.insert(r);
                }
            }
            compactAndReload(app);
            break;
        }
        case ViewLevel::BoardList: {
            const std::vector<BoardListRow> rows = selectedBoardRows(app);
            if (rows.empty()) {
                showMessage(app.ui, NO_ROWS_SELECTED);
                return;
            }
            // Done before the deletion, so that no list of a board about to go stays loaded.
            releaseMessageList(app.messageList);
            sendUnsubscribeList(
                app, deleteBoardsFromList(app.ui, app.boards, rows,
                                          {app.dataPath, app.box.messageDir, app.box.boardList}));
            // Deleting boards can shift the indices behind them, so the old index might name a
            // different board.
            app.currentBoard = 0;
            break;
        }
    }
    if (app.viewLevel == ViewLevel::MessageList && boardValid(app)) {
        const int count = recordCount(app.messageList);
        // The arrival is taken from the last record, whose number equals the count; an emptied
        // board gets 0.
        currentBoard(app).lastArrival = count > 0 ? recordArrival(app.messageList, count) : 0;
        currentBoard(app).countsStale = true;
    }
    if (app.viewLevel != ViewLevel::Message) {
        refreshView(app);
    }
}

void removeWalkDeletions(App& app) {
    BrowserState& b = app.browser;
    // Takes the marks and empties the queue in one step, so they are not processed twice, even if
    // the board is gone and the function returns early.
    const std::vector<std::string> marked = std::exchange(b.walkDeletes, {});
    const std::optional<int> index = boardIndexById(app.boards, b.walkBoardId);
    if (marked.empty() || !index) {
        return;
    }
    Board& board = app.boards.boards[static_cast<std::size_t>(*index)];
    MessageList& list = app.messageList;
    // The user may have opened another board since the walk began. The walk's own board is then
    // loaded in its place, and the reload at the end brings the current one back.
    if (!list.loaded || list.boardId != board.boardId) {
        loadMessageList(app.ui, list, app.box.messageDir, board);
    }
    // Turns the identities into the record numbers of the list as loaded now; numbers noted during
    // the walk could be out of date.
    list.deleteMark = findRecords(list, marked);
    {
        LongOperation busy(app);
        compactCurrentBoard(app.ui, list, board);
    }
    if (app.viewLevel != ViewLevel::BoardList && boardValid(app)) {
        reloadCurrentList(app);
    }
}

void crunchAllBoards(App& app) {
    if (!app.ui.askYesNo("Wirklich alle Bretter crunchen?", "Frage", Icon::Question)) {
        return;
    }
    LongOperation busy(app);
    const int remembered = app.currentBoard;
    app.ui.openProgress("Crunche...");
    // One timestamp for the whole run, so the last board is judged by the same time as the first
    // even when crunching takes long.
    const PackedTimestamp now = timestampNow();
    int removed = 0;
    const int last = app.boards.boardLast();
    for (int i = 0; i <= last; ++i) {
        // With five boards last is 4 and the steps are 0, 0.25, 0.5, 0.75 and 1. A single board
        // has last 0, so the division is avoided.
        app.ui.setProgress(last > 0 ? static_cast<double>(i) / last : 1.0);
        // Every board is worked on through the shared message list, which therefore no longer
        // belongs to the current board afterwards; hence the release and the reload below.
        removed += crunchBoard(app.ui, app.messageList, app.box.messageDir,
                               app.boards.boards[static_cast<std::size_t>(i)], now);
    }
    releaseMessageList(app.messageList);
    app.ui.closeProgress();
    app.currentBoard = remembered;
    showMessage(app.ui, "Insgesamt wurden <" + std::to_string(removed) + "> Nachrichten gelöscht");
    if (app.viewLevel != ViewLevel::BoardList && boardValid(app)) {
        reloadCurrentList(app);
    }
    refreshView(app);
}

void holdRelease(App& app) {
    MessageList& list = app.messageList;
    if (app.viewLevel == ViewLevel::MessageList) {
        const std::vector<int> rows = selectedRows(app);
        if (rows.empty()) {
            showMessage(app.ui, NO_ROWS_SELECTED);
            return;
        }
        for (int row : rows) {
            if (row >= 0 && row < static_cast<int>(app.browser.rowMessage.size())) {
                const int r = app.browser.rowMessage[static_cast<std::size_t>(row)];
                // Exclusive or flips the mark of each row separately: in a mixed selection the
                // held messages are released and the others held.
                setRecordFlags(list, r, recordFlags(list, r) ^ FLAG_HELD);
            }
        }
    } else if (app.viewLevel == ViewLevel::Message) {
        const int r = app.currentMessage;
        if (r >= 1 && r <= recordCount(list)) {
            setRecordFlags(list, r, recordFlags(list, r) ^ FLAG_HELD);
        }
    } else {
        showMessage(app.ui, "Sie befinden sich in keinem Brett");
        return;
    }
    refreshView(app);
}

// Sets the read flag on all records, then adjusts the board's own entry to match: no new messages,
// and a last arrival derived from the reference date instead of from the last record.
void markAllOld(App& app) {
    if (app.viewLevel == ViewLevel::BoardList) {
        showMessage(app.ui, "Sie befinden sich in keinem Brett");
        return;
    }
    if (!boardValid(app)) {
        return;
    }
    MessageList& list = app.messageList;
    for (int r = 1; r <= recordCount(list); ++r) {
        setRecordFlags(list, r, recordFlags(list, r) | FLAG_READ);
    }
    list.messageListDirty = true;
    Board& board = currentBoard(app);
    board.newCount = 0;
    board.lastArrival = beforeReference(app.settings.point.referenceDate);
    board.countsStale = true;
    refreshView(app);
}

// While reading, the message becomes unread again, is remembered in lastResubmitted, and the
// reader moves on. In the list it looks for the next new message with resubmissionMode set.
void resubmission(App& app) {
    BrowserState& b = app.browser;
    if (app.viewLevel == ViewLevel::Message && boardValid(app)) {
        const int r = app.currentMessage;
        if (r >= 1 && r <= recordCount(app.messageList)) {
            // The complement makes the expression an int, so it has to be cast back to the flag
            // type.
            setRecordFlags(app.messageList, r,
                           static_cast<MessageFlags>(recordFlags(app.messageList, r) & ~FLAG_READ));
            currentBoard(app).newCount += 1;
            currentBoard(app).countsStale = true;
            b.lastResubmitted = r;
        }
        nextOrBoard(app);
    } else if (app.viewLevel == ViewLevel::MessageList) {
        // The mode applies to this one call only and is switched off again right after it.
        b.resubmissionMode = true;
        nextNewMessage(app);
        b.resubmissionMode = false;
    } else if (app.viewLevel == ViewLevel::BoardList) {
        showMessage(app.ui, "Sie befinden sich in keinem Brett");
    }
}

void markNewMessages(App& app) {
    if (app.viewLevel == ViewLevel::BoardList) {
        showMessage(app.ui, "Sie befinden sich in keinem Brett");
        return;
    }
    if (app.viewLevel != ViewLevel::MessageList) {
        showMessage(app.ui, "Sie dürfen keine Nachricht lesen!");
        return;
    }
    // Starts from the rows already selected, so new messages are added to the selection: with row
    // 2 selected and rows 2 and 5 new, the result is 2, 5.
    std::vector<int> rows = selectedRows(app);
    for (std::size_t row = 0; row < app.browser.rowMessage.size(); ++row) {
        if (isNew(app, app.browser.rowMessage[row])) {
            rows.push_back(static_cast<int>(row));
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    app.ui.setListSelection(rows);
}

// With select false the list of rows stays empty, which clears the selection.
void selectAllRows(App& app, bool select) {
    std::vector<int> rows;
    if (select) {
        const auto n = static_cast<std::size_t>(app.browser.rows.count);
        rows.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            rows.push_back(static_cast<int>(i));
        }
    }
    app.ui.setListSelection(rows);
}

void sortMessageList(App& app) {
    if (app.viewLevel == ViewLevel::Message) {
        showMessage(app.ui, "Sie dürfen keine Nachricht lesen!");
        return;
    }
    if (app.viewLevel == ViewLevel::BoardList) {
        showMessage(app.ui, "Bitte gehen Sie in ein Brett");
        return;
    }
    const int criterion =
        app.ui.choose("Nach welchem Kriterium sortieren?", "Betreff|Absender|Datum", 0);
    MessageList& list = app.messageList;
    const int n = recordCount(list);
    // Each key is computed once and kept beside a copy of its node, so the nodes can be written
    // back in the new order without overwriting one still needed.
    std::vector<std::pair<std::string, MessageList::Node>> keyed;
    keyed.reserve(static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r) {
        keyed.emplace_back(sortKey(list, r, criterion),
                           list.nodes[static_cast<std::size_t>(r - 1)]);
    }
    // Swapping neighbours only when the first key is greater, until nothing moves, is a
    // stable sort: equal keys keep their order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The position in nodes is the record number less one, so sorting renumbers the messages.
    // Record numbers and row tables from before are out of date until the refresh.
    for (int r = 0; r < n; ++r) {
        list.nodes[static_cast<std::size_t>(r)] = keyed[static_cast<std::size_t>(r)].second;
    }
    // Marks the new order as a change to the list, as markAllOld does for its flags.
    list.messageListDirty = true;
    refreshView(app);
}

}  // namespace lv
