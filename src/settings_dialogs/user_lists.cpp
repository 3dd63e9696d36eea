// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_dialogs/user_lists.h"

#include <algorithm>
#include <numeric>

#include "app/main_window.h"
#include "compose/pgp_commands.h"
#include "platform/encoding.h"
#include "settings_dialogs/settings_form.h"
#include "store/boards.h"
#include "system/frame.h"
#include "system/services.h"
#include "view/columns.h"
#include "view/message_view.h"

namespace lv {

namespace {

// Runs the dialogs that edit the e-mail list and the filter list held in the settings. Both lists
// live in vectors with a separate count: entries below the count are in use, and adding or
// deleting changes slots and count without resizing. A list dialog loops over nextListCommand,
// which turns events into a button and a row, changes the settings at once, shows the rows again
// and saves after closing. The entry dialogs work on copies that OK writes back. An e-mail entry
// is spread over two vectors at the same index, so address and comment must move together.
constexpr char SEPARATORS[] = {'\x01', '\x02', '\x03', '\x04'};
constexpr int EMAIL_ADDRESS_COLUMN = 40;
constexpr int LIST_DIALOG_WIDTH = 620;
constexpr int ENTRY_DIALOG_WIDTH = 508;

// The sub-field between the separators `open` (none for the first) and `close`.
std::string subField(std::string_view stored, int index) {
    // For the text a, byte 1, b, byte 2, index 1 finds byte 1 at position 1, begins at 2, ends at
    // position 3 and gives "b". A missing opening separator gives an empty field and a missing
    // closing one lets the field run to the end, so a text without separators is all comment.
    std::size_t begin = 0;
    if (index > 0) {
        begin = stored.find(SEPARATORS[index - 1]);
        if (begin == std::string_view::npos) {
            return {};
        }
        ++begin;
    }
    const std::size_t end = stored.find(SEPARATORS[index], begin);
    return std::string(stored.substr(begin, end == std::string_view::npos ? end : end - begin));
}

int emailCount(const Settings& s) {
    // Clamping keeps every index below the count inside the address vector. The comments are read
    // with the same index, so their vector must be at least as long.
    return std::clamp(s.emailCount, 0, static_cast<int>(s.emailAddress.size()));
}
int filterCount(const Settings& s) {
    return std::clamp(s.filterCount, 0, static_cast<int>(s.filterEntry.size()));
}

std::vector<std::string> emailRows(const Settings& s) {
    std::vector<std::string> rows;
    for (int i = 0; i < emailCount(s); ++i) {
        rows.push_back(emailRowText(s, i));
    }
    return rows;
}

std::vector<std::string> filterRows(const Settings& s) {
    return {s.filterEntry.begin(), s.filterEntry.begin() + filterCount(s)};
}

// The one selected row of a list, or -1.
int selectedRow(Ui& ui, int dialog, int list, int count) {
    const std::vector<int> rows = ui.controlSelection(dialog, list);
    // Callers index the settings with the result, so a row outside 0 to count - 1 also becomes -1.
    return rows.empty() || rows.front() < 0 || rows.front() >= count ? -1 : rows.front();
}

// The letters that act like the buttons whose texts mark them.
int buttonForLetter(const DialogForm& form, int ch) {
    const char typed = upperCaseChar(static_cast<char>(ch));
    // The first button in form order whose letter after '&' matches wins; upper-casing both sides
    // lets d and D press "Än&dern". The result 0 means no button and makes nextListCommand wait
    // on.
    for (const Control& c : form.controls) {
        const std::size_t amp = c.text.find('&');
        const bool button = c.kind == ControlKind::Button || c.kind == ControlKind::DefaultButton;
        if (button && amp != std::string::npos && amp + 1 < c.text.size() &&
            upperCaseChar(c.text[amp + 1]) == typed) {
            return c.id;
        }
    }
    return 0;
}

struct ListCommand {
    int button = 0;  // 0 for the close box
    int row = -1;    // the row it acts on
};

// The command of a list dialog's next event and the row it acts on: a letter typed
// anywhere in the dialog acts as the button it marks, on the selected row; a double
// click in the list as `doubleClick`, on the row clicked.
ListCommand nextListCommand(Ui& ui, int dialog, const DialogForm& form, int list, int count,
                            int doubleClick) {
    for (;;) {
        const DialogEvent e = ui.waitDialogEvent(dialog);
        ListCommand command;
        if (e.kind == DialogEventKind::Close) {
            return command;
        }
        if (e.kind == DialogEventKind::Button) {
            command.button = e.id;
        } else if (e.kind == DialogEventKind::Char) {
            command.button = buttonForLetter(form, e.ch);
        } else if (e.kind == DialogEventKind::DoubleClick && e.id == list) {
            command.button = doubleClick;
            command.row = e.row >= 0 && e.row < count ? e.row : -1;
        }
        // 0 is what the close box returns, so an event that names no button must not leave the
        // loop.
        if (command.button == 0) {
            continue;
        }
        // Buttons and letters carry no row, and neither does a double click outside the rows.
        // These fall back to the selection, which may still be -1, so callers test the row before
        // using it.
        if (command.row < 0) {
            command.row = selectedRow(ui, dialog, list, count);
        }
        return command;
    }
}

// Removes entry `row` of the first `count` entries; the later ones move up.
void removeEntry(std::vector<std::string>& entries, int row, int count) {
    // The removed entry is rotated to slot count - 1 and the vector keeps its size: removing row 0
    // of A, B, C gives B, C, A. It drops out only once the caller lowers the count. `row` must lie
    // in 0 to count - 1.
    std::rotate(entries.begin() + row, entries.begin() + row + 1, entries.begin() + count);
}

struct ListButton {
    int id;
    const char* text;
};

// A list of 600 pixels with its buttons in one row beneath it, sharing its width; the
// last button is the default. The buttons' letters are commands wherever the focus is.
DialogForm listForm(const Settings& s, std::string title, int list,
                    const std::vector<std::string>& rows, bool several,
                    std::initializer_list<ListButton> buttons) {
    DialogForm form;
    form.title = std::move(title);
    form.width = LIST_DIALOG_WIDTH;
    form.height = 345;
    Control c = makeControl(several ? ControlKind::MultiList : ControlKind::List, list, "", 10, 10,
                            600, 300);
    c.rows = rows;
    c.fontFace = displayFontFace(s);
    c.commandLetters = true;
    form.controls.push_back(std::move(c));
    // Five buttons get 120 pixels each and four get 150, filling x 10 to 610 exactly. The list of
    // buttons must not be empty, as its size divides here.
    const int w = 600 / static_cast<int>(buttons.size());
    int x = 10;
    for (const ListButton& b : buttons) {
        // The loop walks the initializer list itself, not a copy, so comparing addresses finds the
        // last element.
        const bool last = &b == buttons.end() - 1;
        form.controls.push_back(makeControl(last ? ControlKind::DefaultButton : ControlKind::Button,
                                            b.id, b.text, x, 310, w, 25));
        x += w;
    }
    return form;
}

}  // namespace

EmailComment splitEmailComment(std::string_view stored) {
    return {subField(stored, 0), subField(stored, 1), subField(stored, 2), subField(stored, 3)};
}

std::string joinEmailComment(const EmailComment& p) {
    std::string out;
    // Blanking comes before the separator is added: a byte 1 to 4 inside a field would otherwise
    // split it when read back. All four separators are written even for empty fields, so
    // splitEmailComment finds each one.
    for (const auto& [text, separator] :
         {std::pair{&p.comment, SEPARATORS[0]}, std::pair{&p.realName, SEPARATORS[1]},
          std::pair{&p.telephone, SEPARATORS[2]}, std::pair{&p.postalAddress, SEPARATORS[3]}}) {
        out += blankControlBytes(*text);
        out += separator;
    }
    return out;
}

std::string emailRowText(const Settings& s, int i) {
    const auto n = static_cast<std::size_t>(i);
    return fitText(s.emailAddress[n], EMAIL_ADDRESS_COLUMN) + " " +
           splitEmailComment(s.emailComment[n]).comment;
}

void sortEmailList(Settings& s) {
    const int count = emailCount(s);
    // Sorting indexes instead of entries keeps address and comment together. With the addresses b,
    // A the keys are B, A, the order becomes 1, 0, and both vectors are rebuilt from it.
    std::vector<std::size_t> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        keys.push_back(upperCaseUtf8(s.emailAddress[static_cast<std::size_t>(i)]));
    }
    // Bytes compare as unsigned (char_traits<char>), as codes do.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::string> addresses, comments;
    // The entries go through temporary vectors because writing straight into the settings would
    // overwrite slots still to be read. Slots from `count` on stay as they are.
    for (std::size_t from : order) {
        addresses.push_back(std::move(s.emailAddress[from]));
        comments.push_back(std::move(s.emailComment[from]));
    }
    std::move(addresses.begin(), addresses.end(), s.emailAddress.begin());
    std::move(comments.begin(), comments.end(), s.emailComment.begin());
}

