// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a sort takes from the active box: its settings and its store.

#include "app/app.h"
#include "zconnect/sort.h"

namespace lv {

SortSettings sortSettingsFor(const App& app);

// A sort into the active box's store: its paths and settings, the loaded message list,
// the board shown (none at the board list) and the automatic reactions.
void prepareSort(App& app, SortContext& ctx);

}  // namespace lv
