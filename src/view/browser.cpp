// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/browser.h"

#include "app/app.h"
#include "store/record_identity.h"
#include "view/board_rows.h"
#include "view/main_layout.h"
#include "view/message_rows.h"
#include "view/message_view.h"
#include "view/threading.h"

namespace lv {

namespace {

// The list stands 10 pixels from either side of the window; its frame, its scroll bar
// and the margins of a row take about 30 more.
constexpr int LIST_TEXT_INSET = 20 + 30;

// The list and the scroll bar exclude each other: levels 0 and 1 show the list, level 2 the scroll
// bar. The focus moves only to a visible list.
void showList(App& app, bool list) {
    app.ui.setMainControlVisible(CTRL_LIST, list);
    app.ui.setMainControlVisible(CTRL_SCROLLBAR, !list);
    if (list) {
        app.ui.focusList();
    }
}

void placeRows(App& app, ListRows rows, int top, int caret) {
    // The browser state keeps its own copy because the argument is moved away on the next line;
    // the count test below relies on that copy.
    app.browser.rows = rows;
    app.ui.showListRows(std::move(rows));
    app.ui.setListTopRow(top);
    // A fresh list box has its caret on the first row; a list that starts without a
    // caret would make Enter do nothing.
    if (app.browser.rows.count > 0) {
        app.ui.setListCaret(caret);
    }
}

// Recounts from a loaded list, whose records are numbered from 1. It leaves countsStale and
// lastArrival alone, so refreshCounts can still settle both later.
void countFromList(Board& board, const MessageList& list, PackedTimestamp ref) {
    board.messageCount = recordCount(list);
    board.newCount = 0;
    for (int r = 1; r <= board.messageCount; ++r) {
        board.newCount += isNewMessage(recordArrival(list, r), recordFlags(list, r), ref) ? 1 : 0;
    }
}

// The characters a row of the list shows: the list's width less its frame, scroll bar
// and the rows' margins.
int listRowChars(App& app) {
    return charactersFitting(app, app.ui.mainWindowGeometry().width - LIST_TEXT_INSET);
}

void showBoardList(App& app) {
    BrowserState& b = app.browser;
    releaseMessageList(app.messageList);
    // The counts must be current before the rows are built, because the row texts contain them.
    refreshCounts(app);
    app.locationTitle = b.boardPath == "/" ? "Hauptmenü" : boardNameText(b.boardPath);
    const PackedTimestamp ref = app.settings.point.referenceDate;
    BoardRows rows = app.settings.settings.boardTreeView
                         ? boardTreeRows(app.boards, ref, listRowChars(app))
                         : boardLevelRows(app.boards, b.boardPath, ref, listRowChars(app));
    b.rowBoard = std::move(rows.rowBoard);
    b.rowGroup = std::move(rows.rowGroup);
    b.rowMessage.clear();
    app.ui.setLocationText(app.locationTitle);
    showList(app, true);
    // back() needs a non-empty stack; goBack therefore never removes the last entry.
    const ListPosition p = b.positionStack.back();
    // The row function is kept by the browser state and handed to the interface, so the texts sit
    // in a shared vector that outlives this call and is not duplicated with each copy.
    auto texts = std::make_shared<const std::vector<std::string>>(std::move(rows.rows));
    placeRows(app,
              {static_cast<int>(texts->size()),
               [texts](int row) { return (*texts)[static_cast<std::size_t>(row)]; }},
              p.top, p.caret);
}

// The location line of levels 1 and 2: the current board with the counts of its list
// as they are now.
void showBoardTitle(App& app, Board& board) {
    const MessageList& list = app.messageList;
    if (board.countsStale && list.loaded && list.boardId == board.boardId) {
        // The title counts what the list holds now (the mark stays for the board list).
        countFromList(board, list, app.settings.point.referenceDate);
    }
    // The total comes straight from the loaded list, while the number of new messages is the
    // board's own and was recounted above only if it was stale.
    app.locationTitle =
        messageListTitle(boardNameText(board.name), recordCount(list), board.newCount);
    app.ui.setLocationText(app.locationTitle);
}

// threadMessageList fixes the order of the rows, and rowMessage records which message each row
// stands for, which enterSelection needs. The row texts themselves are made on demand. With
// currentBoard out of range the display stays as it is.
void showMessageList(App& app) {
    BrowserState& b = app.browser;
    if (app.currentBoard < 0 || app.currentBoard > app.boards.boardLast()) {
        return;
    }
    Board& board = app.boards.boards[static_cast<std::size_t>(app.currentBoard)];
    const MessageList& list = app.messageList;
    const PackedTimestamp ref = app.settings.point.referenceDate;
    showBoardTitle(app, board);
    b.rowMessage.clear();
    b.rowBoard.clear();
    b.rowGroup.clear();
    auto order = std::make_shared<const std::vector<ThreadRow>>(threadMessageList(list));
    b.rowMessage.reserve(order->size());
    // A row index, not a record number: if the rows hold records 1, 4, 2 and 3 and only 2 and 3
    // are new, firstNew becomes 2.
    int firstNew = -1;
    for (const ThreadRow& t : *order) {
        if (firstNew < 0 &&
            isNewMessage(recordArrival(list, t.record), recordFlags(list, t.record), ref)) {
            firstNew = static_cast<int>(b.rowMessage.size());
        }
        b.rowMessage.push_back(t.record);
    }
    int top = 0;
    int caret = 0;
    if (firstNew >= 0) {
        top = firstNew;
        caret = firstNew;
    }
    // openBoard sets both saved values to -1, so a newly opened board starts at its first new
    // message, or at row 0 without one. After a message has been opened from the list, the place
    // saved by enterSelection wins.
    if (b.savedMessageTop >= 0) {
        top = b.savedMessageTop;
    }
    if (b.savedMessageRow >= 0) {
        caret = b.savedMessageRow;
    }
    showList(app, true);
    // A row is made when it is shown; should the list be reloaded before the rows are
    // made again, a row whose record is gone stays empty.
    const int boardIndex = app.currentBoard;
    const int rowChars = listRowChars(app);
    // The row function holds app by reference and reads the message list as it is at the time of
    // the call, so it must not outlive app. The order, reference date and row width stay those of
    // this build.
    placeRows(app,
              {static_cast<int>(order->size()),
               [&app, order, boardIndex, ref, rowChars](int row) {
                   const ThreadRow& t = (*order)[static_cast<std::size_t>(row)];
                   if (t.record > recordCount(app.messageList)) {
                       return std::string();
                   }
                   return messageRowText(app.messageList, t.record, t.depth, boardIndex, ref,
                                         rowChars);
               }},
              top, caret);
}

// The message and the location line together: a command at level 2 may have changed
// the message's flags or its board's counts.
void showMessageLevel(App& app) {
    updateShownMessage(app);
    if (app.currentBoard >= 0 && app.currentBoard <= app.boards.boardLast()) {
        showBoardTitle(app, app.boards.boards[static_cast<std::size_t>(app.currentBoard)]);
    }
    showList(app, false);
    drawView(app, app.browser.viewTop);
}

// Both values are narrowed to 16 bits. Only the board list keeps its place this way; the message
// list uses savedMessageTop and savedMessageRow.
ListPosition currentListPosition(App& app) {
    return {static_cast<std::int16_t>(app.ui.listTopRow()),
            static_cast<std::int16_t>(app.ui.listCaretRow())};
}

}  // namespace

// Singular and plural are chosen separately for both numbers: 12 messages with 1 new give "TEST
// (12 Einträge, 1 neuer)", 1 message with none new gives "TEST (1 Eintrag, keine neuen)".
std::string messageListTitle(const std::string& boardName, int messages, int newMessages) {
    std::string t = boardName + " (" + std::to_string(messages) +
                    (messages == 1 ? " Eintrag, " : " Einträge, ");
    if (newMessages > 0) {
        t += std::to_string(newMessages) + (newMessages == 1 ? " neuer" : " neue");
    } else {
        t += "keine neuen";
    }
    return t + ")";
}

// Redraws from the stored state, so callers change viewLevel, boardPath or the current board and
// message first and call this last.
void refreshView(App& app) {
    switch (app.viewLevel) {
        case ViewLevel::BoardList:
            showBoardList(app);
            break;
        case ViewLevel::MessageList:
            showMessageList(app);
            break;
        case ViewLevel::Message:
            showMessageLevel(app);
            break;
    }
}

void refreshCounts(App& app) {
    const PackedTimestamp ref = app.settings.point.referenceDate;
    // Both vectors point into app.boards.boards, which must not grow or shrink before the last use
    // of these pointers.
    std::vector<Board*> counted;
    std::vector<Board*> fromFiles;
    for (Board& board : app.boards.boards) {
        if (board.name.empty() || !board.countsStale) {
            continue;
        }
        counted.push_back(&board);
        if (app.messageList.loaded && app.messageList.boardId == board.boardId) {
            // The shown list holds the newest flags; its index file may lag behind.
            countFromList(board, app.messageList, ref);
        } else {
            fromFiles.push_back(&board);
        }
    }
    countBoardMessages(app.ui, app.box.messageDir, fromFiles, ref);
    // Runs after both ways of counting. A recounted board without new messages gets a last arrival
    // just below the reference date, say 499 for 500, so that boardLevelRows and boardTreeRows,
    // which compare with >=, drop its mark. Boards that were not stale keep their date.
    for (Board* board : counted) {
        if (board->newCount == 0) {
            board->lastArrival = beforeReference(ref);
        }
    }
    // Unnamed boards, skipped above, lose the flag as well.
    for (Board& board : app.boards.boards) {
        board.countsStale = false;
    }
}

// Record numbers can shift when a list changes, so the open message is found again by its
// identity. If it is found, only currentMessage is corrected and nothing is redrawn; otherwise the
// view falls back to the message list.
void findShownMessageAgain(App& app) {
    const BrowserState& b = app.browser;
    if (app.viewLevel != ViewLevel::Message || b.shownIdentity.empty()) {
        return;
    }
    MessageList& list = app.messageList;
    if (list.loaded && list.boardId == b.shownBoardId) {
        // The old number is tried first, which spares the search when nothing has moved.
        if (recordHasIdentity(list, app.currentMessage, b.shownIdentity)) {
            return;
        }
        const int found = findRecord(list, b.shownIdentity);
        if (found > 0) {
            app.currentMessage = found;
            return;
        }
    }
    app.viewLevel = ViewLevel::MessageList;
    if (app.currentBoard >= 0 && app.currentBoard <= app.boards.boardLast()) {
        const Board& board = app.boards.boards[static_cast<std::size_t>(app.currentBoard)];
        // showMessageList draws whatever list is loaded under the current board's name, so a list
        // of another board has to be replaced before the refresh.
        if (!list.loaded || list.boardId != board.boardId) {
            loadMessageList(app.ui, list, app.box.messageDir, board);
        }
    }
    refreshView(app);
}

// The index is not checked here and must be a valid board. Nothing is drawn; the caller sets
// viewLevel and refreshes.
void openBoard(App& app, int index) {
    app.currentBoard = index;
    app.browser.savedMessageTop = -1;
    app.browser.savedMessageRow = -1;
    loadMessageList(app.ui, app.messageList, app.box.messageDir,
                    app.boards.boards[static_cast<std::size_t>(index)]);
}

void enterSelection(App& app) {
    BrowserState& b = app.browser;
    const int caret = app.ui.listCaretRow();
    if (app.viewLevel == ViewLevel::BoardList) {
        if (caret < 0 || caret >= static_cast<int>(b.rowBoard.size())) {
            return;
        }
        // The place in the level being left is stored before a new entry is pushed for the group,
        // so that goBack finds it again.
        b.positionStack.back() = currentListPosition(app);
        const int board = b.rowBoard[static_cast<std::size_t>(caret)];
        if (board < 0) {
            app.currentBoard = 0;
            // The path ends with '/' and the component begins with one, so the first character is
            // dropped: "/Z-NETZ/" and "/ALT/" give "/Z-NETZ/ALT/".
            b.boardPath += b.rowGroup[static_cast<std::size_t>(caret)].substr(1);
            b.positionStack.push_back(ListPosition{});
        } else {
            app.viewLevel = ViewLevel::MessageList;
            openBoard(app, board);
        }
        refreshView(app);
    } else if (app.viewLevel == ViewLevel::MessageList) {
        if (caret < 0 || caret >= static_cast<int>(b.rowMessage.size())) {
            return;
        }
        b.savedMessageTop = app.ui.listTopRow();
        b.savedMessageRow = caret;
        app.currentMessage = b.rowMessage[static_cast<std::size_t>(caret)];
        app.viewLevel = ViewLevel::Message;
        showCurrentMessage(app);
        refreshView(app);
    }
}

void goBack(App& app) {
    BrowserState& b = app.browser;
    switch (app.viewLevel) {
        case ViewLevel::Message:
            app.viewLevel = ViewLevel::MessageList;
            break;
        case ViewLevel::MessageList:
            app.viewLevel = ViewLevel::BoardList;
            break;
        case ViewLevel::BoardList:
            // At the top there is nothing to leave, and the list is not redrawn.
            if (b.boardPath == "/" || b.positionStack.size() <= 1) {
                return;
            }
            b.positionStack.pop_back();
            // Dropping the final '/' lets rfind meet the one before it: "/Z-NETZ/ALT/" is cut to
            // "/Z-NETZ/", and "/Z-NETZ/" to "/".
            b.boardPath.pop_back();
            b.boardPath.erase(b.boardPath.rfind('/') + 1);
            break;
    }
    refreshView(app);
}

void toggleBoardView(App& app) {
    bool& tree = app.settings.settings.boardTreeView;
    tree = !tree;
    app.ui.setButtonText(CTRL_BUTTON_FIRST + 15, viewButtonText(tree));
    // The path returns to the top only while the board list is shown. At the other levels just the
    // setting and the button change, and the new form appears when the board list is next built.
    if (app.viewLevel == ViewLevel::BoardList) {
        app.browser.boardPath = "/";
        refreshView(app);
    }
}

}  // namespace lv
