// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/key_translation.h"

#include <string>

#include "platform/encoding.h"
#include "platform/qt/qt_convert.h"

namespace lv {
namespace {

// Turns Qt key events into the program's own. translateKey asks keyCode first, and a hit gives
// KeyDown or KeyUp whatever modifiers are held. Of the rest, only presses without Alt go on to
// become Char events: fixed codes for Enter, Escape and Backspace, the capital letter for Ctrl
// with A to Z, and otherwise the code that cp1252Code finds for the typed text.
int keyCode(int qtKey) {
    switch (qtKey) {
        case Qt::Key_F1:
            return KEY_F1;
        case Qt::Key_F2:
            return KEY_F2;
        case Qt::Key_F3:
            return KEY_F3;
        case Qt::Key_F4:
            return KEY_F4;
        case Qt::Key_F5:
            return KEY_F5;
        case Qt::Key_F6:
            return KEY_F6;
        case Qt::Key_F7:
            return KEY_F7;
        case Qt::Key_F8:
            return KEY_F8;
        case Qt::Key_Delete:
            return KEY_DELETE;
        case Qt::Key_Left:
            return KEY_LEFT;
        case Qt::Key_Up:
            return KEY_UP;
        case Qt::Key_Right:
            return KEY_RIGHT;
        case Qt::Key_Down:
            return KEY_DOWN;
        case Qt::Key_PageUp:
            return KEY_PAGE_UP;
        case Qt::Key_PageDown:
            return KEY_PAGE_DOWN;
        case Qt::Key_Home:
            return KEY_HOME;
        case Qt::Key_End:
            return KEY_END;
        default:
            return KEY_NONE;
    }
}

Event charEvent(int ch, bool ctrl = false) {
    Event e;
    e.kind = EventKind::Char;
    e.ch = ch;
    e.ctrl = ctrl;
    return e;
}

}  // namespace

// Unicode and CP1252 agree outside 0x80 to 0x9F, so only those 32 codes are searched, by
// converting each and comparing the UTF-8. The euro sign, U+20AC, is found at 0x80 and gives 128.
int cp1252Code(char16_t unicode) {
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF)) {
        return unicode;
    }
    const std::string wanted = toUtf8(QString(QChar(unicode)));
    for (int code = 0x80; code < 0xA0; ++code) {
        if (cp1252ToUtf8(std::string(1, static_cast<char>(code))) == wanted) {
            return code;
        }
    }
    return -1;
}

std::optional<Event> translateKey(const QKeyEvent& event) {
    const bool press = event.type() == QEvent::KeyPress;
    if (const int key = keyCode(event.key()); key != KEY_NONE) {
        // Holding a key repeats KeyDown, but the releases generated between the repeats are
        // dropped.
        if (!press && event.isAutoRepeat()) {
            return std::nullopt;
        }
        Event e;
        e.kind = press ? EventKind::KeyDown : EventKind::KeyUp;
        e.key = key;
        return e;
    }
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (!press || (mods & Qt::AltModifier)) {
        return std::nullopt;
    }
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return charEvent('\r');
        case Qt::Key_Escape:
            return charEvent(0x1B);
        case Qt::Key_Backspace:
            return charEvent(0x08);
        default:
            break;
    }
    // Must come before the text is read, as Ctrl can turn it into a control character. Ctrl+C
    // gives 'A' + 2, which is 'C', with ctrl set.
    if (mods & Qt::ControlModifier) {
        if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
            return charEvent('A' + (event.key() - Qt::Key_A), true);
        }
        return std::nullopt;
    }
    const QString text = event.text();
    if (text.isEmpty() || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F) {
        return std::nullopt;
    }
    const int code = cp1252Code(text[0].unicode());
    if (code < 0) {
        return std::nullopt;
    }
    return charEvent(code);
}

}  // namespace lv
