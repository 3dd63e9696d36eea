// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands_small.h"

#include "app/box.h"
#include "app/commands_reading.h"
#include "app/long_operation.h"
#include "app/sort_settings.h"
#include "compose/compose_dialog.h"
#include "platform/encoding.h"
#include "system/frame.h"
#include "system/services.h"
#include "system/shipped_files.h"
#include "view/browser.h"
#include "view/message_view.h"
#include "zconnect/batch.h"
#include "zconnect/routing.h"
#include "zconnect/sort.h"

namespace lv {

namespace {

// Carries out the small commands of the main window on the shared App: sorting a chosen buffer,
// copying text, changing the box, filtering a sender and opening files. Commands that change what
// is shown set the view level, current board or browser position first and then call refreshView,
// which draws from that state. A box change is the most order-bound of them, since the old box has
// to be stored before the new one replaces it. Commands that cannot run tell the user why or
// return quietly.
constexpr int SERVER_BUTTON_FIRST = 300;
constexpr int SERVER_BUTTON_WIDTH = 250;
constexpr int SERVER_BUTTON_HEIGHT = 25;
constexpr int SERVER_DIALOG_WIDTH = 300;

// A copy in the data directory wins; otherwise the one shipped with the program. It opens
// in the default application of its type, else the desktop's opener.
void openDocument(App& app, const char* file) {
    std::string path = app.dataPath + file;
    if (!fileExistsLong(path)) {
        path = documentDirectory() + file;
    }
    std::vector<std::string> viewer = openCommandFor(path);
    if (viewer.empty()) {
        viewer = {"xdg-open", path};
    }
    startForUser(app.ui, app.clock, viewer, app.dataPath);
}

}  // namespace

// Sorts one buffer picked by the user. A cancelled choice gives an empty path and ends here
// without a message, as does a file that does not exist.
void chooseAndSortBuffer(App& app) {
    std::string path = app.ui.chooseOpenFile("Puffer wählen", "Alle Files", "*.*",
                                             app.settings.settings.importPath);
    if (path.empty() || !fileExistsLong(path)) {
        return;
    }
    // A named pipe or a device would block the sort for ever.
    if (!regularFileExists(path)) {
        showMessage(app.ui, path + " ist keine reguläre Datei");
        return;
    }
    path = shortPathOf(path);
    LongOperation busy(app);
    SortContext ctx(app.ui, app.clock, app.boards);
    prepareSort(app, ctx);
    ctx.deleteBufferAfterSort = app.ui.askYesNo("Puffer danach löschen?", "Frage", Icon::Question);
    // The callback holds app by reference, which is sound because ctx lives no longer than this
    // call.
    ctx.refreshView = [&app] { refreshView(app); };
    importBuffer(ctx, path, BufferOrigin::ChosenByUser);
    ctx.deleteBufferAfterSort = false;
    // A negative board means the sort chose none, so the board shown before stays current.
    if (ctx.currentBoard >= 0) {
        app.currentBoard = ctx.currentBoard;
    }
}

// While a message is read, its marked lines are copied; at the other levels the selected list rows
// are. The clipboard is cleared before the marked lines are looked at, so with no line marked it
// ends up empty.
void copyToClipboard(App& app) {
    BrowserState& b = app.browser;
    if (app.viewLevel == ViewLevel::Message) {
        app.ui.clearClipboard();
        std::string text = markedLinesText(app);
        if (!text.empty()) {
            app.ui.setClipboardText(text);
        }
        // Keeps the vector's length and only drops the marks; drawing from viewTop leaves the
        // scroll position alone.
        b.lineMark.assign(b.lineMark.size(), false);
        drawView(app, b.viewTop);
        return;
    }
    std::vector<int> rows = app.ui.listSelection();
    if (rows.empty()) {
        showMessage(app.ui, NO_ROWS_SELECTED);
        return;
    }
    // The text follows the order of the list, so a selection of 5 and 2 copies row 2 first, each
    // row ending in CR LF.
    std::sort(rows.begin(), rows.end());
    std::string text;
    for (int row : rows) {
        // A row number outside the current list is left out.
        if (row >= 0 && row < b.rows.count) {
            text += b.rows.text(row) + "\r\n";
        }
    }
    app.ui.clearClipboard();
    app.ui.setClipboardText(text);
}

void chooseServerBox(App& app) {
    DialogForm form;
    form.title = "Server wählen";
    form.width = SERVER_DIALOG_WIDTH;
    // One button height per slot plus two spare: the first button starts at 25 / 2 = 12, which
    // leaves 38 below the last one.
    form.height = BOX_SLOT_COUNT * SERVER_BUTTON_HEIGHT + 2 * SERVER_BUTTON_HEIGHT;
    const auto names = listBoxSlots(app.dataPath);
    for (int n = 0; n < BOX_SLOT_COUNT; ++n) {
        // Button ids carry the slot number: slot 2 gets id 302 and stands at y = 12 + 2 * 25 = 62.
        // The loop below subtracts the same base to get the slot back.
        form.controls.push_back(makeControl(ControlKind::Button, SERVER_BUTTON_FIRST + n,
                                            names[static_cast<std::size_t>(n)],
                                            (SERVER_DIALOG_WIDTH - SERVER_BUTTON_WIDTH) / 2,
                                            SERVER_BUTTON_HEIGHT / 2 + n * SERVER_BUTTON_HEIGHT,
                                            SERVER_BUTTON_WIDTH, SERVER_BUTTON_HEIGHT));
    }
    const int dialog = app.ui.openDialog(form);
    int chosen = -1;
    for (;;) {
        DialogEvent e = app.ui.waitDialogEvent(dialog);
        if (e.kind == DialogEventKind::Button && e.id >= SERVER_BUTTON_FIRST &&
            e.id < SERVER_BUTTON_FIRST + BOX_SLOT_COUNT) {
            chosen = e.id - SERVER_BUTTON_FIRST;
            break;
        }
        // None also ends the wait, so the loop cannot spin on a dialog that delivers no more
        // events.
        if (e.kind == DialogEventKind::Close || e.kind == DialogEventKind::None) {
            break;
        }
    }
    app.ui.closeDialog(dialog);
    if (chosen >= 0) {
        switchToBox(app, chosen);
    }
}

// Everything up to saveBoardList still works on the old box and has to come before activateBox.
// Choosing the box that is already active runs through the same saving and loading.
void switchToBox(App& app, int box) {
    // Deletions marked in a reading walk belong to a board of the box being left.
    removeWalkDeletions(app);
    saveSettings(app.settings, app.dataPath);
    releaseMessageList(app.messageList);
    // The old box's board list keeps its last arrivals and new marks.
    if (!saveBoardList(app.box.boardList, app.boards)) {
        // A failed save is only logged; the switch goes on.
        logProtocol(app.dataPath, "Brettliste konnte nicht gespeichert werden");
    }
    activateBox(app, box);
    loadBoards(app);
    app.viewLevel = ViewLevel::BoardList;
    // Board number and scroll position referred to the old list, so they are reset before the new
    // one is drawn.
    app.currentBoard = 0;
    resetBrowserPosition(app.browser);
    app.locationTitle = "Hauptmenü";
    markAllCountsStale(app.boards);
    refreshView(app);
}

void filterSenderCommand(App& app) {
    if (app.viewLevel != ViewLevel::Message) {
        showMessage(app.ui, "Sie müssen eine Nachricht lesen");
        return;
    }
    std::string sender = recordField(app.messageList, app.currentMessage, SLOT_SENDER);
    sender = sender.substr(0, sender.find(" ("));
    const std::string shown = oemToUtf8(sender);
    // Choice 0 is "Filtern"; any other result leaves the list unchanged.
    if (app.ui.choose("Wirklich <" + shown +
                          "> ab jetzt filtern?|Nachrichten von diesem Absender werden|dann in "
                          "Zukunft nicht mehr einsortiert!",
                      "Filtern|Abbruch", 1) != 0) {
        return;
    }
    // Control bytes would break the line structure of the settings file.
    const std::string lower = blankControlBytes(filterSender(sender));
    if (senderFiltered(lower, sortSettingsFor(app).filterEntries)) {
        showMessage(app.ui, "Absender wird schon gefiltert");
        return;
    }
    Settings& s = app.settings.settings;
    // An empty entry could never match (no empty sender is filtered).
    if (!lower.empty() && s.filterCount < FILTER_LIST_CAPACITY) {
        // filterCount is both the number of entries in use and the index of the next free one. The
        // comparison above uses the OEM text, while the settings hold UTF-8. The entry is changed
        // in memory here; saveSettings is what writes it to disk.
        s.filterEntry[static_cast<std::size_t>(s.filterCount)] = oemToUtf8(lower);
        ++s.filterCount;
    }
}

void readProtocol(App& app) {
    const std::string path = app.dataPath + PROTOCOL_FILE;
    if (!fileExistsLong(path)) {
        showMessage(app.ui, "Kein Protokoll vorhanden");
        return;
    }
    openInEditor(app, path);
}

void editSignature(App& app) {
    openInEditor(app, app.templateDir + signatureFileName(app.settings.activeBox));
}

void editBeforeSortBatch(App& app) {
    // The editor opens only when the batch file could be provided.
    if (createBeforeSortBatch(app.dataPath)) {
        openInEditor(app, app.dataPath + std::string(kBatchFileName));
    }
}

void deleteProtocol(App& app) {
    deleteFileLong(app.dataPath + PROTOCOL_FILE);
}

void showManual(App& app) {
    openDocument(app, MANUAL_FILE);
}

void showHistory(App& app) {
    openDocument(app, HISTORY_FILE);
}

void openHomePage(App& app) {
    openWithShell(app.ui, app.clock, "open", HOME_PAGE_ADDRESS, app.dataPath);
}

// Goes back one level, from the message to its list; at any other level it does nothing.
void stopReading(App& app) {
    if (app.viewLevel == ViewLevel::Message) {
        app.viewLevel = ViewLevel::MessageList;
        refreshView(app);
    }
}

}  // namespace lv
