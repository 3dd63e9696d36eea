// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/shown_message.h"

namespace lv {

// Checks the current position before other commands index with it: messages count from 1 to
// recordCount, boards from 0 to boardLast() inclusive.
bool readingMessage(const App& app) {
    return app.viewLevel == ViewLevel::Message && app.messageList.loaded &&
           app.currentMessage >= 1 && app.currentMessage <= recordCount(app.messageList);
}

const Board* shownBoard(const App& app) {
    if (app.currentBoard < 0 || app.currentBoard > app.boards.boardLast())
        return nullptr;
    return &app.boards.boards[static_cast<std::size_t>(app.currentBoard)];
}

}  // namespace lv
