// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/compose_dialog.h"

#include <algorithm>
#include <cstdio>

#include "compose/pgp_commands.h"
#include "compose/postings.h"
#include "compose/replies.h"
#include "compose/support_files.h"
#include "compose/uucode.h"
#include "compose/writer.h"
#include "platform/encoding.h"
#include "settings/line_reader.h"
#include "settings_dialogs/user_lists.h"
#include "system/frame.h"
#include "system/services.h"

namespace lv {
namespace {

// The right column is wide enough for the receipt box's check mark and whole text at the
// desktop's default font, with room to spare for a somewhat larger one.
constexpr int DIALOG_WIDTH = 540;
constexpr int DIALOG_HEIGHT = 330;
constexpr int RIGHT_BUTTON_WIDTH = 160;
constexpr int RECEIPT_WIDTH = 170;

// The recipients; a letter typed there is the button it marks (see letterButton).
Control recipientList() {
    Control list = makeControl(ControlKind::List, CC_RECIPIENTS, "", 10, 25, 250, 110);
    list.commandLetters = true;
    return list;
}

// Only the fixed layout is built here. run() puts the subject, discussion, recipients and receipt
// mark into the form before it is opened; toBinary() and toText() later change captions and
// enabled controls by id.
DialogForm composeForm() {
    DialogForm d;
    d.title = "Nachricht senden";
    d.width = DIALOG_WIDTH;
    d.height = DIALOG_HEIGHT;
    using K = ControlKind;
    d.controls = {
        makeControl(K::Label, CC_RECIPIENT_TITLE, "Empfänger", 10, 5, 250, 20),
        recipientList(),
        makeControl(K::Button, CC_NEW, "&Neu", 270, 25, 70, 25),
        makeControl(K::Button, CC_BOARD, "&Brett", 270, 55, 70, 25),
        makeControl(K::Button, CC_EMAIL, "E&Mail", 270, 85, 70, 25),
        makeControl(K::Button, CC_DELETE, "&Löschen", 270, 115, 70, 25),
        makeControl(K::Label, CC_SUBJECT_LABEL, "Betreff", 10, 145, 80, 20),
        makeControl(K::Edit, CC_SUBJECT, "", 95, 145, 245, 22),
        makeControl(K::Label, CC_COMMENT_LABEL, "Kommentar", 10, 172, 80, 20),
        makeControl(K::Edit, CC_COMMENT, "", 95, 172, 245, 22),
        makeControl(K::Label, CC_DISCUSSION_LABEL, "Disku-In", 10, 199, 80, 20),
        makeControl(K::Edit, CC_DISCUSSION, "", 95, 199, 175, 22),
        makeControl(K::Button, CC_CHOOSE_DISCUSSION, "Wahl", 275, 199, 40, 22),
        makeControl(K::Button, CC_OWN_ADDRESS, "P", 320, 199, 20, 22),
        makeControl(K::DefaultButton, CC_SEND, "&Senden", 360, 25, RIGHT_BUTTON_WIDTH, 28),
        makeControl(K::Button, CC_EDIT, "&Editieren", 360, 58, RIGHT_BUTTON_WIDTH, 28),
        makeControl(K::Button, CC_EDIT_COMMENT, "&Kommentar", 360, 91, RIGHT_BUTTON_WIDTH, 28),
        makeControl(K::CheckBox, CC_RECEIPT, "Em&pfangsbestätigung", 360, 124, RECEIPT_WIDTH, 22),
        makeControl(K::Button, CC_CANCEL, "&Abbruch", 360, 290, RIGHT_BUTTON_WIDTH, 28),
        makeControl(K::CheckBox, CC_BINARY, "Binär", 10, 235, 120, 22),
        makeControl(K::CheckBox, CC_ENCRYPT, "Verschlüsseln", 10, 260, 120, 22),
        makeControl(K::CheckBox, CC_SIGN, "Signieren", 140, 260, 120, 22),
        makeControl(K::CheckBox, CC_SEND_KEY, "PublicKey mitschicken", 10, 285, 200, 22),
        makeControl(K::Button, CC_UUENCODE, "&UUEncode", 360, 155, RIGHT_BUTTON_WIDTH, 28),
    };
    return d;
}

// A message whose send failed keeps its text and comment in ungesendet<n>.txt and
// ungesendet<n>-komm.txt of the data directory, n the first number free for both.
constexpr std::string_view UNSENT_FILE_PREFIX = "ungesendet";
// With every number up to this one taken, keepUnsentText moves nothing and returns an empty path;
// both work files then stay where they are.
constexpr int MAX_UNSENT_FILES = 9999;

// Moves text.txt and komm.txt to the first free pair of those names, so that the next
// message, which starts by deleting both, cannot take what the user wrote. Returns the
// text's new path (the comment's when there is no text); empty when nothing moved.
std::string keepUnsentText(const std::string& dataPath) {
    const std::string text = dataPath + "text.txt";
    const std::string komm = dataPath + "komm.txt";
    const bool hasText = fileExistsLong(text);
    const bool hasKomm = fileExistsLong(komm);
    if (!hasText && !hasKomm)
        return {};
    // A number counts as free only when neither name exists, so a text and its comment always
    // share one. With ungesendet1.txt and ungesendet2-komm.txt present, the pair gets number 3.
    for (int n = 1; n <= MAX_UNSENT_FILES; ++n) {
        const std::string base = dataPath + std::string(UNSENT_FILE_PREFIX) + std::to_string(n);
        const std::string keptText = base + ".txt";
        const std::string keptKomm = base + "-komm.txt";
        if (fileExistsLong(keptText) || fileExistsLong(keptKomm))
            continue;
        // The comment goes first because a moved text returns at once. A comment that cannot be
        // moved does not stop the text from being tried; if the text then fails, the result is the
        // comment's path or, with neither moved, empty.
        const bool kommMoved = hasKomm && std::rename(komm.c_str(), keptKomm.c_str()) == 0;
        if (hasText && std::rename(text.c_str(), keptText.c_str()) == 0)
            return keptText;
        return kommMoved ? keptKomm : std::string();
    }
    return {};
}

// The button a typed letter stands for; 0 for none.
int letterButton(int ch) {
    switch (ch) {
        case 'A':
        case 'a':
            return CC_CANCEL;
        case 'B':
        case 'b':
            return CC_BOARD;
        // E and F share a button because its caption changes: "&Editieren" for a text, "&File
        // wählen" for a binary.
        case 'E':
        case 'e':
        case 'F':
        case 'f':
            return CC_EDIT;
        case 'K':
        case 'k':
            return CC_EDIT_COMMENT;
        case 'L':
        case 'l':
            return CC_DELETE;
        case 'M':
        case 'm':
            return CC_EMAIL;
        case 'N':
        case 'n':
            return CC_NEW;
        // O, S and W all send, matching the captions the button can have: "&OK" for a posting,
        // "&Senden" normally, "&Weiterleiten" when forwarding.
        case 'O':
        case 'o':
        case 'S':
        case 's':
        case 'W':
        case 'w':
            return CC_SEND;
        case 'U':
        case 'u':
            return CC_UUENCODE;
        default:
            // press() has no case for 0, so an unknown letter does nothing.
            return 0;
    }
}

// The part after the last slash: "/tmp/bild.gif" gives "bild.gif". A path without a slash comes
// back whole, one ending in a slash gives an empty name.
std::string bareName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class ComposeRun {
  public:
    // Whether PGP can be used is settled once, by a configured PGP directory, and holds for the
    // whole run.
    ComposeRun(App& app, bool binary)
        : app_(app),
          c_(app.compose),
          ui_(app.ui),
          binary_(binary),
          pgp_(!app.settings.settings.pgpDirectory.empty()) {}

    ComposeOutcome run();

  private:
    // The state is remembered here as well as set in the window, because typed letters reach
    // press() without going through the button. Changing a control's state past this method would
    // leave enabled() wrong.
    void enable(int id, bool on) {
        enabled_[id] = on;
        ui_.setControlEnabled(h_, id, on);
    }
    bool enabled(int id) const { return enabled_[id]; }
    void showRecipients() { ui_.setControlRows(h_, CC_RECIPIENTS, c_.recipient); }
    // Switches to sending a file. The subject field now holds the file name, and the text-only
    // actions (UUEncode, encrypting, signing) are locked. Their check marks stay as they were,
    // which is why send() masks them again.
    void toBinary(bool commentEnabled) {
        binary_ = true;
        ui_.setControlChecked(h_, CC_BINARY, true);
        enable(CC_UUENCODE, false);
        enable(CC_ENCRYPT, false);
        enable(CC_SIGN, false);
        // Removes the placeholder toText() put there; send() would otherwise take it as the
        // subject, since a non-empty comment wins for binaries. A comment already typed is cleared
        // too when another file is dropped.
        ui_.setControlText(h_, CC_COMMENT, "");
        enable(CC_COMMENT, commentEnabled);
        ui_.setControlText(h_, CC_EDIT, "&File wählen");
        ui_.setControlText(h_, CC_SUBJECT_LABEL, "Filename");
    }
    // The way back from toBinary(). Encrypting and signing return only if PGP is configured, and
    // the comment field is locked with a placeholder that send() ignores for texts.
    void toText(const char* label) {
        binary_ = false;
        ui_.setControlChecked(h_, CC_BINARY, false);
        enable(CC_UUENCODE, true);
        enable(CC_ENCRYPT, pgp_);
        enable(CC_SIGN, pgp_);
        ui_.setControlText(h_, CC_EDIT, "&Editieren");
        ui_.setControlText(h_, CC_SUBJECT_LABEL, label);
        ui_.setControlText(h_, CC_COMMENT, NO_COMMENT_TEXT);
        enable(CC_COMMENT, false);
    }
    // The full path is kept for the check and for sending, while the field shows just the name.
    // Editing the field therefore changes the name sent, not the file that is chosen.
    void takeFile(const std::string& path) {
        c_.chosenFile = path;
        ui_.setControlText(h_, CC_SUBJECT, bareName(path));
    }
    bool checksPass();
    ComposeOutcome send();
    // Discards the written text and comment for good, unlike a failed send, which keeps them. The
    // caller must set done_ itself; outcome_ needs no change because it starts as Cancelled.
    void cancel() {
        deleteFileLong(app_.dataPath + "komm.txt");
        deleteFileLong(app_.dataPath + "text.txt");
        c_.composeCancelled = true;
        ui_.closeDialog(h_);
    }
    void newRecipient();
    void press(int id);

    App& app_;
    ComposeState& c_;
    Ui& ui_;
    bool binary_;
    const bool pgp_;
    // Valid from openDialog() in run() until send() or cancel() closes the dialog.
    int h_ = -1;
    // Indexed by control id, so its size depends on CC_UUENCODE being the highest id in
    // ComposeControl. A control with a higher id needs a larger array before enable() may be
    // called for it.
    bool enabled_[CC_UUENCODE + 1] = {};
    bool done_ = false;
    // Changed only by a send that passed the checks; every other way out reports Cancelled.
    ComposeOutcome outcome_ = ComposeOutcome::Cancelled;
};

// Runs a second dialog with its own handle and event loop while the compose dialog stays open
// behind it. The text is read before the dialog is closed, and the list is redrawn even if nothing
// was added.
void ComposeRun::newRecipient() {
    DialogForm d;
    d.title = "Empfänger eingeben";
    d.width = 300;
    d.height = 110;
    d.controls = {makeControl(ControlKind::Label, CH_LIST, "Empfänger", 10, 10, 280, 20),
                  makeControl(ControlKind::Edit, CH_FIELD, "", 10, 35, 280, 22),
                  makeControl(ControlKind::Button, CH_CANCEL, "&Abbruch", 10, 70, 100, 28),
                  makeControl(ControlKind::DefaultButton, CH_OK, "&OK", 190, 70, 100, 28)};
    const int h = ui_.openDialog(d);
    for (;;) {
        const DialogEvent e = ui_.waitDialogEvent(h);
        if (e.kind == DialogEventKind::Button && e.id == CH_OK) {
            // With 499 recipients already present, OK closes the dialog without adding one.
            if (c_.recipient.size() < MAX_COMPOSE_RECIPIENTS)
                c_.recipient.push_back(ui_.controlText(h, CH_FIELD));
            break;
        }
        if (e.kind == DialogEventKind::Close ||
            (e.kind == DialogEventKind::Button && e.id == CH_CANCEL))
            break;
    }
    ui_.closeDialog(h);
    showRecipients();
}

// Run before each send. A failed check shows its message and leaves the dialog open, so the user
// can correct the entry and try again.
bool ComposeRun::checksPass() {
    if (c_.recipient.empty()) {
        ui_.messageBox("Kein Empfänger angegeben", "Fehler", Icon::Error);
        return false;
    }
    const std::string text = app_.dataPath + "text.txt";
    bool have =
        binary_ ? !c_.chosenFile.empty() && fileExistsLong(c_.chosenFile) : fileExistsLong(text);
    // A message to the maps service may need only its subject. Here a text never edited is
    // replaced by a single blank line instead of being refused; if that file cannot be written,
    // the usual error follows.
    if (!binary_ && !have && c_.mapsMessageMode)
        have = writeWorkFile(text, "\r\n");
    if (!have) {
        ui_.messageBox("Text noch nicht editiert, bzw File nicht gewählt", "Fehler", Icon::Error);
        return false;
    }
    // An encrypted message needs exactly one recipient that is not a board, and boards begin with
    // '/'. "USER@BOX" passes, "/BRETT" or two addresses do not. front() is valid because an empty
    // list was refused above.
    if (ui_.controlChecked(h_, CC_ENCRYPT) &&
        (c_.recipient.size() > 1 || c_.recipient.front().rfind('/', 0) == 0)) {
        ui_.messageBox("Verschlüsselte Nachrichten nur an EINE PERSON möglich", "Hinweis",
                       Icon::Information);
        return false;
    }
    return true;
}

// Copies the fields into the compose state, then hands over to the posting or message writer. It
// expects checksPass() to have succeeded.
ComposeOutcome ComposeRun::send() {
    const std::string subjectField = ui_.controlText(h_, CC_SUBJECT);
    c_.subject = subjectField;
    c_.commentFieldText = binary_ ? ui_.controlText(h_, CC_COMMENT) : std::string();
    c_.receiptFlag = ui_.controlChecked(h_, CC_RECEIPT);
    // For a binary with a comment, the comment becomes the subject and the subject field the file
    // name: "bild.gif" with comment "Urlaub" is sent as subject "Urlaub", file "bild.gif". Without
    // a comment both are "bild.gif"; a text has no file name.
    if (binary_ && !c_.commentFieldText.empty()) {
        c_.subject = c_.commentFieldText;
        c_.fileHeaderName = subjectField;
    } else {
        c_.fileHeaderName = binary_ ? subjectField : std::string();
    }
    c_.discussionIn = ui_.controlText(h_, CC_DISCUSSION);
    bool ok = true;
    if (c_.adEditMode) {
        ok = writePostingFile(app_);
    } else {
        // The boxes may still be checked from before a switch to binary, so the mode is tested as
        // well. A posting skips this and keeps the false values set by run().
        c_.encryptFlag = !binary_ && ui_.controlChecked(h_, CC_ENCRYPT);
        c_.signFlag = !binary_ && ui_.controlChecked(h_, CC_SIGN);
        c_.sendKeyFlag = ui_.controlChecked(h_, CC_SEND_KEY);
        ok = writeComposedMessage(app_, binary_) == WriteResult::Written;
    }
    // From here on h_ must not be used; every field has been read by now.
    ui_.closeDialog(h_);
    if (!ok) {
        // Nothing was sent; what the user wrote is kept.
        c_.composeCancelled = true;
        showMessage(ui_, COMPOSE_ERROR_TEXT);
        const std::string kept = keepUnsentText(app_.dataPath);
        if (!kept.empty())
            showMessage(ui_, "Ihr Text wurde in " + kept + " gesichert");
        return ComposeOutcome::Failed;
    }
    deleteFileLong(app_.dataPath + "komm.txt");
    // A written posting leaves text.txt in place; a sent message removes it together with the
    // comment.
    if (!c_.adEditMode)
        deleteFileLong(app_.dataPath + "text.txt");
    return ComposeOutcome::Sent;
}

// Carries out one button, whether clicked or typed as a letter. Only sending after passed checks
// and cancelling end the run; the other cases change the state and return to the event loop.
void ComposeRun::press(int id) {
    switch (id) {
        case CC_NEW:
            newRecipient();
            break;
        case CC_BOARD:
            // In multiple mode the names are appended to the recipients inside chooseBoard(), so
            // only the list has to be redrawn.
            chooseBoard(app_, true);
            showRecipients();
            break;
        case CC_EMAIL:
            // Addresses beyond the recipient limit are dropped without a message.
            for (const std::string& a : editEmailList(app_, true))
                if (c_.recipient.size() < MAX_COMPOSE_RECIPIENTS)
                    c_.recipient.push_back(a);
            showRecipients();
            break;
        case CC_DELETE: {
            // The list allows one selected row, so the first entry is enough. It is checked
            // against the recipients before erasing; with nothing selected the button does
            // nothing.
            const std::vector<int> sel = ui_.controlSelection(h_, CC_RECIPIENTS);
            if (!sel.empty() && sel[0] >= 0 && sel[0] < static_cast<int>(c_.recipient.size())) {
                c_.recipient.erase(c_.recipient.begin() + sel[0]);
                showRecipients();
            }
            break;
        }
        case CC_EDIT:
            if (!binary_) {
                openInEditor(app_, app_.dataPath + "text.txt");
            } else {
                // An empty path or a file that does not exist leaves the earlier choice and the
                // file name field untouched.
                const std::string path = ui_.chooseOpenFile("Datei wählen", "Alle Files", "*.*",
                                                            app_.settings.settings.importPath);
                if (!path.empty() && fileExistsLong(path))
                    takeFile(path);
            }
            break;
        case CC_EDIT_COMMENT:
            // The letter K arrives here even while the button is disabled for a posting, so the
            // remembered state decides.
            if (enabled(CC_EDIT_COMMENT))
                openInEditor(app_, app_.dataPath + "komm.txt");
            break;
        case CC_CHOOSE_DISCUSSION: {
            // Returns a board index here, with -1 for no choice, in which case the field keeps its
            // text.
            const int board = chooseBoard(app_, false);
            if (board >= 0)
                ui_.setControlText(h_, CC_DISCUSSION,
                                   app_.boards.boards[static_cast<std::size_t>(board)].name);
            break;
        }
        case CC_OWN_ADDRESS:
            ui_.setControlText(h_, CC_DISCUSSION, ownAddress(app_));
            break;
        case CC_UUENCODE:
            if (enabled(CC_UUENCODE))
                uuencodeIntoText(app_);
            break;
        case CC_SEND:
            if (checksPass()) {
                outcome_ = send();
                done_ = true;
            }
            break;
        case CC_CANCEL:
            cancel();
            done_ = true;
            break;
        default:
            break;
    }
}

// Prepares the state, fills and opens the form, adapts it to the mode flags and then handles
// events until one sets done_. The flags are cleared first so that nothing from the previous
// message carries over.
ComposeOutcome ComposeRun::run() {
    c_.encryptFlag = false;
    c_.signFlag = false;
    c_.composeCancelled = false;
    c_.discussionIn = c_.adEditMode ? c_.postingDiscussionIn : std::string();
    // A leftover comment would be attached to a new message. When forwarding or re-editing the
    // file is left as the caller prepared it.
    if (!c_.forwardMode && !c_.noRefiling)
        deleteFileLong(app_.dataPath + "komm.txt");
    // A dropped file makes the message binary whatever the caller asked for. Its bare name goes
    // into the subject because that field serves as the file name in binary mode.
    if (!c_.droppedFileName.empty()) {
        c_.subject = c_.droppedFileName;
        c_.chosenFile = c_.droppedFilePath;
        binary_ = true;
    }
    DialogForm form = composeForm();
    for (Control& ctl : form.controls) {
        if (ctl.id == CC_SUBJECT)
            ctl.text = c_.subject;
        if (ctl.id == CC_DISCUSSION)
            ctl.text = c_.discussionIn;
        if (ctl.id == CC_RECIPIENTS)
            ctl.rows = c_.recipient;
        if (ctl.id == CC_RECEIPT)
            ctl.checked = c_.receiptFlag;
    }
    h_ = ui_.openDialog(form);
    // Must stand between opening the form, whose controls start enabled, and the first enable()
    // call. The array starts all false, so without this every guarded button would be ignored.
    std::fill(std::begin(enabled_), std::end(enabled_), true);
    if (!pgp_) {
        enable(CC_ENCRYPT, false);
        enable(CC_SIGN, false);
        enable(CC_SEND_KEY, false);
    }
    // A re-edited message cannot be turned into a binary; the Drop case below relies on this lock
    // too.
    if (c_.noRefiling)
        enable(CC_BINARY, false);
    if (c_.adEditMode) {
        enable(CC_BINARY, false);
        enable(CC_RECEIPT, false);
        enable(CC_EDIT_COMMENT, false);
        ui_.setControlText(h_, CC_SEND, "&OK");
    }
    // Neither call touches the send button, so the captions set for a posting or a forward survive
    // later switches.
    if (binary_)
        toBinary(true);
    else
        toText("Betreff");
    if (c_.forwardMode)
        ui_.setControlText(h_, CC_SEND, "&Weiterleiten");

    while (!done_) {
        const DialogEvent e = ui_.waitDialogEvent(h_);
        switch (e.kind) {
            case DialogEventKind::Button:
                press(e.id);
                break;
            case DialogEventKind::Char:
                // Letters typed into a text field are text; elsewhere they are buttons.
                if (e.id != CC_SUBJECT && e.id != CC_COMMENT && e.id != CC_DISCUSSION)
                    press(letterButton(e.ch));
                break;
            case DialogEventKind::Toggle:
                // The box already shows its new state when the event arrives, so that state tells
                // which way to switch.
                if (e.id == CC_BINARY && enabled(CC_BINARY)) {
                    if (ui_.controlChecked(h_, CC_BINARY))
                        toBinary(true);
                    else
                        toText("Betreff      ");
                }
                break;
            case DialogEventKind::Drop:
                if (!enabled(CC_BINARY) && !binary_)
                    break;  // re-editing and postings stay text messages
                takeFile(e.text);
                toBinary(true);
                break;
            // No event is treated like closing the window: the run ends as cancelled and the work
            // files are deleted.
            case DialogEventKind::Close:
            case DialogEventKind::None:
                cancel();
                done_ = true;
                break;
            default:
                break;
        }
    }
    return outcome_;
}

}  // namespace

// The result holds indices into `rows`, not texts, so callers can show one form of a line and work
// with another. OK with nothing selected gives the same empty result as cancelling.
std::vector<int> chooseRows(App& app, const std::string& title,
                            const std::vector<std::string>& rows, bool multiple) {
    DialogForm d;
    d.title = title;
    d.width = 360;
    d.height = 300;
    ControlKind kind = multiple ? ControlKind::MultiList : ControlKind::List;
    Control list = makeControl(kind, CH_LIST, "", 10, 10, 340, 240);
    list.rows = rows;
    d.controls = {list, makeControl(ControlKind::DefaultButton, CH_OK, "&OK", 10, 260, 100, 28),
                  makeControl(ControlKind::Button, CH_CANCEL, "&Abbruch", 250, 260, 100, 28)};
    const int h = app.ui.openDialog(d);
    std::vector<int> chosen;
    for (;;) {
        const DialogEvent e = app.ui.waitDialogEvent(h);
        // A double click on a row counts as OK.
        const bool ok = (e.kind == DialogEventKind::Button && e.id == CH_OK) ||
                        (e.kind == DialogEventKind::DoubleClick && e.id == CH_LIST);
        if (ok) {
            // Indices outside `rows` are dropped here, which lets callers use the result as
            // subscripts without checking again.
            for (int r : app.ui.controlSelection(h, CH_LIST))
                if (r >= 0 && r < static_cast<int>(rows.size()))
                    chosen.push_back(r);
            break;
        }
        if (e.kind == DialogEventKind::Close || e.kind == DialogEventKind::None ||
            (e.kind == DialogEventKind::Button && e.id == CH_CANCEL))
            break;
    }
    app.ui.closeDialog(h);
    return chosen;
}

ComposeOutcome composeDialog(App& app, bool binary) {
    ComposeRun run(app, binary);
    return run.run();
}

int chooseBoard(App& app, bool multiple) {
    std::vector<std::string> rows;
    // Holds the board number of each row shown, because skipped boards shift the rows. With "/A",
    // ">>X" and "/B", the rows are "/A" and "/B" and `index` is 0, 2; choosing row 1 means board
    // 2.
    std::vector<int> index;
    for (int i = 0; i <= app.boards.boardLast(); ++i) {
        const std::string& name = app.boards.boards[static_cast<std::size_t>(i)].name;
        if (name.rfind(">>", 0) != 0) {
            rows.push_back(name);
            index.push_back(i);
        }
    }
    const std::vector<int> chosen = chooseRows(app, "Brett wählen", rows, multiple);
    if (!multiple)
        return chosen.empty() ? -1 : index[static_cast<std::size_t>(chosen[0])];
    int added = 0;
    for (int r : chosen) {
        // Stops at the recipient limit, so the number returned can be smaller than the number of
        // rows chosen.
        if (app.compose.recipient.size() >= MAX_COMPOSE_RECIPIENTS)
            break;
        app.compose.recipient.push_back(rows[static_cast<std::size_t>(r)]);
        ++added;
    }
    return added;
}

void openInEditor(App& app, const std::string& path) {
    // The file exists from this moment, and checksPass() tests only for existence. Opening the
    // editor once is thus enough for a text to count as edited, even if nothing was typed.
    createEmptyFileLong(path);
    // The dialog keeps running while the editor is open; sending uses whatever has been saved by
    // then.
    runAndWait(app.ui, app.clock,
               editorCommand(app.settings.settings.editorProgram) + " " + commandWord(path), false);
}

// Loads a queued text message back into the compose dialog and replaces it by the new one. The old
// message is deleted last, so a cancelled or failed send leaves it in the board.
void editOutgoingMessage(App& app) {
    const int n = app.currentMessage;
    // The order matters: the flags of record n are read only after the list is known to be loaded
    // and n to lie between 1 and the record count.
    if (app.viewLevel != ViewLevel::Message || app.currentBoard != BOARD_OUTGOING ||
        !app.messageList.loaded || n < 1 || n > recordCount(app.messageList) ||
        (recordFlags(app.messageList, n) & FLAG_BINARY) != 0) {
        showMessage(app.ui, "Sie müssen eine ausgehende ASCIINachricht lesen!");
        return;
    }
    ComposeState& c = app.compose;
    // Kept because the list may be reloaded during sending; the id later proves that position n is
    // still this message.
    const std::string oldId = recordField(app.messageList, n, SLOT_MESSAGE_ID);
    c.subject = oemToUtf8(recordField(app.messageList, n, SLOT_SUBJECT));
    c.recipient = recordRecipients(app.messageList, n);
    c.referenceMid = recordField(app.messageList, n, SLOT_REFERENCE);
    deleteFileLong(app.dataPath + "komm.txt");
    std::string body;
    readMessageBody(app.messageList, n, body);
    std::string text;
    std::size_t pos = 0;
    // The stored body is in the OEM code page, the work file in UTF-8. Each line is converted
    // separately and ends in CRLF, the last one included.
    std::string line;
    while (readLine(body, pos, line)) text.append(oemToUtf8(line)).append("\r\n");
    if (!writeWorkFile(app.dataPath + "text.txt", text)) {
        showMessage(app.ui, COMPOSE_ERROR_TEXT);
        return;
    }
    // Set just around the dialog and cleared before any return below, so that the next message is
    // not handled as a re-edit.
    c.noRefiling = true;
    const ComposeOutcome outcome = composeDialog(app, false);
    c.noRefiling = false;
    c.referenceMid.clear();
    // The old message goes only once the new one is in the outgoing board.
    if (outcome != ComposeOutcome::Sent)
        return;
    Board& board = app.boards.boards[BOARD_OUTGOING];
    // Reloads the list if another board, or none, is loaded after sending; the deletion below must
    // work on the outgoing board.
    if (!app.messageList.loaded || app.messageList.boardId != board.boardId)
        loadMessageList(app.ui, app.messageList, app.box.messageDir, board);
    // If position n no longer holds the old id, nothing is deleted: a duplicate is left rather
    // than a different message removed.
    if (n <= recordCount(app.messageList) &&
        recordField(app.messageList, n, SLOT_MESSAGE_ID) == oldId) {
        // Replaces any marks already set, so compacting removes this one message.
        app.messageList.deleteMark = {n};
        compactCurrentBoard(app.ui, app.messageList, board);
    }
    // Deleting shifts the message numbers, so the list is read anew and the position goes back to
    // the first message.
    loadMessageList(app.ui, app.messageList, app.box.messageDir, board);
    app.currentMessage = 1;
}

// The dialog takes the path and name from the compose state. Both are cleared afterwards, or the
// next new message would start with this file again.
void composeDroppedFile(App& app, const std::string& path) {
    app.compose.droppedFilePath = path;
    app.compose.droppedFileName = bareName(path);
    newMessage(app);
    app.compose.droppedFilePath.clear();
    app.compose.droppedFileName.clear();
}

}  // namespace lv