bool appendEmailEntry(Settings& s, std::string address, std::string comment) {
    const int n = emailCount(s);
    if (n >= EMAIL_LIST_CAPACITY) {
        return false;
    }
    // An existing slot is filled, so both vectors must already have an element at `n`. The comment
    // is stored as given because its separators are control bytes themselves; it has to arrive in
    // joined form.
    s.emailAddress[static_cast<std::size_t>(n)] = blankControlBytes(address);
    s.emailComment[static_cast<std::size_t>(n)] = std::move(comment);
    s.emailCount = n + 1;
    return true;
}

void editEmailEntry(App& app, int i) {
    Settings& s = app.settings.settings;
    const auto n = static_cast<std::size_t>(i);
    std::string address = s.emailAddress[n];
    EmailComment parts = splitEmailComment(s.emailComment[n]);
    SettingsForm f("EMaileintrag ändern", ENTRY_DIALOG_WIDTH);
    f.text(EE_ADDRESS, {"EMail", 10, 85}, 100, 10, 390, address);
    f.text(EE_COMMENT, {"Kommentar", 10, 85}, 100, 35, 390, parts.comment);
    f.text(EE_REAL_NAME, {"Realname", 10, 85}, 100, 60, 390, parts.realName);
    f.text(EE_TELEPHONE, {"Telefon", 10, 85}, 100, 85, 390, parts.telephone);
    f.text(EE_POSTAL_ADDRESS, {"Postadr", 10, 85}, 100, 110, 390, parts.postalAddress);
    f.button(EE_CANCEL, "&Abbruch", 10, 150, 120, 25);
    f.button(EE_PGP, "&PGP Key da?", 190, 150, 120, 25);
    f.okButton(EE_OK, "&OK", 370, 150, 120, 25);
    f.enable(EE_PGP, !s.pgpDirectory.empty());
    const bool ok = runSettingsForm(app.ui, f, EE_OK, EE_CANCEL, [&](int, const DialogEvent& e) {
        if (e.kind == DialogEventKind::Button && e.id == EE_PGP && !s.pgpDirectory.empty()) {
            // Lists the keys that match the stored address; the dialog stays.
            runAndWait(app.ui, app.clock, pgpListKeyCommand(s, s.emailAddress[n]), false,
                       app.dataPath);
        }
    });
    if (ok) {
        s.emailAddress[n] = address;
        s.emailComment[n] = joinEmailComment(parts);
    }
}

