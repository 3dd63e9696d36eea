// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Netzeinstellungen", "Sysopmodus" and "Sonstige Einstellungen": the settings of the
// whole program rather than of one box (the sysop files excepted, which are point data).

#include "app/app.h"

namespace lv {

enum NetworkDialogControl : int {
    NW_CANCEL = 1,
    NW_OK = 2,
    NW_RECEIPT_TEXT = 3,
    NW_REAL_NAME = 10,
    NW_POSTAL_ADDRESS,
    NW_TELEPHONE,
    NW_ORGANISATION,
    NW_WINTER_ZONE,
    NW_WINTER_START,
    NW_SUMMER_ZONE,
    NW_SUMMER_START,
    NW_LETTER_COPY,
    NW_REFERENCE_AT_END,
    NW_CROSS_POSTINGS,
    NW_NEW_UNTIL_READ,
};

enum SysopDialogControl : int {
    SY_CANCEL = 1,
    SY_OK = 2,
    SY_IMPORT_FILE = 10,
    SY_CHOOSE_IMPORT,
    SY_PRE_SORT,
    SY_CHOOSE_PRE_SORT,
    SY_DELETE_BUFFER,
    SY_EXPORT_FILE,
    SY_CHOOSE_EXPORT,
    SY_POST_SORT,
    SY_CHOOSE_POST_SORT,
    SY_CORVANTHE,
    SY_ACTIVE,
    SY_EXCHANGE_AT_START_END,
};

enum OtherDialogControl : int {
    OT_CANCEL = 1,
    OT_OK = 2,
    OT_IMPORT_PATH = 10,
    OT_CHOOSE_IMPORT,
    OT_BINARY_EXPORT,
    OT_CHOOSE_BINARY,
    OT_ASCII_EXPORT,
    OT_CHOOSE_ASCII,
    OT_EDITOR,
    OT_CHOOSE_EDITOR,
    OT_PUBLIC_REPLY,
    OT_PRIVATE_REPLY,
    OT_PUBLIC_ORIGIN,
    OT_PRIVATE_ORIGIN,
    OT_COOKIES,
    OT_BACKGROUND,
    OT_CHOOSE_BACKGROUND,
    OT_QUIT_QUESTION,
    OT_DELETE_QUESTION,
};

// What the sysop export fields show in Corvanthe mode.
inline constexpr const char* CORVANTHE_TEXT = "- CORVANTHEMODUS -";

// Personal data, time zones and four message options; OK takes over and saves.
void networkSettingsDialog(App& app);
// The sysop file exchange; OK takes over in memory (saved with the next save).
void sysopSettingsDialog(App& app);
// Paths, editor, text files, background picture and the two safety questions; the
// settings are saved however the dialog ends.
void otherSettingsDialog(App& app);

}  // namespace lv
