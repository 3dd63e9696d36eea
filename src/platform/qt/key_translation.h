// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keys as the system sees them: the keys of events.h as KeyDown/KeyUp, everything typed
// as Char with its Latin-1/CP1252 code.

#include <QKeyEvent>
#include <optional>

#include "platform/events.h"

namespace lv {

// The event a key press or release stands for; nullopt for keys the system does not
// see (modifiers alone, Alt combinations, which belong to mnemonics and the menu bar,
// and characters outside CP1252).
std::optional<Event> translateKey(const QKeyEvent& event);

// The CP1252 code of a character, or -1 when CP1252 has none.
int cp1252Code(char16_t unicode);

}  // namespace lv
