// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Pointdaten" with its packer list "Standardeinstellungen", and "Modemeinstellungen":
// the point data of the active box.

#include "app/app.h"

namespace lv {

// Control ids of "Pointdaten".
enum PointDialogControl : int {
    PD_CANCEL = 1,
    PD_OK = 2,
    PD_BOX_NAME = 10,
    PD_DOMAIN,
    PD_POINT_NAME,
    PD_PASSWORD,
    PD_USER_NAME,
    PD_PACK,
    PD_UNPACK,
    PD_EXTENSION,
    PD_PACKER_LIST,
    PD_PHONE,
    PD_ATTEMPTS,
    PD_PAUSE,
    PD_COPIES_IN,
    PD_COPIES_OUT,
    PD_PROTOCOL,
    PD_FORMAT,
    PD_ABORT_LOGIN_TEXT,
    PD_ABORT_FRONTDOOR,
};

// "Standardeinstellungen": its list and button.
enum PackerListControl : int { PL_LIST = 10, PL_CANCEL = 11 };
// Rows of the list; ARJ is added to the three of the original list.
inline constexpr int PACKER_CHOICE_COUNT = 4;

// Control ids of "Modemeinstellungen".
enum ModemDialogControl : int {
    MD_CANCEL = 1,
    MD_OK = 2,
    MD_PORT = 10,
    MD_BAUD,
    MD_RTS_CTS,
    MD_INIT,
    MD_DIAL,
    MD_CAPI,
    MD_OWN_NUMBER,
};

// Edits the point data; after OK (every number fitting its field) and after "Abbruch"
// alike the settings are saved and the title is rebuilt.
void editPointData(App& app);

// The list "Standardeinstellungen": the row double-clicked (0 "ungepackt", 1 "ZIP",
// 2 "LHA/LZH", 3 "ARJ"), or -1 for "Abbruch" and the close box.
int chooseStandardPacker(Ui& ui);

// Edits port, baud rate, modem commands and the CAPI choice; the RTS/CTS switch follows
// at once after OK. Saves in both cases.
void editModem(App& app);

}  // namespace lv
