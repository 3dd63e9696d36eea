// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The e-mail list ("EMail-Liste", "EMaileintrag ändern"), remembering a sender in it, and
// the user filter list ("Filterliste").

#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

namespace lv {

enum EmailListControl : int {
    EL_LIST = 10,
    EL_NEW = 11,
    EL_CHANGE = 12,
    EL_DELETE = 13,
    EL_SORT = 14,
    EL_OK = 15,
};
enum EmailEntryControl : int {
    EE_CANCEL = 1,
    EE_PGP = 2,
    EE_OK = 3,
    EE_ADDRESS = 10,
    EE_COMMENT,
    EE_REAL_NAME,
    EE_TELEPHONE,
    EE_POSTAL_ADDRESS,
};
enum FilterListControl : int {
    FL_LIST = 10,
    FL_NEW = 11,
    FL_CHANGE = 12,
    FL_DELETE = 13,
    FL_OK = 14,
};
enum FilterEntryControl : int { FE_CANCEL = 1, FE_OK = 2, FE_USER = 10 };

// A new entry's address until the user edits it.
inline constexpr const char* NEW_ENTRY_ADDRESS = "(NEU)";
inline constexpr const char* LIST_FULL_TEXT = "Die Liste ist voll (1001 Einträge)";

// The four sub-fields of a stored e-mail comment, each followed by the byte 1..4.
struct EmailComment {
    std::string comment;
    std::string realName;
    std::string telephone;
    std::string postalAddress;
};
EmailComment splitEmailComment(std::string_view stored);
std::string joinEmailComment(const EmailComment& parts);

// fitText(address, 40) + " " + the comment sub-field.
std::string emailRowText(const Settings& settings, int i);

// Orders the entries by their upper-cased addresses, byte by byte (a text that begins a
// longer one is the smaller); equal addresses keep their order.
void sortEmailList(Settings& settings);

// Appends an entry; false (nothing changed) when the list is full.
bool appendEmailEntry(Settings& settings, std::string address, std::string comment);

// "EMail-Liste". In choose mode a double click ends the dialog with that entry and "&OK"
// takes every selected row; the chosen addresses are returned. The settings are saved
// when the dialog ends.
std::vector<std::string> editEmailList(App& app, bool chooseMode);
// "EMaileintrag ändern" for entry i.
void editEmailEntry(App& app, int i);
// The button "->E&Mail" and the key M: the sender of the message being read becomes a
// new entry, edited at once, then saved.
void rememberSender(App& app);

// "Filterliste"; saves when it ends.
void editFilterList(App& app);
// "EMaileintrag ändern" with the one field "User"; OK stores the text lower-cased.
void editFilterEntry(App& app, int j);

}  // namespace lv
