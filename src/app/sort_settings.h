#pragma once
// What a sort takes from the settings of the active box.

#include "app/app.h"
#include "zconnect/sort.h"

namespace lv {

SortSettings sortSettingsFor(const App& app);

}  // namespace lv
