// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The building blocks every settings dialog shares: edit fields, number fields and flag
// check boxes bound to settings values, read back together on OK, and the wait for the
// closing buttons.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/ui.h"
#include "settings/settings_fields.h"

namespace lv {

// Label height of every row and the margin below the lowest control.
inline constexpr int FORM_ROW_HEIGHT = 20;
inline constexpr int FORM_BOTTOM_MARGIN = 10;
// The height of a drop-down with an edit part, its opened list included.
inline constexpr int FORM_DROP_DOWN_HEIGHT = 200;

struct FormLabel {
    std::string_view text;
    int x = 0, w = 0;  // the label stands on its field's line
};

class SettingsForm {
  public:
    SettingsForm(std::string title, int width);

    void group(std::string_view text, int x, int y, int w, int h);
    void label(std::string_view text, int x, int y, int w, int h);
    void button(int id, std::string_view text, int x, int y, int w, int h);
    // The button Return presses from any field: the dialog's OK.
    void okButton(int id, std::string_view text, int x, int y, int w, int h);
    // An edit field bound to `value`, or another kind of text field (a password field).
    void text(int id, FormLabel label, int x, int y, int w, std::string& value,
              ControlKind kind = ControlKind::Edit);
    // A drop-down with an edit part: any text can be typed, the rows offer the usual ones.
    void textWithRows(int id, FormLabel label, int x, int y, int w, std::string& value,
                      const std::vector<std::string>& rows);
    // An edit field holding a number of the given kind; with rows a drop-down with an edit
    // part.
    void number(int id, FormLabel label, int x, int y, int w, int& value, FieldKind kind,
                const std::vector<std::string>& rows = {});
    // A check box for the bits `mask` of `bits`.
    void flag(int id, std::string_view text, int x, int y, int w, int h, std::uint32_t& bits,
              std::uint32_t mask);
    // A drop-down list without edit part whose row number is `value`.
    void choice(int id, FormLabel label, int x, int y, int w, int h,
                const std::vector<std::string>& rows, int& value);

    // Lines drawn in their colours on a background (ControlKind::Preview).
    void preview(int id, int x, int y, int w, int h, const std::vector<std::string>& lines,
                 const std::string& fontFace, std::uint32_t background,
                 const std::vector<std::uint32_t>& colours);
    void enable(int id, bool enabled);
    // Opens the dialog, whose height reaches below the lowest control.
    int open(Ui& ui);
    // Reads every bound control back into its value. A number field that holds no number
    // counts as 0; one whose number does not fit its kind refuses everything with a
    // message naming the field, and false.
    bool takeOver(Ui& ui, int dialog);

  private:
    struct TextBinding {
        int id;
        std::string* value;
    };
    struct NumberBinding {
        int id;
        std::string_view name;
        int* value;
        FieldKind kind;
    };
    struct FlagBinding {
        int id;
        std::uint32_t* bits;
        std::uint32_t mask;
    };
    struct ChoiceBinding {
        int id;
        int* value;
    };
    void add(Control c);
    void addTextControl(int id, FormLabel label, int x, int y, int w, std::string text,
                        ControlKind kind, const std::vector<std::string>& rows);
    void addLabel(FormLabel label, int y);

    DialogForm form_;
    std::vector<TextBinding> texts_;
    std::vector<NumberBinding> numbers_;
    std::vector<FlagBinding> flags_;
    std::vector<ChoiceBinding> choices_;
};

// Runs the dialog until OK with every field fitting (the values are then taken over:
// true) or cancel, the close box included (false). Every other event goes to
// `other(dialog, event)`: the dialog's own buttons (a chooser, a text file).
template <class Other>
bool runSettingsForm(Ui& ui, SettingsForm& form, int okId, int cancelId, Other&& other) {
    const int dialog = form.open(ui);
    bool taken = false;
    for (;;) {
        const DialogEvent e = ui.waitDialogEvent(dialog);
        if (e.kind == DialogEventKind::Close ||
            (e.kind == DialogEventKind::Button && e.id == cancelId)) {
            break;
        }
        if (e.kind != DialogEventKind::Button || e.id != okId) {
            other(dialog, e);
        } else if (form.takeOver(ui, dialog)) {
            taken = true;
            break;
        }
    }
    ui.closeDialog(dialog);
    return taken;
}

inline bool runSettingsForm(Ui& ui, SettingsForm& form, int okId, int cancelId) {
    return runSettingsForm(ui, form, okId, cancelId, [](int, const DialogEvent&) {});
}

}  // namespace lv
