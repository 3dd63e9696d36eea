// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Modal dialogs described as data: a control table plus an event loop run by system code.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lv {

enum class ControlKind {
    Label,
    Edit,        // single-line text field
    Password,    // single-line field, input hidden
    MaskedEdit,  // text field with an input mask (mask in Control::mask, e.g. "99.99.9999")
    MultiEdit,   // multi-line text field; its text has CR LF line ends
    GroupBox,
    Button,
    DefaultButton,
    CheckBox,
    List,          // single selection
    MultiList,     // several rows selectable
    DropDown,      // drop-down list without edit part
    DropDownEdit,  // drop-down list with an edit part
    // Lines of text drawn by the program: `rows` from (10, 5) one every 30 pixels, each
    // in its colour of `rowColours`, on `background`, in the font `fontFace`.
    Preview,
};

struct Control {
    ControlKind kind = ControlKind::Label;
    int id = 0;
    std::string text{};              // UTF-8
    int x = 0, y = 0, w = 0, h = 0;  // pixels, relative to the dialog's client area
    bool enabled = true;
    bool checked = false;
    std::vector<std::string> rows{};  // lists and drop-downs
    std::string mask{};               // MaskedEdit only
    // Lists: the face of the display font ("system" = fixed pitch), so that padded
    // columns line up; empty = the dialog's font.
    std::string fontFace{};
    // Lists: typed letters and digits are the dialog's commands. They go to the system
    // only; the list does not jump to a row that starts with one.
    bool commandLetters = false;
    std::vector<std::uint32_t> rowColours{};  // Preview only, COLORREF 0x00BBGGRR
    std::uint32_t background = 0x00FFFFFF;
};

// A control of the given kind at (x, y) with size w x h, enabled and unchecked.
inline Control makeControl(ControlKind kind, int id, std::string text, int x, int y, int w, int h) {
    Control c;
    c.kind = kind;
    c.id = id;
    c.text = std::move(text);
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    return c;
}

// A dialog's x or y that leaves it centred.
inline constexpr int DIALOG_CENTRED = -1;

struct DialogForm {
    std::string title{};
    // The outer top-left corner, in pixels from the main window's outer top-left corner;
    // DIALOG_CENTRED in either centres the dialog.
    int x = DIALOG_CENTRED;
    int y = DIALOG_CENTRED;
    int width = 300;  // client area, pixels
    int height = 200;
    bool centredOnScreen = false;  // otherwise centred over the main window
    std::vector<Control> controls;
};

enum class DialogEventKind {
    None,
    Button,            // id = button
    Toggle,            // id = check box, which was toggled
    DoubleClick,       // id = list, row = the row clicked (-1: not known)
    SelectionChanged,  // id = list or drop-down
    Char,              // id = control with the focus, ch = typed character
    Close,             // the close box
    Drop,              // text = dropped file's path
};

struct DialogEvent {
    DialogEventKind kind = DialogEventKind::None;
    int id = 0;
    int ch = 0;
    std::string text{};
    int row = -1;
};

}  // namespace lv
