// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands_boards.h"

#include "app/commands_reading.h"
#include "platform/encoding.h"
#include "store/board_edit.h"
#include "system/frame.h"
#include "view/board_rows.h"
#include "view/browser.h"

namespace lv {

namespace {

// Creates boards and edits their name, comment, last arrival and holding time in one dialog, for a
// single board or for the holding time of a whole group. The commands pick the boards, editBoard
// runs the dialog, and readFields checks the input on a copy before it replaces the board in the
// table. Saving the list sorts the table, so a board index is good only until the next save; the
// commands remember board ids and look the index up again.
enum : int {
    BE_NAME = 100,
    BE_COMMENT = 101,
    BE_LAST_ARRIVAL = 102,
    BE_HOLD_DAYS = 103,
    BE_CANCEL = 106,
    BE_OK = 107,
};

constexpr int EDIT_DIALOG_WIDTH = 534;
constexpr int EDIT_DIALOG_HEIGHT = 222;
constexpr std::string_view NO_INPUT = "- keine Eingabe -";

constexpr std::string_view NEW_BOARD_HELP =
    "Seit Version 1.76 Beta unterstützt Lorivane\r\nsogenannte Mailinglistenbretter! Sie "
    "können so\r\nMailinglisten einfach in ein virtuelles Brett legen.\r\n\r\nDazu muß das "
    "Brett mit \">>\" eingeleitet werden\r\nund im Namen muß die Absendeadresse (WAB oder "
    "ANTWORT-AN) eingerahmt von < und > vorkommen\r\n\r\nBeispiel:\r\nBrettname: "
    ">> Linux-Liste <linux-liste@lists.example.org>";

// Builds the empty form; editBoard fills the fields afterwards. The labels and the frame carry
// plain numbers because they are not addressed again, but their ids still have to differ from the
// named ones.
DialogForm editForm(std::string title) {
    DialogForm form;
    form.title = std::move(title);
    form.width = EDIT_DIALOG_WIDTH;
    form.height = EDIT_DIALOG_HEIGHT;
    form.controls = {
        makeControl(ControlKind::Edit, BE_NAME, "", 110, 30, 400, 20),
        makeControl(ControlKind::Edit, BE_COMMENT, "", 110, 60, 400, 20),
        makeControl(ControlKind::Edit, BE_LAST_ARRIVAL, "", 110, 90, 400, 20),
        makeControl(ControlKind::Edit, BE_HOLD_DAYS, "", 390, 120, 120, 20),
        makeControl(ControlKind::Label, 104, "Haltezeit in Tagen (0 deaktiviert)", 20, 120, 360,
                    20),
        makeControl(ControlKind::GroupBox, 105, "", 10, 10, 510, 140),
        makeControl(ControlKind::Button, BE_CANCEL, "Abbruch", 10, 160, 150, 25),
        makeControl(ControlKind::DefaultButton, BE_OK, "OK", 370, 160, 150, 25),
        makeControl(ControlKind::Label, 108, "Name", 20, 30, 90, 20),
        makeControl(ControlKind::Label, 109, "Kommentar", 20, 60, 90, 20),
        makeControl(ControlKind::Label, 110, "l.Eintrag", 20, 90, 90, 20),
    };
    return form;
}

// Zero stands for no arrival and gives an empty field. readFields compares against this same text
// to see whether the user changed the date.
std::string arrivalText(PackedTimestamp t) {
    return t == 0 ? std::string() : formatTimestamp(t);
}

// The entered name in the store's bytes, upper-cased. An unchanged name keeps its bytes.
std::string enteredName(const std::string& field, const std::string& stored) {
    if (upperCaseUtf8(field) == boardNameText(stored)) {
        return stored;
    }
    return boardNameFromText(field);
}

// The refusal of the dialog's fields for board `index`, empty when they may be stored;
// `board` then holds the new values.
std::string readFields(App& app, int dialog, int index, Board& board) {
    Ui& ui = app.ui;
    // The special boards keep their names: the field is disabled for them and is not read here
    // either.
    if (index >= FIRST_USER_BOARD) {
        board.name = enteredName(ui.controlText(dialog, BE_NAME), board.name);
        std::string refusal = boardNameRefusal(app.boards, index, board.name);
        if (!refusal.empty()) {
            return boardNameText(refusal);
        }
    }
    board.comment = blankControlBytes(ui.controlText(dialog, BE_COMMENT));
    // An untouched field keeps the stored value: the board list sets "one before the
    // reference date", which need not read back as a date.
    const std::string date = ui.controlText(dialog, BE_LAST_ARRIVAL);
    if (date != arrivalText(board.lastArrival)) {
        const std::optional<PackedTimestamp> arrival = parseLastArrival(date);
        if (!arrival) {
            return std::string(DATE_REFUSAL);
        }
        board.lastArrival = *arrival;
    }
    const std::optional<int> hold = parseHoldDays(ui.controlText(dialog, BE_HOLD_DAYS));
    if (!hold) {
        return std::string(HOLD_DAYS_REFUSAL);
    }
    // The field holds 16 bits, so this relies on parseHoldDays refusing anything above 32767.
    board.holdDays = static_cast<std::int16_t>(*hold);
    return {};
}

}  // namespace

// The dialog stays open after a refused input, so the user can correct it without typing
// everything again. The default result means not accepted, which covers both a cancel and an index
// out of range.
BoardEditResult editBoard(App& app, int index, BoardEditMode mode, std::string_view label) {
    BoardEditResult result;
    if (index < 0 || index > app.boards.boardLast()) {
        return result;
    }
    const bool group = mode == BoardEditMode::Group;
    if (mode == BoardEditMode::New) {
        showMessage(app.ui, NEW_BOARD_HELP);
    }
    // A reference into the table's vector: no board may be added or removed while the dialog is
    // open. After the save it may name another board, so it is not used from there on.
    Board& board = app.boards.boards[static_cast<std::size_t>(index)];
    const int dialog = app.ui.openDialog(
        editForm(group ? "Globale Haltezeit für " + std::string(label)
                       : "Brettedit (Archiv und Mailingliste mit \">>\" einleiten / bei ML "
                         "Emailadr in <>)"));
    if (group) {
        // Name, comment and date differ within a group, so they are blocked and only the holding
        // time can be entered.
        for (int id : {BE_NAME, BE_COMMENT, BE_LAST_ARRIVAL}) {
            app.ui.setControlText(dialog, id, NO_INPUT);
            app.ui.setControlEnabled(dialog, id, false);
        }
        app.ui.setControlText(dialog, BE_HOLD_DAYS, "0");
    } else {
        app.ui.setControlText(dialog, BE_NAME, boardNameText(board.name));
        app.ui.setControlText(dialog, BE_COMMENT, boardNameText(board.comment));
        app.ui.setControlText(dialog, BE_LAST_ARRIVAL, arrivalText(board.lastArrival));
        app.ui.setControlText(dialog, BE_HOLD_DAYS, std::to_string(board.holdDays));
        app.ui.setControlEnabled(dialog, BE_NAME, index >= FIRST_USER_BOARD);
    }
    for (;;) {
        const DialogEvent e = app.ui.waitDialogEvent(dialog);
        if (e.kind == DialogEventKind::Button && e.id == BE_OK) {
            if (group) {
                const std::optional<int> hold =
                    parseHoldDays(app.ui.controlText(dialog, BE_HOLD_DAYS));
                if (!hold) {
                    showMessage(app.ui, HOLD_DAYS_REFUSAL);
                    continue;
                }
                // Group mode changes no board here. The value goes back to the caller, which
                // applies it to the boards of the group.
                result.holdDays = *hold;
                result.accepted = true;
                break;
            }
            // readFields may already have set the name and comment when it refuses the date.
            // Working on a copy keeps such a half-read input out of the table.
            Board edited = board;
            const std::string refusal = readFields(app, dialog, index, edited);
            if (!refusal.empty()) {
                showMessage(app.ui, refusal);
                continue;
            }
            edited.countsStale = true;
            board = std::move(edited);
            // The name may have changed, so the lookup must be dropped before anything searches
            // the table again.
            invalidateBoardLookup(app.boards);
            // A failed save is reported, but the edit still counts as accepted, because the new
            // values are already in the table in memory.
            if (!saveBoardList(app.box.boardList, app.boards)) {
                showMessage(app.ui, "Die Brettliste konnte nicht gespeichert werden");
            }
            result.accepted = true;
            break;
        }
        if (e.kind == DialogEventKind::Close || e.kind == DialogEventKind::None ||
            (e.kind == DialogEventKind::Button && e.id == BE_CANCEL)) {
            break;
        }
    }
    app.ui.closeDialog(dialog);
    return result;
}

namespace {

// Saving the board list sorts the table: a board is found again by its id.
int indexOfId(const App& app, std::uint32_t id, int fallback) {
    return boardIndexById(app.boards, id).value_or(fallback);
}

}  // namespace

void newBoardCommand(App& app) {
    if (app.viewLevel != ViewLevel::BoardList) {
        showMessage(app.ui, "Bitte gehen Sie in die Brettebene");
        return;
    }
    // Saved as an id, because accepting the dialog sorts the table and may move the board the user
    // was on.
    const std::uint32_t remembered =
        app.boards.boards[static_cast<std::size_t>(app.currentBoard)].boardId;
    const std::optional<int> index =
        createBoard(app.boards, "/NEU", app.defaultHoldDays, timestampNow());
    if (!index) {
        showMessage(app.ui, BOARD_TABLE_FULL);
        return;
    }
    app.currentBoard = *index;
    if (editBoard(app, *index, BoardEditMode::New).accepted) {
        refreshView(app);
    } else {
        // Nothing of the board is on disk yet: the entry and its id are taken back.
        app.boards.boards.pop_back();
        // Taking back the entry and its number relies on the new board still being the last one
        // with the latest id. That holds because a cancelled dialog has not saved, and so not
        // sorted, the table.
        --app.boards.nextBoardId;
        invalidateBoardLookup(app.boards);
    }
    // Returns to the board that was current before, or to BOARD_PRIVATE when its id is not found.
    app.currentBoard = indexOfId(app, remembered, BOARD_PRIVATE);
}

void boardEditCommand(App& app) {
    if (app.viewLevel != ViewLevel::BoardList) {
        const std::uint32_t id =
            app.boards.boards[static_cast<std::size_t>(app.currentBoard)].boardId;
        editBoard(app, app.currentBoard, BoardEditMode::Normal);
        app.currentBoard = indexOfId(app, id, app.currentBoard);
        refreshView(app);
        return;
    }
    const BrowserState& b = app.browser;
    const std::vector<int> rows = selectedRows(app);
    if (rows.empty()) {
        showMessage(app.ui, NO_ROWS_SELECTED);
        return;
    }
    // What the rows showed, by board id or group, before the first save reorders the table.
    struct Target {
        std::optional<std::uint32_t> boardId;
        std::string group;
    };
    std::vector<Target> targets;
    for (int row : rows) {
        if (row < 0 || row >= static_cast<int>(b.rowBoard.size())) {
            continue;
        }
        const int index = b.rowBoard[static_cast<std::size_t>(row)];
        // Rows at or above BOARD_OUTGOING are boards and negative ones are groups; the indexes in
        // between are left out.
        if (index >= BOARD_OUTGOING) {
            targets.push_back({app.boards.boards[static_cast<std::size_t>(index)].boardId, {}});
        } else if (index < 0) {
            targets.push_back({std::nullopt, b.rowGroup[static_cast<std::size_t>(row)]});
        }
    }
    for (const Target& t : targets) {
        if (t.boardId) {
            // An id that is no longer in the table is skipped, and the remaining targets are still
            // edited.
            if (const std::optional<int> index = boardIndexById(app.boards, *t.boardId)) {
                editBoard(app, *index, BoardEditMode::Normal);
            }
            continue;
        }
        // Index 0 only satisfies the range check; in group mode the board behind it is neither
        // shown nor changed.
        const BoardEditResult r = editBoard(app, 0, BoardEditMode::Group, boardNameText(t.group));
        if (r.accepted) {
            // The first character of the row's group text is not part of the path. With the path
            // "/A/" and the text "+B" the holding time is set for "/A/B". The text must not be
            // empty, as substr(1) would throw.
            setGroupHoldDays(app.boards, b.boardPath + t.group.substr(1), r.holdDays);
        }
    }
    // editBoard has saved the single boards already, but a group's holding time has so far changed
    // only in memory and needs this save.
    if (!saveBoardList(app.box.boardList, app.boards)) {
        showMessage(app.ui, "Die Brettliste konnte nicht gespeichert werden");
    }
    refreshView(app);
}

}  // namespace lv