std::vector<std::string> editEmailList(App& app, bool chooseMode) {
    Settings& s = app.settings.settings;
    // The form is built once. Its rows go out of date with the first change, but from then on only
    // its button texts are read, to match typed letters; showRows gives the open dialog fresh
    // rows.
    const DialogForm form = listForm(s, "EMail-Liste", EL_LIST, emailRows(s), chooseMode,
                                     {{EL_NEW, "&Neu"},
                                      {EL_CHANGE, "Än&dern"},
                                      {EL_DELETE, "&Löschen"},
                                      {EL_SORT, "&Sortieren"},
                                      {EL_OK, "&OK"}});
    const int dialog = app.ui.openDialog(form);
    std::vector<std::string> chosen;
    const auto showRows = [&] { app.ui.setControlRows(dialog, EL_LIST, emailRows(s)); };
    // In choose mode a double click chooses the row (reported as the list's id).
    const int doubleClick = chooseMode ? EL_LIST : EL_CHANGE;
    for (bool open = true; open;) {
        const auto [button, row] =
            nextListCommand(app.ui, dialog, form, EL_LIST, emailCount(s), doubleClick);
        switch (button) {
            case 0:
                open = false;
                break;
            case EL_LIST:
                // A double click in choose mode leads here; outside the rows and with nothing
                // selected it gives -1 and the dialog stays open.
                if (row >= 0) {
                    chosen.push_back(s.emailAddress[static_cast<std::size_t>(row)]);
                    open = false;
                }
                break;
            case EL_NEW:
                if (!appendEmailEntry(s, NEW_ENTRY_ADDRESS, NEW_EMAIL_COMMENT)) {
                    showMessage(app.ui, LIST_FULL_TEXT);
                    break;
                }
                // The new entry is in the list before its own dialog opens, so cancelling that
                // dialog leaves it there with the placeholder address.
                editEmailEntry(app, emailCount(s) - 1);
                showRows();
                break;
            case EL_CHANGE:
                if (row >= 0) {
                    editEmailEntry(app, row);
                    showRows();
                }
                break;
            case EL_DELETE:
                if (row >= 0) {
                    // Both vectors must be shifted with the same count, so the count is lowered
                    // only after the second call.
                    removeEntry(s.emailAddress, row, emailCount(s));
                    removeEntry(s.emailComment, row, emailCount(s));
                    --s.emailCount;
                    showRows();
                }
                break;
            case EL_SORT:
                sortEmailList(s);
                showRows();
                break;
            case EL_OK:
                if (chooseMode) {
                    for (int r : app.ui.controlSelection(dialog, EL_LIST)) {
                        if (r >= 0 && r < emailCount(s)) {
                            chosen.push_back(s.emailAddress[static_cast<std::size_t>(r)]);
                        }
                    }
                }
                open = false;
                break;
            default:
                break;
        }
    }
    app.ui.closeDialog(dialog);
    // The changes are already in the settings, so they are saved however the dialog ended, the
    // close box included.
    saveSettings(app.settings, app.dataPath);
    return chosen;
}

