// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program password: asking it and setting a new one.

#include <string_view>

#include "app/app.h"

namespace lv {

// The check dialog with the given title. True when the entry matches the stored
// password (letter case does not count); a wrong entry shows "Paßwort ist falsch!".
bool askProgramPassword(App& app, std::string_view title);

// The menu command "Paßwort einstellen": the old password first, then the new one twice.
// When the new one cannot be hashed the old one stays and the user is told so.
void setProgramPasswordCommand(App& app);

}  // namespace lv
