// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_dialogs/global_dialogs.h"

#include "settings_dialogs/settings_dialogs.h"
#include "settings_dialogs/settings_form.h"
#include "view/browser.h"

namespace lv {

namespace {

// Every file, also one without a dot (the Ui reads "*.*" so).
constexpr const char* ALL_FILES = "*.*";
// Programs have no extension here; the Windows filter named "*.exe".
constexpr const char* PROGRAM_FILES = "*";

// Puts a chosen file path into a text control of the open dialog. The chooser is given the import
// path of the settings in force, not the text of the field, so an import path just typed into
// "Sonstige Einstellungen" has no effect here before OK. An empty result means nothing was chosen
// and leaves the control as it was.
void chooseFileInto(App& app, int dialog, int field, const char* filterName, const char* pattern) {
    const std::string path = app.ui.chooseOpenFile("Datei auswählen", filterName, pattern,
                                                   app.settings.settings.importPath);
    if (!path.empty()) {
        app.ui.setControlText(dialog, field, path);
    }
}

// Unlike chooseFileInto, this starts from what the control holds at the moment, including text
// typed but not yet accepted. An empty result keeps that text.
void chooseDirectoryInto(App& app, int dialog, int field) {
    const std::string dir = chooseDirectory(app.ui, app.ui.controlText(dialog, field));
    if (!dir.empty()) {
        app.ui.setControlText(dialog, field, dir);
    }
}

}  // namespace

// The form works on the copy s, and app.settings changes only in the OK branch at the end. Because
// s begins as a full copy, settings without a control here, such as the paths, go back with their
// old values.
void networkSettingsDialog(App& app) {
    Settings s = app.settings.settings;
    SettingsForm f("Netzeinstellungen", 540);
    // Labels start at 20 and are 95 wide, so they end at 115, just before the fields at 120. A
    // longer caption needs both numbers changed.
    const auto left = [](std::string_view text) { return FormLabel{text, 20, 95}; };
    const FormLabel begin{"Beginn", 260, 125};
    f.group("persönliche Daten", 10, 10, 520, 140);
    f.text(NW_REAL_NAME, left("Realname"), 120, 30, 400, s.realName);
    f.text(NW_POSTAL_ADDRESS, left("Postadr."), 120, 60, 400, s.postalAddress);
    f.text(NW_TELEPHONE, left("Telefon"), 120, 90, 400, s.telephone);
    f.text(NW_ORGANISATION, left("Organisation"), 120, 120, 400, s.organisation);
    f.group("Zeitzonen", 10, 160, 520, 80);
    f.text(NW_WINTER_ZONE, left("Winter GMT"), 120, 180, 130, s.winterZone);
    f.text(NW_WINTER_START, begin, 390, 180, 130, s.winterStart);
    f.text(NW_SUMMER_ZONE, left("Sommer GMT"), 120, 210, 130, s.summerZone);
    f.text(NW_SUMMER_START, begin, 390, 210, 130, s.summerStart);
    // The check boxes start below the frame's title and top line, as the fields do.
    f.group("Sonstiges", 10, 250, 520, 75);
    // The four check boxes share the word generalFlags and differ in their mask. "Sonstige
    // Einstellungen" keeps its two safety questions in the same word, so a new option needs a bit
    // that neither dialog uses.
    f.flag(NW_LETTER_COPY, "Briefkopie in PM", 20, 272, 200, 20, s.generalFlags,
           GENERAL_LETTER_COPY_TO_PM);
    f.flag(NW_REFERENCE_AT_END, "Bezugsdatum = Programmende", 250, 272, 270, 20, s.generalFlags,
           GENERAL_REFERENCE_AT_END);
    f.flag(NW_CROSS_POSTINGS, "XPostings einrichten", 20, 297, 200, 20, s.generalFlags,
           GENERAL_CROSS_POSTINGS);
    f.flag(NW_NEW_UNTIL_READ, "Nachricht bleibt neu bis gelesen", 250, 297, 270, 20, s.generalFlags,
           GENERAL_NEW_UNTIL_READ);
    f.button(NW_CANCEL, "Abbruch", 10, 330, 170, 25);
    f.button(NW_RECEIPT_TEXT, "Empfangsbest.", 185, 330, 170, 25);
    f.okButton(NW_OK, "OK", 360, 330, 170, 25);
    const bool ok = runSettingsForm(app.ui, f, NW_OK, NW_CANCEL, [&](int, const DialogEvent& e) {
        // The receipt text is a file of its own, opened while the form is still running.
        // Cancelling the form therefore does not take back edits made in the editor.
        if (e.kind == DialogEventKind::Button && e.id == NW_RECEIPT_TEXT) {
            openTemplateFile(app, "empb.txt");
        }
    });
    if (ok) {
        app.settings.settings = s;
        // The zone in use is derived from the zone texts and start dates, which may just have
        // changed. It is set before saveSettings so that the whole of app.settings is consistent
        // when it is handed over.
        app.settings.currentZone = zoneForToday(s);
        saveSettings(app.settings, app.dataPath);
    }
}

// Edits the exchange files and switches in a copy of the point data. The two export fields depend
// on the Corvanthe switch: they are filled with the marker text once before the form opens and
// again whenever the switch is toggled.
void sysopSettingsDialog(App& app) {
    PointData p = app.settings.point;
    const bool corvanthe = (p.sysopFlags & SYSOP_CORVANTHE_MODE) != 0;
    // The form takes its initial texts from p, so the marker has to be in place before the fields
    // are built. It is put into the copy, so "Abbruch" leaves the stored export file and program
    // alone.
    if (corvanthe) {
        p.sysopExportFile = CORVANTHE_TEXT;
        p.sysopPostSortProgram = CORVANTHE_TEXT;
    }
    const FormLabel exportLabel{"Ausgangsdatei", 20, 140};
    SettingsForm f("Sysopmodus", 530);
    f.group("Import", 10, 10, 510, 110);
    f.text(SY_IMPORT_FILE, {"Eingangsdatei", 20, 140}, 180, 30, 260, p.sysopImportFile);
    f.button(SY_CHOOSE_IMPORT, "Auswahl", 445, 30, 70, 22);
    f.text(SY_PRE_SORT, {"Programm VOR Sort.", 20, 140}, 180, 60, 260, p.sysopPreSortProgram);
    f.button(SY_CHOOSE_PRE_SORT, "Auswahl", 445, 60, 70, 22);
    f.flag(SY_DELETE_BUFFER, "Puffer nach Sortierung löschen", 180, 90, 330, 20, p.sysopFlags,
           SYSOP_DELETE_BUFFER);
    f.group("Export", 10, 130, 510, 110);
    f.text(SY_EXPORT_FILE, exportLabel, 180, 150, 260, p.sysopExportFile);
    f.button(SY_CHOOSE_EXPORT, "Auswahl", 445, 150, 70, 22);
    f.text(SY_POST_SORT, {"Programm NACH Sort.", 20, 140}, 180, 180, 260, p.sysopPostSortProgram);
    f.button(SY_CHOOSE_POST_SORT, "Auswahl", 445, 180, 70, 22);
    f.flag(SY_CORVANTHE, "Corvanthemodus, Rest bei Export bleibt leer!", 180, 210, 330, 20,
           p.sysopFlags, SYSOP_CORVANTHE_MODE);
    f.flag(SY_ACTIVE, "Sysopmodus aktiv - statt Netzanruf", 180, 245, 330, 20, p.sysopFlags,
           SYSOP_MODE_ACTIVE);
    f.flag(SY_EXCHANGE_AT_START_END, "Datenaustausch autom. bei Beginn und Ende", 180, 270, 330, 20,
           p.sysopFlags, SYSOP_EXCHANGE_AT_START_END);
    f.button(SY_CANCEL, "Abbruch", 10, 295, 130, 25);
    f.okButton(SY_OK, "OK", 390, 295, 130, 25);
    const bool ok =
        runSettingsForm(app.ui, f, SY_OK, SY_CANCEL, [&](int dialog, const DialogEvent& e) {
            // Ticking the box puts the marker into both export fields and unticking empties them.
            // Paths that stood there before are not brought back by unticking; only "Abbruch"
            // keeps the stored ones. The state is read from the control because p is not consulted
            // while the dialog is open.
            if (e.kind == DialogEventKind::Toggle && e.id == SY_CORVANTHE) {
                const char* text =
                    app.ui.controlChecked(dialog, SY_CORVANTHE) ? CORVANTHE_TEXT : "";
                app.ui.setControlText(dialog, SY_EXPORT_FILE, text);
                app.ui.setControlText(dialog, SY_POST_SORT, text);
                return;
            }
            if (e.kind != DialogEventKind::Button) {
                return;
            }
            // Each "Auswahl" button fills the text field to its left. The other buttons need no
            // action here and end in the default case.
            switch (e.id) {
                case SY_CHOOSE_IMPORT:
                    chooseFileInto(app, dialog, SY_IMPORT_FILE, "Alle Files", ALL_FILES);
                    break;
                case SY_CHOOSE_PRE_SORT:
                    chooseFileInto(app, dialog, SY_PRE_SORT, "Alle Files", ALL_FILES);
                    break;
                case SY_CHOOSE_EXPORT:
                    chooseFileInto(app, dialog, SY_EXPORT_FILE, "Alle Files", ALL_FILES);
                    break;
                case SY_CHOOSE_POST_SORT:
                    chooseFileInto(app, dialog, SY_POST_SORT, "Alle Files", ALL_FILES);
                    break;
                default:
                    break;
            }
        });
    if (ok) {
        app.settings.point = p;
    }
}

// Combines values edited in a copy with buttons that open text files at once. The copy is taken
// over with OK, while changes to the text files are independent of how the form ends.
void otherSettingsDialog(App& app) {
    Settings s = app.settings.settings;
    const auto left = [](std::string_view text) { return FormLabel{text, 20, 95}; };
    SettingsForm f("Sonstige Einstellungen", 500);
    f.group("Pfade", 10, 10, 480, 120);
    f.text(OT_IMPORT_PATH, left("Importpfad"), 120, 30, 290, s.importPath);
    f.button(OT_CHOOSE_IMPORT, "Auswahl", 410, 30, 70, 22);
    f.text(OT_BINARY_EXPORT, left("Binär Export"), 120, 55, 290, s.binaryExportPath);
    f.button(OT_CHOOSE_BINARY, "Auswahl", 410, 55, 70, 22);
    f.text(OT_ASCII_EXPORT, left("Ascii Export"), 120, 80, 290, s.asciiExportPath);
    f.button(OT_CHOOSE_ASCII, "Auswahl", 410, 80, 70, 22);
    // The editor is a single program file, so its button uses the file chooser, whereas the three
    // path fields above use the directory chooser.
    f.text(OT_EDITOR, left("Editor"), 120, 105, 290, s.editorProgram);
    f.button(OT_CHOOSE_EDITOR, "Auswahl", 410, 105, 70, 22);
    f.group("Texte", 10, 140, 480, 100);
    f.button(OT_PUBLIC_REPLY, "ö&ffentl. Reply", 30, 160, 210, 25);
    f.button(OT_PRIVATE_REPLY, "&privater Reply", 260, 160, 210, 25);
    f.button(OT_PUBLIC_ORIGIN, "öff&entl. Origin", 30, 185, 210, 25);
    f.button(OT_PRIVATE_ORIGIN, "p&rivater Origin", 260, 185, 210, 25);
    f.button(OT_COOKIES, "&Cookies", 30, 210, 210, 25);
    f.group("Sonstiges", 10, 250, 480, 90);
    f.text(OT_BACKGROUND, left("Hintergrund"), 120, 270, 290, s.backgroundPicture);
    f.button(OT_CHOOSE_BACKGROUND, "Auswahl", 410, 270, 70, 22);
    f.flag(OT_QUIT_QUESTION, "Sicherheitsabfrage bei Programmende", 20, 295, 380, 20,
           s.generalFlags, GENERAL_QUIT_QUESTION);
    f.flag(OT_DELETE_QUESTION, "Sicherheitsabfrage beim Löschen während des Lesens", 20, 315, 380,
           20, s.generalFlags, GENERAL_DELETE_QUESTION);
    f.button(OT_CANCEL, "&Abbruch", 20, 340, 220, 25);
    f.okButton(OT_OK, "&OK", 260, 340, 220, 25);
    const bool ok =
        runSettingsForm(app.ui, f, OT_OK, OT_CANCEL, [&](int dialog, const DialogEvent& e) {
            if (e.kind != DialogEventKind::Button) {
                return;
            }
            // Three kinds of button meet here: directory choosers, file choosers and text files
            // for the editor. The first two change a control of this dialog, the last touches
            // neither the controls nor s.
            switch (e.id) {
                case OT_CHOOSE_IMPORT:
                    chooseDirectoryInto(app, dialog, OT_IMPORT_PATH);
                    break;
                case OT_CHOOSE_BINARY:
                    chooseDirectoryInto(app, dialog, OT_BINARY_EXPORT);
                    break;
                case OT_CHOOSE_ASCII:
                    chooseDirectoryInto(app, dialog, OT_ASCII_EXPORT);
                    break;
                case OT_CHOOSE_EDITOR:
                    chooseFileInto(app, dialog, OT_EDITOR, "Programme", PROGRAM_FILES);
                    break;
                case OT_CHOOSE_BACKGROUND:
                    chooseFileInto(app, dialog, OT_BACKGROUND, "BMP Files", "*.bmp");
                    break;
                case OT_PUBLIC_REPLY:
                    openTemplateFile(app, "oreply.txt");
                    break;
                case OT_PRIVATE_REPLY:
                    openTemplateFile(app, "preply.txt");
                    break;
                case OT_PUBLIC_ORIGIN:
                    openTemplateFile(app, "oorigin.txt");
                    break;
                case OT_PRIVATE_ORIGIN:
                    openTemplateFile(app, "porigin.txt");
                    break;
                case OT_COOKIES:
                    openTemplateFile(app, "cookies.txt");
                    break;
                default:
                    break;
            }
        });
    if (ok) {
        // Has to be compared before s is assigned below; afterwards both names are equal and a new
        // picture would never be noticed.
        const bool newPicture = s.backgroundPicture != app.settings.settings.backgroundPicture;
        // Only the three directories are treated, since the editor and the picture name files. The
        // loop works on pointers into s, so the completed texts are what the assignment below
        // takes over. An empty path remains empty.
        for (std::string* path : {&s.importPath, &s.binaryExportPath, &s.asciiExportPath}) {
            ensureTrailingSlash(app.ui, *path);
        }
        app.settings.settings = s;
        // The picture is handed to the Ui only when its name differs, so OK with an unchanged name
        // leaves the background alone.
        if (newPicture) {
            app.ui.setBackgroundPicture(s.backgroundPicture);
        }
    }
    refreshView(app);
    // Outside the OK branch on purpose of the cancel case: app.settings then still holds its
    // earlier values, and the save also writes what other dialogs left in memory, for example the
    // point data from "Sysopmodus".
    saveSettings(app.settings, app.dataPath);
}

}  // namespace lv