void rememberSender(App& app) {
    if (app.viewLevel != ViewLevel::Message) {
        showMessage(app.ui, "Emailadressen können nur beim Lesen gemerkt werden");
        return;
    }
    const std::string sender =
        oemToUtf8(recordField(app.messageList, app.currentMessage, SLOT_SENDER));
    EmailComment parts;
    std::string address = sender;
    // A sender such as "x@y (Real Name)" splits at position 3: the address is "x@y", and the text
    // from position 5 on, less its closing bracket, is the real name. Without " (" the whole
    // sender is the address.
    if (const std::size_t open = sender.find(" ("); open != std::string::npos) {
        address = sender.substr(0, open);
        parts.realName = sender.substr(open + 2);
        if (!parts.realName.empty() && parts.realName.back() == ')') {
            parts.realName.pop_back();
        }
    }
    parts.telephone = oemToUtf8(extraField(app.messageList, app.currentMessage, EXTRA_TELEPHONE));
    parts.postalAddress =
        oemToUtf8(extraField(app.messageList, app.currentMessage, EXTRA_POSTAL_ADDRESS));
    Settings& s = app.settings.settings;
    if (!appendEmailEntry(s, address, joinEmailComment(parts))) {
        showMessage(app.ui, LIST_FULL_TEXT);
        return;
    }
    // The entry was appended last, so it sits at count - 1. Cancelling the dialog keeps it as read
    // from the message, and it is saved either way.
    editEmailEntry(app, emailCount(s) - 1);
    saveSettings(app.settings, app.dataPath);
}

void editFilterEntry(App& app, int j) {
    // The reference must stay valid while the dialog runs, so the filter vector may not be resized
    // meanwhile. The form edits `text`, and Cancel leaves the entry as it was.
    std::string& entry = app.settings.settings.filterEntry[static_cast<std::size_t>(j)];
    std::string text = entry;
    SettingsForm f("EMaileintrag ändern", ENTRY_DIALOG_WIDTH);
    f.text(FE_USER, {"User", 10, 80}, 100, 10, 390, text);
    f.button(FE_CANCEL, "&Abbruch", 10, 50, 120, 25);
    f.okButton(FE_OK, "&OK", 370, 50, 120, 25);
    if (runSettingsForm(app.ui, f, FE_OK, FE_CANCEL)) {
        entry = lowerCaseUtf8(text);
    }
}

void editFilterList(App& app) {
    Settings& s = app.settings.settings;
    const DialogForm form = listForm(
        s, "Filterliste", FL_LIST, filterRows(s), false,
        {{FL_NEW, "&Neu"}, {FL_CHANGE, "Än&dern"}, {FL_DELETE, "&Löschen"}, {FL_OK, "&OK"}});
    const int dialog = app.ui.openDialog(form);
    const auto showRows = [&] { app.ui.setControlRows(dialog, FL_LIST, filterRows(s)); };
    for (bool open = true; open;) {
        const auto [button, row] =
            nextListCommand(app.ui, dialog, form, FL_LIST, filterCount(s), FL_CHANGE);
        switch (button) {
            case 0:
                open = false;
                break;
            case FL_NEW:
                if (filterCount(s) >= FILTER_LIST_CAPACITY) {
                    showMessage(app.ui, LIST_FULL_TEXT);
                    break;
                }
                s.filterEntry[static_cast<std::size_t>(filterCount(s))] = NEW_ENTRY_ADDRESS;
                // Counting on from the clamped value brings an out-of-range stored count back into
                // range, so count - 1 is the entry just written.
                s.filterCount = filterCount(s) + 1;
                editFilterEntry(app, s.filterCount - 1);
                showRows();
                break;
            case FL_CHANGE:
                if (row >= 0) {
                    editFilterEntry(app, row);
                    showRows();
                }
                break;
            case FL_DELETE:
                if (row >= 0) {
                    removeEntry(s.filterEntry, row, filterCount(s));
                    --s.filterCount;
                    showRows();
                }
                break;
            case FL_OK:
                open = false;
                break;
            default:
                break;
        }
    }
    app.ui.closeDialog(dialog);
    saveSettings(app.settings, app.dataPath);
}

}  // namespace lv
