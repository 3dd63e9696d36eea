// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Nachricht senden" dialog, the board and e-mail choosers it uses, the editor and
// re-editing a queued message.

#include <string>
#include <vector>

#include "app/app.h"

namespace lv {

// Control ids of the compose dialog.
enum ComposeControl : int {
    CC_RECIPIENT_TITLE = 1,
    CC_RECIPIENTS = 2,
    CC_NEW = 3,
    CC_BOARD = 4,
    CC_EMAIL = 5,
    CC_DELETE = 6,
    CC_SUBJECT_LABEL = 7,
    CC_SUBJECT = 8,
    CC_COMMENT_LABEL = 9,
    CC_COMMENT = 10,
    CC_DISCUSSION_LABEL = 11,
    CC_DISCUSSION = 12,
    CC_CHOOSE_DISCUSSION = 13,
    CC_OWN_ADDRESS = 14,
    CC_SEND = 15,
    CC_EDIT = 16,
    CC_EDIT_COMMENT = 17,
    CC_RECEIPT = 18,
    CC_CANCEL = 19,
    CC_BINARY = 20,
    CC_ENCRYPT = 21,
    CC_SIGN = 22,
    CC_SEND_KEY = 23,
    CC_UUENCODE = 24,
};

// Ids of the small dialogs.
enum ChooserControl : int {
    CH_LIST = 1,
    CH_OK = 2,
    CH_CANCEL = 3,
    CH_FIELD = 4,
};

inline constexpr std::string_view COMPOSE_ERROR_TEXT = "Ein Fehler ist aufgetreten";
inline constexpr std::string_view NO_COMMENT_TEXT = "- nicht bei Texten -";

enum class ComposeOutcome { Sent, Cancelled, Failed };

// Runs the dialog with the compose state and mode flags; sends through the writer (or,
// in adEditMode, writes the posting file). Sets composeCancelled when cancelled.
ComposeOutcome composeDialog(App& app, bool binary);

// A list of `rows` titled `title` with "&OK" and "&Abbruch" (ids CH_*): the chosen row
// indices (several when `multiple`), empty when cancelled or closed.
std::vector<int> chooseRows(App& app, const std::string& title,
                            const std::vector<std::string>& rows, bool multiple);

// "Brett wählen": boards whose names do not begin with ">>". Single: the chosen board's
// index or -1. Multiple: every chosen board's name appended to the recipients; returns
// the number appended.
int chooseBoard(App& app, bool multiple);

// Opens the file in the editor without waiting (created empty first when missing).
void openInEditor(App& app, const std::string& path);

// "Nachricht nache&ditieren".
void editOutgoingMessage(App& app);

// A file dropped on the main window: a new message with that file attached.
void composeDroppedFile(App& app, const std::string& path);

}  // namespace lv
