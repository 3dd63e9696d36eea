#pragma once
// The program password: asking it and setting a new one.

#include <string_view>

#include "app/app.h"

namespace lv {

// The check dialog with the given title. True when the entry matches the stored
// password (letter case does not count); a wrong entry shows "Paßwort ist falsch!".
bool askProgramPassword(App& app, std::string_view title);

// The menu command "Paßwort einstellen": the old password first, then the new one twice.
void setProgramPasswordCommand(App& app);

}  // namespace lv
