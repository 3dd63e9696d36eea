#pragma once
// Maps each main-window event to its command.

#include "app/app.h"
#include "platform/events.h"

namespace lv {

void dispatch(App& app, const Event& event);

// Whether the menu command with this id can be chosen now (greyed otherwise).
bool commandAvailable(const App& app, int menuId);

// The program information shown in the About window and the splash screen.
std::string aboutInfo(const App& app);

}  // namespace lv
