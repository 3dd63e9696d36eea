// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sort_settings.h"

#include "compose/sort_reactions.h"
#include "zconnect/sort_settings.h"

namespace lv {

// Gathers from the App what a sort needs, so that the caller only supplies an empty context and
// passes it on.
SortSettings sortSettingsFor(const App& app) {
    return sortSettingsFrom(app.settings.settings, app.settings.point, app.defaultHoldDays);
}

void prepareSort(App& app, SortContext& ctx) {
    ctx.dataPath = app.dataPath;
    ctx.messageDir = app.box.messageDir;
    ctx.boardListPath = app.box.boardList;
    ctx.settings = sortSettingsFor(app);
    // A pointer, not a copy: `app` has to outlive the context.
    ctx.messageList = &app.messageList;
    ctx.currentBoard = app.viewLevel == ViewLevel::BoardList ? -1 : app.currentBoard;
    // Comes last, when the other fields are filled.
    installSortReactions(app, ctx);
}

}  // namespace lv
