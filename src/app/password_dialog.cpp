// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/password_dialog.h"

#include "platform/encoding.h"
#include "system/frame.h"

namespace lv {

namespace {

// Asks for the program password and lets the user replace it. passwordDialog builds the form,
// waitForOk blocks until it is answered, and the callers then read the fields by these ids and
// close the window. Changing the password goes through askProgramPassword first, so nobody gets to
// the second dialog without passing the check.
enum : int { ID_OK = 1, ID_CANCEL = 2, ID_FIRST = 10, ID_SECOND = 11 };

// Labels carry id 0 because nothing reads them back. With `twice` a second row is added, which
// moves the buttons down by 30 (45 to 75) and makes the form 30 higher (90 to 120).
DialogForm passwordDialog(std::string_view title, bool twice) {
    DialogForm d;
    d.title = std::string(title);
    d.width = 260;
    d.height = twice ? 120 : 90;
    d.controls.push_back(makeControl(ControlKind::Label, 0, "Paßwort", 10, 12, 70, 20));
    d.controls.push_back(makeControl(ControlKind::Password, ID_FIRST, "", 90, 10, 160, 22));
    int y = 45;
    if (twice) {
        d.controls.push_back(makeControl(ControlKind::Label, 0, "Nochmal", 10, 42, 70, 20));
        d.controls.push_back(makeControl(ControlKind::Password, ID_SECOND, "", 90, 40, 160, 22));
        y = 75;
    }
    d.controls.push_back(makeControl(ControlKind::DefaultButton, ID_OK, "&OK", 90, y, 75, 25));
    d.controls.push_back(makeControl(ControlKind::Button, ID_CANCEL, "&Abbruch", 175, y, 75, 25));
    return d;
}

// Waits for "&OK" (true) or "&Abbruch" (false). The close box counts as "&Abbruch", so a
// window that cannot be answered never keeps the program waiting.
bool waitForOk(Ui& ui, int dialog) {
    for (;;) {
        DialogEvent e = ui.waitDialogEvent(dialog);
        if (e.kind == DialogEventKind::Button && (e.id == ID_OK || e.id == ID_CANCEL)) {
            return e.id == ID_OK;
        }
        if (e.kind == DialogEventKind::Close) {
            return false;
        }
    }
}

}  // namespace

bool askProgramPassword(App& app, std::string_view title) {
    int dialog = app.ui.openDialog(passwordDialog(title, false));
    bool ok = waitForOk(app.ui, dialog);
    // The field has to be read while the dialog is open, so this comes before the close, even when
    // the user cancelled.
    std::string entry = app.ui.controlText(dialog, ID_FIRST);
    app.ui.closeDialog(dialog);
    // Cancelling gives no message, but the same false as a wrong entry; callers cannot tell the
    // two apart.
    if (!ok) {
        return false;
    }
    if (!checkProgramPassword(app.settings.settings, entry)) {
        app.ui.messageBox("Paßwort ist falsch!", "Meldung", Icon::Information);
        return false;
    }
    return true;
}

void setProgramPasswordCommand(App& app) {
    if (!askProgramPassword(app, "Altes Paßwort")) {
        return;
    }
    int dialog = app.ui.openDialog(passwordDialog("neues Paßwort", true));
    bool ok = waitForOk(app.ui, dialog);
    // Both entries are upper-cased before the comparison, so "Geheim" and "geheim" agree, and the
    // upper-cased form is what gets set.
    std::string first = upperCaseUtf8(app.ui.controlText(dialog, ID_FIRST));
    std::string second = upperCaseUtf8(app.ui.controlText(dialog, ID_SECOND));
    app.ui.closeDialog(dialog);
    if (!ok) {
        return;
    }
    // Two empty entries are equal and pass on to setProgramPassword.
    if (first != second) {
        app.ui.messageBox("Paßwörter stimmen nicht überein - Abbruch", "Fehler", Icon::Error);
        return;
    }
    // Hashing needs memory of its own; when it fails the old password stays in force.
    if (!setProgramPassword(app.settings.settings, first)) {
        app.ui.messageBox("Paßwort konnte nicht gesetzt werden", "Fehler", Icon::Error);
        return;
    }
    // The change is in app.settings, which shutDown writes out.
    showMessage(app.ui, "Paßwort wurde gesetzt");
}

}  // namespace lv
