// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/key_translation.h"

#include <gtest/gtest.h>

namespace lv {
namespace {

// Checks the translation of Qt key events into the program's own events with a table, and the
// mapping of single characters to CP1252 codes separately. Each row holds the ingredients of a
// QKeyEvent followed by the expected result; the loop builds the event, translates it and compares
// kind, key, character and Ctrl flag. A key that must produce nothing is expected as an empty
// optional.
struct KeyRow {
    const char* name;
    QEvent::Type type;
    int qtKey;
    Qt::KeyboardModifiers mods;
    QString text;
    bool autoRepeat;
    // With None the three fields below are not compared.
    EventKind kind;  // None: no event
    // Set for KeyDown and KeyUp rows; Char rows expect 0 here and carry their value in ch.
    int key;
    // A CP1252 code, not a Unicode one: the euro sign U+20AC is expected as 0x80. Return and
    // Escape also arrive as characters, 0x0D and 0x1B.
    int ch;
    // With Ctrl the expected character is the upper-case letter, not the control code in the
    // event's text: "\x01" for Ctrl+A becomes 'A' with this flag true.
    bool ctrl;
};

const KeyRow kRows[] = {
    {"F2 press", QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, "", false, EventKind::KeyDown,
     KEY_F2, 0, false},
    {"F8 press", QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier, "", false, EventKind::KeyDown,
     KEY_F8, 0, false},
    {"F9 is not a key of ours", QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier, "", false,
     EventKind::None, 0, 0, false},
    {"left release", QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, "", false, EventKind::KeyUp,
     KEY_LEFT, 0, false},
    {"auto-repeat release skipped", QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, "", true,
     EventKind::None, 0, 0, false},
    {"auto-repeat press kept", QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, "", true,
     EventKind::KeyDown, KEY_DOWN, 0, false},
    {"delete", QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, "\x7f", false, EventKind::KeyDown,
     KEY_DELETE, 0, false},
    {"page down", QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, "", false, EventKind::KeyDown,
     KEY_PAGE_DOWN, 0, false},
    {"letter", QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, "l", false, EventKind::Char, 0, 'l',
     false},
    {"shifted letter", QEvent::KeyPress, Qt::Key_L, Qt::ShiftModifier, "L", false, EventKind::Char,
     0, 'L', false},
    {"letter release gives nothing", QEvent::KeyRelease, Qt::Key_L, Qt::NoModifier, "l", false,
     EventKind::None, 0, 0, false},
    {"hash", QEvent::KeyPress, Qt::Key_NumberSign, Qt::NoModifier, "#", false, EventKind::Char, 0,
     '#', false},
    {"umlaut as Latin-1", QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier,
     QString::fromUtf8("ä"), false, EventKind::Char, 0, 0xE4, false},
    {"euro as CP1252", QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("€"),
     false, EventKind::Char, 0, 0x80, false},
    {"character outside CP1252", QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
     QString::fromUtf8("Ж"), false, EventKind::None, 0, 0, false},
    {"enter", QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", false, EventKind::Char, 0,
     '\r', false},
    {"keypad enter", QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, "\r", false,
     EventKind::Char, 0, '\r', false},
    {"escape", QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b", false, EventKind::Char, 0,
     0x1B, false},
    {"ctrl+a upper-cased", QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "\x01", false,
     EventKind::Char, 0, 'A', true},
    {"ctrl+shift+w", QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, "\x17",
     false, EventKind::Char, 0, 'W', true},
    {"ctrl+digit ignored", QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier, "1", false,
     EventKind::None, 0, 0, false},
    {"alt+letter is a mnemonic", QEvent::KeyPress, Qt::Key_L, Qt::AltModifier, "l", false,
     EventKind::None, 0, 0, false},
    {"shift alone", QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, "", false, EventKind::None,
     0, 0, false},
};

TEST(KeyTranslation, Table) {
    for (const KeyRow& row : kRows) {
        // Names the row in any failure message, since all rows share the same checks.
        SCOPED_TRACE(row.name);
        const QKeyEvent event(row.type, row.qtKey, row.mods, row.text, row.autoRepeat);
        const auto e = translateKey(event);
        if (row.kind == EventKind::None) {
            EXPECT_FALSE(e.has_value());
            // The optional is empty here, so the comparisons below must not dereference it.
            continue;
        }
        // A missing event ends the whole test, so the rows after it are not checked in that run.
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind, row.kind);
        EXPECT_EQ(e->key, row.key);
        EXPECT_EQ(e->ch, row.ch);
        EXPECT_EQ(e->ctrl, row.ctrl);
    }
}

// Codes 0x80 to 0x9F are where CP1252 departs from Latin-1: U+201E maps to 0x84, while U+00DF
// keeps its value 0xDF. The result -1 means that the character has no code.
TEST(KeyTranslation, Cp1252CodesOfTheSpecialRange) {
    EXPECT_EQ(cp1252Code(u'A'), 'A');
    EXPECT_EQ(cp1252Code(u'ß'), 0xDF);
    EXPECT_EQ(cp1252Code(u'„'), 0x84);
    EXPECT_EQ(cp1252Code(u'\u0080'), -1);  // a C1 control, not the euro sign
    EXPECT_EQ(cp1252Code(u'\u4e00'), -1);
}

}  // namespace
}  // namespace lv
