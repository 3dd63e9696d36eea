// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The events of the main window and of dialogs, as the dispatcher sees them.

#include <string>

namespace lv {

enum class EventKind {
    None,
    Menu,      // id = menu command id
    Button,    // id = button id (main window buttons, toolbar buttons)
    KeyDown,   // key = Key value
    KeyUp,     // key = Key value
    Char,      // ch = the character typed (Latin-1 / CP1252 code, or '\r', 0x1B)
    LeftDown,  // x, y in main window client coordinates
    LeftUp,
    RightClick,   // x, y
    DoubleClick,  // id = control (100 = main list)
    Close,        // close box of the main window
    Timer,        // the one-second timer
    Drop,         // text = first dropped file's path
    Resize,       // x, y = new client width, height
    Move,         // x, y = new window position
    Repaint,
    Scroll,  // id = scroll bar control, x = new position
};

// Keys that are not characters; character keys arrive as Char events.
enum Key : int {
    KEY_NONE = 0,
    KEY_F1 = 0x70,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_DELETE = 0x2E,
    KEY_LEFT = 0x25,
    KEY_UP = 0x26,
    KEY_RIGHT = 0x27,
    KEY_DOWN = 0x28,
    KEY_PAGE_UP = 0x21,
    KEY_PAGE_DOWN = 0x22,
    KEY_HOME = 0x24,
    KEY_END = 0x23,
};

struct Event {
    EventKind kind = EventKind::None;
    int id = 0;
    int key = KEY_NONE;
    int ch = 0;
    bool ctrl = false;
    int x = 0;
    int y = 0;
    std::string text{};
};

}  // namespace lv
