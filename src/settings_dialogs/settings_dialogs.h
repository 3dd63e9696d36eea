// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Maps Voreinstellungen", "Bezugsdatum ändern", "Pretty Good Privacy Einstellungen" and
// the directory chooser they and the other settings dialogs use.

#include <string>

#include "app/app.h"

namespace lv {

enum MapsDialogControl : int { MN_CANCEL = 1, MN_OK = 2, MN_FIRST_FIELD = 10 };
enum ReferenceDateControl : int { RD_CANCEL = 1, RD_OK = 2, RD_DATE = 10 };
enum PgpDialogControl : int {
    PG_CANCEL = 1,
    PG_OK = 2,
    PG_DIRECTORY = 10,
    PG_CHOOSE,
    PG_KEY_AVAIL,
    PG_ID,
    PG_REQUESTABLE,
    PG_WITH_RECEIPT,
    PG_AUTO_IMPORT,
};

// The ten Maps names and subjects, in the order of the dialog (ids MN_FIRST_FIELD + i).
// OK takes them over in memory; nothing is saved here.
void editMapsNames(App& app);

// The reference date in the form "DD.MM.YYYY HH:MM:SS"; OK takes the text back (any
// other text gives 0: every message counts as new). Then, in both cases, every board is
// recounted and the view rebuilt.
void editReferenceDate(App& app);

// The PGP directory (created when missing), key-avail text, PGP id and the three PGP
// options. OK saves; true when it was pressed (the PGP menu then follows the directory).
bool editPgpSettings(App& app);

// "Directory wählen", opened in `start`: the chosen directory ending with '/', or empty
// when cancelled.
std::string chooseDirectory(Ui& ui, const std::string& start);

// Opens a text file of dat/ in the editor, made empty first when missing (dat/ too);
// nothing is waited for.
void openTemplateFile(App& app, const std::string& name);

// A non-empty directory text gets its trailing '/' and every missing level of an
// absolute path is created (a failure says "Pfad ... konnte nicht angelegt werden");
// an empty text stays empty.
void ensureTrailingSlash(Ui& ui, std::string& directory);

}  // namespace lv
