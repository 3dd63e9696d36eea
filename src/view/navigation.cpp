// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/navigation.h"

#include <algorithm>

#include "app/app.h"
#include "store/board_scan.h"
#include "system/frame.h"
#include "view/board_rows.h"
#include "view/browser.h"
#include "view/message_rows.h"
#include "view/message_view.h"

namespace lv {

namespace {

// Finds messages by subject and sender patterns and moves the browser to the next new message, the
// next board with news or the message a reference names. The dialog keeps its patterns in
// app.browser, so a repeated search can reuse them. A run over several boards tests each index
// first and opens a board when it may hold a hit; the marking then works on the list that is
// shown. What a command does depends on app.viewLevel, and a change of board or level is followed
// by refreshView.
enum SearchControl : int {
    SEARCH_GROUP = 1,
    SEARCH_SUBJECT_LABEL = 2,
    SEARCH_SENDER_LABEL = 3,
    SEARCH_SUBJECT = 10,
    SEARCH_SENDER = 11,
    SEARCH_CANCEL = 20,
    SEARCH_START = 21,
};

constexpr int SEARCH_DIALOG_X = 70;
constexpr int SEARCH_DIALOG_Y = 5;

constexpr const char* NOT_FOUND = "Suchschema konnte nicht weiter gefunden werden";

// Marks the hits of the shown message list; returns their number.
int markHits(App& app, const HeaderSearch& patterns) {
    BrowserState& b = app.browser;
    std::vector<int> selected;
    // The selection takes list rows while the patterns are tested on records; rowMessage
    // translates from row to record number.
    for (std::size_t row = 0; row < b.rowMessage.size(); ++row) {
        if (patterns.matchesRecord(recordBytes(app.messageList, b.rowMessage[row]))) {
            selected.push_back(static_cast<int>(row));
        }
    }
    app.ui.setListSelection(selected);
    b.searchHits = static_cast<int>(selected.size());
    return b.searchHits;
}

// Whether the board's index holds a hit, read from its file without loading the list.
// A damaged index is taken as a hit, so that the board is opened and shows its box.
bool boardMayHit(App& app, int i, const HeaderSearch& patterns, BoardScanner& scanner) {
    bool hit = false;
    const MessageListLoad walk =
        scanner.index(app.box.messageDir, app.boards.boards[static_cast<std::size_t>(i)].boardId,
                      [&](int, std::string_view record) {
                          // Each record overwrites hit, so the walk has to end at the first match:
                          // going on would let a later record without a match reset it.
                          hit = patterns.matchesRecord(record);
                          return !hit;
                      });
    return hit || walk != MessageListLoad::Loaded;
}

// The board is opened and the level set before the refresh, so that the refresh finds both in
// their new state.
void showBoardHits(App& app, int i) {
    openBoard(app, i);
    app.viewLevel = ViewLevel::MessageList;
    refreshView(app);
}

// Boards are opened only where the index holds a hit; without any, the view ends on the
// last board searched.
void searchBoardsFrom(App& app, int first) {
    const HeaderSearch patterns(app.browser.searchSubject, app.browser.searchSender);
    BoardScanner scanner;
    // With first beyond the last board the loop does not run and just the message appears: on
    // board 7 of 0 to 7, a search of the following boards starts at 8.
    for (int i = first; i <= app.boards.boardLast(); ++i) {
        if (boardMayHit(app, i, patterns, scanner)) {
            showBoardHits(app, i);
            // Marking counts the hits again in the opened list; if it finds none, as can happen
            // after a damaged index, the search goes on with the next board.
            if (markHits(app, patterns) > 0) {
                return;
            }
        } else if (i == app.boards.boardLast()) {
            showBoardHits(app, i);
        }
    }
    showMessage(app.ui, NOT_FOUND);
}

// r is a record number, not a list row; nextNewMessage translates its rows through rowMessage
// first.
bool newInList(const App& app, int r) {
    return isNewMessage(recordArrival(app.messageList, r), recordFlags(app.messageList, r),
                        app.settings.point.referenceDate);
}

}  // namespace

void openSearch(App& app) {
    BrowserState& b = app.browser;
    DialogForm form;
    form.title = "Suchen";
    form.x = SEARCH_DIALOG_X;
    form.y = SEARCH_DIALOG_Y;
    form.width = 487;
    form.height = 140;
    form.controls = {
        makeControl(ControlKind::GroupBox, SEARCH_GROUP, "Suchen...", 10, 10, 460, 80),
        makeControl(ControlKind::Label, SEARCH_SUBJECT_LABEL, "Betreff", 20, 30, 85, 20),
        makeControl(ControlKind::Edit, SEARCH_SUBJECT, b.searchSubject, 110, 30, 350, 20),
        makeControl(ControlKind::Label, SEARCH_SENDER_LABEL, "Absender", 20, 60, 85, 20),
        makeControl(ControlKind::Edit, SEARCH_SENDER, b.searchSender, 110, 60, 350, 20),
        makeControl(ControlKind::Button, SEARCH_CANCEL, "&Abbruch", 10, 100, 150, 30),
        makeControl(ControlKind::DefaultButton, SEARCH_START, "&Suchen", 320, 100, 150, 30),
    };
    const int dialog = app.ui.openDialog(form);
    bool start = false;
    for (;;) {
        DialogEvent e = app.ui.waitDialogEvent(dialog);
        // An event of kind None ends the loop like closing does, otherwise the wait would be
        // repeated. Leaving this way keeps the earlier patterns.
        if (e.kind == DialogEventKind::Close || e.kind == DialogEventKind::None ||
            (e.kind == DialogEventKind::Button && e.id == SEARCH_CANCEL)) {
            break;
        }
        if (e.kind == DialogEventKind::Button && e.id == SEARCH_START) {
            // The texts are read while the dialog is still open; search() runs after it is closed,
            // since it may put up a choice or message box of its own.
            b.searchSubject = app.ui.controlText(dialog, SEARCH_SUBJECT);
            b.searchSender = app.ui.controlText(dialog, SEARCH_SENDER);
            start = true;
            break;
        }
    }
    app.ui.closeDialog(dialog);
    if (start) {
        search(app);
    }
}

void search(App& app) {
    BrowserState& b = app.browser;
    b.searchHits = 0;
    // The flag lasts for this run only, also when the board list ignores it.
    bool further = b.continueSearch;
    b.continueSearch = false;
    if (app.viewLevel == ViewLevel::BoardList) {
        searchBoardsFrom(app, 0);
        return;
    }
    if (!further) {
        // Answer 1 is the second entry, "weiter suchen"; any other result searches the current
        // list. searchAgain skips the question by setting continueSearch beforehand.
        further = app.ui.choose("", "aktuelles Brett|weiter suchen", 0, "Suchen..") == 1;
    }
    if (further) {
        searchBoardsFrom(app, app.currentBoard + 1);
    } else {
        // Unlike the run over the boards, this one shows no message without a hit; searchHits then
        // stays 0.
        markHits(app, HeaderSearch(b.searchSubject, b.searchSender));
    }
}

void searchAgain(App& app) {
    app.browser.continueSearch = true;
    search(app);
}

void nextBoardWithNews(App& app) {
    const PackedTimestamp ref = app.settings.point.referenceDate;
    // From the board list all boards are candidates; from a list or message the search starts
    // behind the current board and does not wrap round to the first.
    const int first = app.viewLevel == ViewLevel::BoardList ? 0 : app.currentBoard + 1;
    for (int i = first; i <= app.boards.boardLast(); ++i) {
        const Board& board = app.boards.boards[static_cast<std::size_t>(i)];
        // Either condition is enough, so a board with newCount 0 still qualifies while its
        // lastArrival is at or after the reference date. That is why markReadWithoutShowing
        // adjusts both fields.
        if (i != BOARD_OUTGOING && (board.newCount > 0 || board.lastArrival >= ref)) {
            openBoard(app, i);
            app.viewLevel = ViewLevel::MessageList;
            refreshView(app);
            return;
        }
    }
    showMessage(app.ui, "kein weiteres Brett mit neuen Nachrichten gefunden");
}

void nextNewMessage(App& app) {
    BrowserState& b = app.browser;
    switch (app.viewLevel) {
        case ViewLevel::Message:
            if (b.walkMode) {
                // During a walk the request is just noted in nextRequested, and the view stays as
                // it is.
                b.nextRequested = true;
            } else {
                app.viewLevel = ViewLevel::MessageList;
                refreshView(app);
            }
            return;
        case ViewLevel::BoardList:
            nextBoardWithNews(app);
            return;
        case ViewLevel::MessageList:
            break;
    }
    const int rows = static_cast<int>(b.rowMessage.size());
    const int caret = app.ui.listCaretRow();
    const int from = caret >= 0 && caret < rows ? caret : 0;
    if (caret >= 0 && caret < rows) {
        const int r = b.rowMessage[static_cast<std::size_t>(caret)];
        // Moving on counts the message under the caret as read, except in resubmission mode or
        // when it is the one last resubmitted.
        if (!b.resubmissionMode && r != b.lastResubmitted) {
            markReadWithoutShowing(app, r);
        }
    }
    // With the caret on row 4 of 10, rows 5 to 9 are tested; if none is new, the move continues
    // with the following boards.
    for (int row = from + 1; row < rows; ++row) {
        if (newInList(app, b.rowMessage[static_cast<std::size_t>(row)])) {
            app.ui.setListCaret(row);
            return;
        }
    }
    nextBoardWithNews(app);
}

// Differs from nextNewMessage in the message list: the remaining new messages there are passed
// over and the next board is opened at once.
void nextOrBoard(App& app) {
    if (app.viewLevel == ViewLevel::Message) {
        nextNewMessage(app);
    } else {
        nextBoardWithNews(app);
    }
}

bool noNewerUnread(const App& app) {
    const PackedTimestamp ref = app.settings.point.referenceDate;
    // Records are numbered from 1. An empty list gives true.
    for (int r = 1; r <= recordCount(app.messageList); ++r) {
        if ((recordFlags(app.messageList, r) & FLAG_READ) == 0 &&
            recordArrival(app.messageList, r) > ref) {
            return false;
        }
    }
    return true;
}

void markReadWithoutShowing(App& app, int record) {
    MessageList& list = app.messageList;
    if (record < 1 || record > recordCount(list) || app.currentBoard < 0 ||
        app.currentBoard > app.boards.boardLast()) {
        return;
    }
    const MessageFlags flags = recordFlags(list, record);
    // Leaving here for a message already read keeps newCount from being lowered twice for the same
    // message.
    if ((flags & FLAG_READ) != 0) {
        return;
    }
    // The flag has to be set before noNewerUnread scans the list, or this record could itself
    // count as unread there.
    setRecordFlags(list, record, flags | FLAG_READ);
    Board& board = app.boards.boards[static_cast<std::size_t>(app.currentBoard)];
    // A count of 3 becomes 2, and 0 stays 0 instead of turning negative.
    board.newCount = std::max(0, board.newCount - 1);
    board.countsStale = true;
    if (noNewerUnread(app)) {
        board.lastArrival = beforeReference(app.settings.point.referenceDate);
    }
}

void followReference(App& app) {
    if (app.viewLevel != ViewLevel::Message) {
        showMessage(app.ui, "Bezugsverkettung ist nur sinnvoll, wenn man eine Nachricht liest");
        return;
    }
    const MessageList& list = app.messageList;
    const std::string_view reference =
        recordSlotText(recordBytes(list, app.currentMessage), SLOT_REFERENCE);
    // Scans from record 1, so the first record with this message ID wins; just the list of the
    // current board is searched.
    for (int r = 1; r <= recordCount(list); ++r) {
        if (recordSlotText(recordBytes(list, r), SLOT_MESSAGE_ID) == reference) {
            app.currentMessage = r;
            // The display lines are rebuilt for the new currentMessage first, because
            // showCurrentMessage leaves the drawing to others; refreshView follows.
            showCurrentMessage(app);
            refreshView(app);
            return;
        }
    }
    showMessage(app.ui, "Keine Bezugsnachricht gefunden!");
}

}  // namespace lv
