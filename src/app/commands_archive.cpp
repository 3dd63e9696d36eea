// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands_archive.h"

#include "app/commands_reading.h"
#include "app/long_operation.h"
#include "compose/writer.h"
#include "platform/encoding.h"
#include "store/archive.h"
#include "system/frame.h"
#include "view/board_rows.h"
#include "view/browser.h"

namespace lv {

namespace {

// The archive chooser's window and controls.
constexpr int CHOOSER_WIDTH = 348;
constexpr int CHOOSER_HEIGHT = 296;
constexpr int CHOOSER_LIST = 100;
constexpr int CHOOSER_CANCEL = 101;
constexpr int KEY_RETURN = '\r';

constexpr std::string_view ARCHIVE_FAILED = "Die Nachricht konnte nicht kopiert werden";

}  // namespace

// Runs the chooser as a modal loop and returns a board index. Row 0 is the main archive, and row n
// stands for archives[n - 1].
int chooseArchiveBoard(App& app) {
    const std::vector<int> archives = archiveBoards(app.boards);
    if (archives.empty()) {
        return BOARD_ARCHIVE;
    }
    DialogForm form;
    form.title = "Archiv wählen (Klick oder Return)";
    form.width = CHOOSER_WIDTH;
    form.height = CHOOSER_HEIGHT;
    form.centredOnScreen = true;
    // Every archive board is offered; the list scrolls when they do not fit.
    Control list = makeControl(ControlKind::List, CHOOSER_LIST, "", 10, 10, 320, 220);
    list.rows.push_back(">> Hauptarchiv");
    // Rows are added in the order of archives; the translation of the chosen row back to a board
    // depends on it.
    for (int index : archives) {
        list.rows.push_back(boardNameText(app.boards.boards[static_cast<std::size_t>(index)].name));
    }
    form.controls = {list,
                     makeControl(ControlKind::Button, CHOOSER_CANCEL, "Abbruch", 10, 230, 320, 30)};
    const int dialog = app.ui.openDialog(form);
    app.ui.setControlSelection(dialog, CHOOSER_LIST, {0});
    int chosen = -1;
    for (;;) {
        const DialogEvent e = app.ui.waitDialogEvent(dialog);
        // Return chooses in the list; on the button it presses the button.
        if ((e.kind == DialogEventKind::DoubleClick && e.id == CHOOSER_LIST) ||
            (e.kind == DialogEventKind::Char && e.ch == KEY_RETURN && e.id == CHOOSER_LIST)) {
            const std::vector<int> selection = app.ui.controlSelection(dialog, CHOOSER_LIST);
            // The upper bound includes the size because of the extra first row: with two archive
            // boards the rows are 0 to 2, and row 2 gives archives[1].
            if (!selection.empty() && selection[0] >= 0 &&
                selection[0] <= static_cast<int>(archives.size())) {
                chosen = selection[0] == 0 ? BOARD_ARCHIVE
                                           : archives[static_cast<std::size_t>(selection[0] - 1)];
            }
            // Also reached without a valid row; the dialog then closes and the result stays -1, as
            // after a cancel.
            break;
        }
        // None ends the loop as well, otherwise a dialog that delivers no more events would keep
        // it turning forever.
        if (e.kind == DialogEventKind::Close || e.kind == DialogEventKind::None ||
            (e.kind == DialogEventKind::Button && e.id == CHOOSER_CANCEL)) {
            break;
        }
    }
    app.ui.closeDialog(dialog);
    return chosen;
}

bool copyCurrentMessage(App& app, int target, std::string_view newId) {
    // Also catches the -1 of a cancelled chooser, so a caller may pass that on.
    if (target < 0 || target > app.boards.boardLast()) {
        return false;
    }
    Board& board = app.boards.boards[static_cast<std::size_t>(target)];
    MessageList& list = app.messageList;
    // Writing back a list that does not hold the copy would drop it from the index.
    const bool intoShownBoard = list.loaded && list.boardId == board.boardId;
    if (intoShownBoard) {
        // The source message is read from this same list, so it has to be loaded again before the
        // copy. The second load, after the copy, brings in the new record.
        releaseMessageList(list);
        loadMessageList(app.ui, list, app.box.messageDir, board);
    }
    const bool copied = copyMessageToBoard(list, app.currentMessage, board, timestampNow(), newId);
    if (intoShownBoard) {
        loadMessageList(app.ui, list, app.box.messageDir, board);
    }
    return copied;
}

void archiveCommand(App& app) {
    if (app.viewLevel == ViewLevel::BoardList) {
        showMessage(app.ui, "Funktioniert nur auf Inhalts- und Nachrichtenebene");
        return;
    }
    // Only the main archive is refused as a source; messages may be copied out of the other
    // archive boards.
    if (app.currentBoard == BOARD_ARCHIVE) {
        showMessage(app.ui, "Aus dem Hauptarchiv wird nicht archiviert");
        return;
    }
    if (app.viewLevel == ViewLevel::Message) {
        const int target = chooseArchiveBoard(app);
        if (target >= 0) {
            showMessage(app.ui, "Nachricht wurde archiviert");
            if (!copyCurrentMessage(app, target)) {
                showMessage(app.ui, ARCHIVE_FAILED);
            }
        }
        return;
    }
    const std::vector<int> messages = selectedRecords(app);
    if (messages.empty()) {
        showMessage(app.ui, NO_ROWS_SELECTED);
        return;
    }
    const int target = chooseArchiveBoard(app);
    if (target < 0) {
        return;
    }
    int copied = 0;
    {
        // The inner block ends the guard before the result is shown, so the message box does not
        // appear while the operation still counts as running.
        LongOperation busy(app);
        for (int r : messages) {
            // copyCurrentMessage takes its source from app.currentMessage, so each selected record
            // is made current in turn. The last one remains current afterwards.
            app.currentMessage = r;
            copied += copyCurrentMessage(app, target) ? 1 : 0;
        }
    }
    showMessage(app.ui, std::to_string(copied) +
                            (copied == 1 ? " Nachricht archiviert" : " Nachrichten archiviert"));
    // A partial failure gives two messages: with five selected and three copied, first the count
    // of three, then the failure text.
    if (copied != static_cast<int>(messages.size())) {
        showMessage(app.ui, ARCHIVE_FAILED);
    }
    refreshView(app);
}

bool resendCurrentMessage(App& app, bool newId) {
    std::string id;
    if (newId) {
        std::int32_t& counter = app.settings.settings.midCounter;
        id = renumberedMessageId(recordField(app.messageList, app.currentMessage, SLOT_MESSAGE_ID),
                                 static_cast<std::uint32_t>(counter));
        // The counter moves on before the copy is tried. A failed copy therefore uses up a number,
        // and the next attempt does not get the same one.
        ++counter;
    }
    // Without a new number the id is empty, which makes the copy keep its old message id.
    return copyCurrentMessage(app, BOARD_OUTGOING, id);
}

void resendCommand(App& app) {
    if (app.viewLevel != ViewLevel::Message) {
        showMessage(app.ui, "Sie müssen die Nachricht lesen");
        return;
    }
    std::string sender = recordField(app.messageList, app.currentMessage, SLOT_SENDER);
    // Cuts the real name off: "a@b (Name)" becomes "a@b". Without " (" find returns npos and
    // substr keeps the whole field.
    sender = sender.substr(0, sender.find(" ("));
    // Both sides are upper-cased, so a difference in case alone does not make the user a stranger
    // to the message.
    if (upperCase(sender) != upperCase(ownAddress(app))) {
        showMessage(app.ui, "Sie sind nicht der Absender der Nachricht");
        return;
    }
    const bool newId = app.ui.askYesNo("Neue MessageID?", "Frage", Icon::Question);
    showMessage(app.ui, resendCurrentMessage(app, newId) ? "Nachricht wurde nochmal verschickt"
                                                         : ARCHIVE_FAILED);
}

}  // namespace lv
