// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/status_window.h"

namespace lv {

// Forwards the call's progress window to the Ui, keeping no state here, so every function must get
// the same Ui.
void openStatusWindow(Ui& ui) {
    ui.openStatusWindow(STATUS_WINDOW_TITLE, STATUS_WINDOW_X, STATUS_WINDOW_Y, STATUS_WINDOW_WIDTH,
                        STATUS_WINDOW_HEIGHT);
}

void closeStatusWindow(Ui& ui) {
    ui.closeStatusWindow();
}

void print(Ui& ui, std::string_view text, bool endLine) {
    ui.statusPrint(text, endLine);
}

// Stops nothing itself; a waiting caller has to poll it.
bool statusWindowClosed(Ui& ui) {
    return ui.statusCloseRequested();
}

}  // namespace lv
