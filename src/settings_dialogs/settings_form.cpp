// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_dialogs/settings_form.h"

#include <algorithm>

#include "store/boards.h"
#include "system/frame.h"

namespace lv {

// Collects the controls of a settings dialog and binds some of them to variables owned by the
// caller. The adding methods copy a variable's current value into a control and keep a pointer to
// it; open shows the collected form, and takeOver reads the controls back through those pointers.
// Controls must therefore be added before open, and the bound variables must outlive the last
// takeOver. The height starts at 0 and grows with the controls, while the width stays as given.
SettingsForm::SettingsForm(std::string title, int width) {
    form_.title = std::move(title);
    form_.width = width;
    form_.height = 0;
}

void SettingsForm::add(Control c) {
    // A drop-down's height includes its opened list.
    const int bottom = c.y + (c.kind == ControlKind::DropDown || c.kind == ControlKind::DropDownEdit
                                  ? FORM_ROW_HEIGHT
                                  : c.h);
    // The lowest bottom edge counts, whatever the order of adding. A button at y 150 with height
    // 25 needs 150 + 25 + 10 = 185; a drop-down at y 60 counts as one row and needs only 60 + 20 +
    // 10 = 90.
    form_.height = std::max(form_.height, bottom + FORM_BOTTOM_MARGIN);
    form_.controls.push_back(std::move(c));
}

void SettingsForm::addLabel(FormLabel label, int y) {
    if (!label.text.empty()) {
        add(makeControl(ControlKind::Label, 0, std::string(label.text), label.x, y, label.w,
                        FORM_ROW_HEIGHT));
    }
}

void SettingsForm::group(std::string_view text, int x, int y, int w, int h) {
    add(makeControl(ControlKind::GroupBox, 0, std::string(text), x, y, w, h));
}

void SettingsForm::label(std::string_view text, int x, int y, int w, int h) {
    add(makeControl(ControlKind::Label, 0, std::string(text), x, y, w, h));
}

void SettingsForm::button(int id, std::string_view text, int x, int y, int w, int h) {
    add(makeControl(ControlKind::Button, id, std::string(text), x, y, w, h));
}

void SettingsForm::okButton(int id, std::string_view text, int x, int y, int w, int h) {
    add(makeControl(ControlKind::DefaultButton, id, std::string(text), x, y, w, h));
}

void SettingsForm::addTextControl(int id, FormLabel label, int x, int y, int w, std::string text,
                                  ControlKind kind, const std::vector<std::string>& rows) {
    addLabel(label, y);
    // Rows turn the field into a drop-down with an edit part, and `kind` is then ignored.
    if (!rows.empty()) {
        Control c = makeControl(ControlKind::DropDownEdit, id, std::move(text), x, y, w,
                                FORM_DROP_DOWN_HEIGHT);
        c.rows = rows;
        add(std::move(c));
    } else {
        add(makeControl(kind, id, std::move(text), x, y, w, FORM_ROW_HEIGHT));
    }
}

void SettingsForm::text(int id, FormLabel label, int x, int y, int w, std::string& value,
                        ControlKind kind) {
    addTextControl(id, label, x, y, w, value, kind, {});
    texts_.push_back({id, &value});
}

void SettingsForm::textWithRows(int id, FormLabel label, int x, int y, int w, std::string& value,
                                const std::vector<std::string>& rows) {
    addTextControl(id, label, x, y, w, value, ControlKind::Edit, rows);
    texts_.push_back({id, &value});
}

void SettingsForm::number(int id, FormLabel label, int x, int y, int w, int& value, FieldKind kind,
                          const std::vector<std::string>& rows) {
    addTextControl(id, label, x, y, w, std::to_string(value), ControlKind::Edit, rows);
    // The label doubles as the field's name in takeOver's message. Only a view of it is kept, so
    // its characters must live as long as the form.
    numbers_.push_back({id, label.text, &value, kind});
}

void SettingsForm::flag(int id, std::string_view text, int x, int y, int w, int h,
                        std::uint32_t& bits, std::uint32_t mask) {
    Control c = makeControl(ControlKind::CheckBox, id, std::string(text), x, y, w, h);
    // One set bit of `mask` is enough to show the check mark, but takeOver sets or clears the
    // whole mask: with mask 6 and bits 4 the box starts checked, and OK turns the bits into 6.
    c.checked = (bits & mask) != 0;
    add(std::move(c));
    flags_.push_back({id, &bits, mask});
}

void SettingsForm::choice(int id, FormLabel label, int x, int y, int w, int h,
                          const std::vector<std::string>& rows, int& value) {
    addLabel(label, y);
    Control c = makeControl(ControlKind::DropDown, id, "", x, y, w, h);
    c.rows = rows;
    // A value outside the rows leaves the text empty, so open finds no row to select unless a row
    // is itself empty.
    if (value >= 0 && value < static_cast<int>(rows.size())) {
        c.text = rows[static_cast<std::size_t>(value)];
    }
    add(std::move(c));
    choices_.push_back({id, &value});
}

void SettingsForm::preview(int id, int x, int y, int w, int h,
                           const std::vector<std::string>& lines, const std::string& fontFace,
                           std::uint32_t background, const std::vector<std::uint32_t>& colours) {
    Control c = makeControl(ControlKind::Preview, id, "", x, y, w, h);
    c.rows = lines;
    c.fontFace = fontFace;
    c.background = background;
    c.rowColours = colours;
    add(std::move(c));
}

void SettingsForm::enable(int id, bool enabled) {
    for (Control& c : form_.controls) {
        if (c.id == id) {
            c.enabled = enabled;
        }
    }
}

int SettingsForm::open(Ui& ui) {
    const int dialog = ui.openDialog(form_);
    for (const Control& c : form_.controls) {
        if (c.kind == ControlKind::DropDown) {
            // The row is found again by its text and the first match wins, so the rows of a list
            // must differ for `value` to keep its row.
            const auto row = std::find(c.rows.begin(), c.rows.end(), c.text);
            if (row != c.rows.end()) {
                ui.setControlSelection(dialog, c.id, {static_cast<int>(row - c.rows.begin())});
            }
        }
    }
    return dialog;
}

bool SettingsForm::takeOver(Ui& ui, int dialog) {
    // Numbers are parsed and checked into this list first. Nothing is written until all of them
    // fit, so a refusal at the last field leaves even the first value untouched.
    std::vector<std::int64_t> numbers;
    for (const NumberBinding& n : numbers_) {
        const std::int64_t v = leadingNumber(ui.controlText(dialog, n.id));
        if (!fitsKind(n.kind, v)) {
            showMessage(ui,
                        "Der Wert für \"" + std::string(n.name) + "\" ist zu groß oder zu klein");
            return false;
        }
        numbers.push_back(v);
    }
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
        *numbers_[i].value = static_cast<int>(numbers[i]);
    }
    for (const TextBinding& t : texts_) {
        // A control byte would end the value's line in the settings file early.
        *t.value = blankControlBytes(ui.controlText(dialog, t.id));
    }
    // Each step starts from the current word, so several boxes can share one `bits` without
    // undoing each other.
    for (const FlagBinding& f : flags_) {
        *f.bits = ui.controlChecked(dialog, f.id) ? (*f.bits | f.mask) : (*f.bits & ~f.mask);
    }
    for (const ChoiceBinding& c : choices_) {
        // A list without a selection leaves its setting unchanged.
        const std::vector<int> rows = ui.controlSelection(dialog, c.id);
        if (!rows.empty()) {
            *c.value = rows.front();
        }
    }
    return true;
}

}  // namespace lv
