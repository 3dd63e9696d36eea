// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_dialogs/settings_dialogs.h"

#include "compose/compose_dialog.h"
#include "settings_dialogs/settings_form.h"
#include "system/services.h"
#include "view/browser.h"

namespace lv {

// Holds the directory helpers that the settings dialogs share, and three smaller dialogs. Those
// dialogs edit a copy and take it over with OK, but differ in what follows: the Maps texts stay in
// memory, the reference date leads to a recount even after cancelling, and the PGP settings are
// saved at once. Directory texts pass through ensureDirectory, so that file names can be appended
// directly.
std::string chooseDirectory(Ui& ui, const std::string& start) {
    return ui.chooseDirectory("Directory wählen", start);
}

// The text is completed in place. The result of ensureDirectory is not passed on, so a caller
// continues even when the directory could not be created.
void ensureTrailingSlash(Ui& ui, std::string& directory) {
    if (!directory.empty()) {
        ensureDirectory(ui, directory);
    }
}

void openTemplateFile(App& app, const std::string& name) {
    // A copy, since ensureDirectory may alter its argument. Joining dir and name below relies on
    // the '/' it leaves at the end; when it fails, no editor is opened.
    std::string dir = app.templateDir;
    if (ensureDirectory(app.ui, dir)) {
        openInEditor(app, dir + name);
    }
}

void editMapsNames(App& app) {
    PointData p = app.settings.point;
    // The pointers lead into the local copy p, which has to outlive the form run.
    struct Row {
        std::string_view label;
        std::string* value;
    };
    const Row names[] = {{"Username von Maps", &p.mapsUserName},
                         {"Absender von Maps", &p.mapsSender}};
    const Row subjects[] = {
        {"kurze Brettliste", &p.mapsListSubject},     {"Antwort drauf", &p.mapsListReplySubject},
        {"Bretter bestellen", &p.mapsAddSubject},     {"Bretter abbestellen", &p.mapsDelSubject},
        {"Hilfe anfordern", &p.mapsHelpSubject},      {"Postfach löschen", &p.mapsClearPmSubject},
        {"Bretter einfrieren", &p.mapsHoldOnSubject}, {"Bretter freigeben", &p.mapsHoldOffSubject},
    };
    constexpr int ROW_STEP = 25;
    SettingsForm f("Maps Voreinstellungen", 488);
    f.group("Namen", 10, 0, 460, 75);
    // Ids are handed out in table order: the names get 10 and 11, the subjects 12 to 19. Moving a
    // row therefore changes its id.
    int id = MN_FIRST_FIELD;
    int y = 20;
    for (const Row& r : names) {
        f.text(id++, {r.label, 20, 210}, 250, y, 210, *r.value);
        y += ROW_STEP;
    }
    f.group("Betreff", 10, 80, 460, 225);
    y = 100;
    for (const Row& r : subjects) {
        f.text(id++, {r.label, 20, 125}, 150, y, 310, *r.value);
        y += ROW_STEP;
    }
    f.button(MN_CANCEL, "Abbruch", 10, 310, 160, 25);
    f.okButton(MN_OK, "OK", 310, 310, 160, 25);
    if (runSettingsForm(app.ui, f, MN_OK, MN_CANCEL)) {
        app.settings.point = p;
    }
}

void editReferenceDate(App& app) {
    // The form edits text, and it is parsed back only after OK, so cancelling leaves the stored
    // number untouched.
    std::string date = formatTimestamp(app.settings.point.referenceDate);
    SettingsForm f("Bezugsdatum ändern", 508);
    f.text(RD_DATE, {"Datum", 10, 80}, 100, 10, 390, date);
    f.button(RD_CANCEL, "&Abbruch", 10, 50, 120, 25);
    f.okButton(RD_OK, "&OK", 370, 50, 120, 25);
    if (runSettingsForm(app.ui, f, RD_OK, RD_CANCEL)) {
        app.settings.point.referenceDate = parseTimestamp(date);
    }
    // The order matters: boards are marked first so that refreshCounts recounts them all, and the
    // view comes last to show the new numbers.
    markAllCountsStale(app.boards);
    refreshCounts(app);
    refreshView(app);
}

bool editPgpSettings(App& app) {
    Settings s = app.settings.settings;
    SettingsForm f("Pretty Good Privacy Einstellungen", 508);
    f.group("Voreinstellungen", 10, 10, 485, 170);
    f.text(PG_DIRECTORY, {"PGP-Verzeichnis", 20, 110}, 130, 30, 300, s.pgpDirectory);
    f.button(PG_CHOOSE, "Wahl", 430, 30, 60, 22);
    f.text(PG_KEY_AVAIL, {"Key-Avail Info", 20, 110}, 130, 55, 300, s.keyAvailInfo);
    f.text(PG_ID, {"PGP-ID", 20, 110}, 130, 80, 300, s.pgpId);
    f.flag(PG_REQUESTABLE, "Public-Key anforderbar", 130, 105, 310, 20, s.pgpFlags,
           PGP_KEY_REQUESTABLE);
    f.flag(PG_WITH_RECEIPT, "Key bei Empfangsbestätigung mitschicken", 130, 130, 310, 20,
           s.pgpFlags, PGP_KEY_WITH_RECEIPT);
    f.flag(PG_AUTO_IMPORT, "ankommende Keys automatisch aufnehmen", 130, 155, 310, 20, s.pgpFlags,
           PGP_AUTO_IMPORT_KEYS);
    f.button(PG_CANCEL, "&Abbruch", 10, 190, 150, 25);
    f.okButton(PG_OK, "&OK", 345, 190, 150, 25);
    const bool ok =
        runSettingsForm(app.ui, f, PG_OK, PG_CANCEL, [&](int dialog, const DialogEvent& e) {
            if (e.kind == DialogEventKind::Button && e.id == PG_CHOOSE) {
                // Started without a directory; cancelling empties the field.
                app.ui.setControlText(dialog, PG_DIRECTORY, chooseDirectory(app.ui, ""));
            }
        });
    // Leaves before anything is taken over, created or saved, and tells the caller that nothing
    // changed.
    if (!ok) {
        return false;
    }
    // Done on the copy before it is taken over, so the stored directory already has its trailing
    // '/'.
    ensureTrailingSlash(app.ui, s.pgpDirectory);
    app.settings.settings = s;
    saveSettings(app.settings, app.dataPath);
    return true;
}

}  // namespace lv
