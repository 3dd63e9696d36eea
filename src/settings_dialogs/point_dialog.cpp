// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_dialogs/point_dialog.h"

#include "app/box.h"
#include "settings_dialogs/settings_form.h"
#include "zconnect/command.h"

namespace lv {

namespace {

// Edits the connection data of a box through two forms, each working on a copy of the point data
// that replaces the stored one only after OK. The packer list is a separate dialog opened from
// within the first form; its row number is turned into command templates that are written into the
// open form's fields. The modem form also updates a separate handshake switch in the settings.
// Both forms end with a save, whatever button closed them.
constexpr int LEFT_LABEL_X = 20;
constexpr int RIGHT_LABEL_X = 300;
constexpr int POINT_LABEL_W = 90;
constexpr FormLabel left(std::string_view text) {
    return {text, LEFT_LABEL_X, POINT_LABEL_W};
}
constexpr FormLabel right(std::string_view text) {
    return {text, RIGHT_LABEL_X, POINT_LABEL_W};
}

const std::vector<std::string> PROTOCOL_ROWS = {"X-Modem",       "X-Modem 1K",    "X-Modem 1KG",
                                                "Y-Modem",       "Y-Modem Batch", "Y-Modem BatchG",
                                                "Z-Modem CRC16", "Z-Modem CRC32"};
const std::vector<std::string> FORMAT_ROWS = {"Janus", "Janus2"};
// The order is tied to kPackers: row 0 stands for no packer and row n for kPackers[n - 1], so
// "ARJ" in row 3 is kPackers[2]. A row added here also needs a packer entry and a higher
// PACKER_CHOICE_COUNT, or a double click on it is ignored.
const std::vector<std::string> PACKER_ROWS = {"ungepackt", "ZIP", "LHA/LZH", "ARJ"};

// COM1..COM9 (the serial ports ttyS0..ttyS8), the built-in TCP modem and telnet.
std::vector<std::string> portRows() {
    std::vector<std::string> rows;
    for (int n = 1; n <= 9; ++n) {
        rows.push_back("COM" + std::to_string(n));
    }
    rows.push_back("TCP");
    rows.push_back("TELNET");
    return rows;
}
// Rows offered for the baud rate. Values from 38400 up exceed 32767, which is why that field is
// Int32 while the dialling numbers are Int16.
const std::vector<std::string> BAUD_ROWS = {"2400", "9600", "19200", "38400", "56000", "128000"};

// Passes the whole of app.settings to the save, so changes that other dialogs kept in memory are
// written here too.
void saveAndRetitle(App& app) {
    saveSettings(app.settings, app.dataPath);
    updateTitle(app);
}

}  // namespace

// Runs its own event loop instead of runSettingsForm, because there is no OK button and nothing to
// copy back: a double click both selects and confirms.
int chooseStandardPacker(Ui& ui) {
    DialogForm form;
    form.title = "Standardeinstellungen";
    form.width = 298;
    form.height = 170;
    Control list = makeControl(ControlKind::List, PL_LIST, "", 10, 10, 270, 110);
    list.rows = PACKER_ROWS;
    form.controls.push_back(list);
    form.controls.push_back(
        makeControl(ControlKind::Button, PL_CANCEL, "Abbruch", 10, 130, 270, 30));
    const int dialog = ui.openDialog(form);
    // Stays -1 unless a valid row is double-clicked, so both ways of cancelling need no code of
    // their own.
    int chosen = -1;
    for (;;) {
        const DialogEvent e = ui.waitDialogEvent(dialog);
        if (e.kind == DialogEventKind::Close ||
            (e.kind == DialogEventKind::Button && e.id == PL_CANCEL)) {
            break;
        }
        if (e.kind == DialogEventKind::DoubleClick && e.id == PL_LIST) {
            const std::vector<int> rows = ui.controlSelection(dialog, PL_LIST);
            // The caller uses the result as an index, so a missing selection or a row outside 0..3
            // is not accepted; the dialog just goes on waiting.
            if (!rows.empty() && rows.front() >= 0 && rows.front() < PACKER_CHOICE_COUNT) {
                chosen = rows.front();
                break;
            }
        }
    }
    // Both exits of the loop come through here, so the dialog is closed once on every path.
    ui.closeDialog(dialog);
    return chosen;
}

// The fields are filled from the copy p. After "Abbruch" the copy is dropped, and the save at the
// end writes the point data as it was.
void editPointData(App& app) {
    PointData p = app.settings.point;
    SettingsForm f("Pointdaten", 600);
    f.group("Netz", 10, 10, 580, 100);
    f.text(PD_BOX_NAME, left("Boxname"), 100, 30, 180, p.boxName);
    f.text(PD_DOMAIN, right("Domain"), 400, 30, 180, p.domain);
    f.text(PD_POINT_NAME, left("Pointname"), 100, 55, 180, p.pointName);
    f.text(PD_PASSWORD, right("Paßwort"), 400, 55, 180, p.boxPassword, ControlKind::Password);
    f.text(PD_USER_NAME, left("Username"), 100, 80, 180, p.userName);
    f.group("Packer - leer bei ungepackt ($A Archivname, $F Filename)", 10, 120, 580, 75);
    f.text(PD_PACK, left("Packen"), 100, 140, 190, p.packCommand);
    f.text(PD_UNPACK, right("Entpacken"), 400, 140, 180, p.unpackCommand);
    f.text(PD_EXTENSION, left("Endung"), 100, 165, 190, p.packerExtension);
    f.button(PD_PACKER_LIST, "Liste", 400, 165, 180, 22);
    f.group("Anruf", 10, 205, 580, 150);
    f.text(PD_PHONE, left("Telefon"), 100, 225, 480, p.phoneNumber);
    f.number(PD_ATTEMPTS, left("Versuche"), 100, 250, 180, p.dialAttempts, FieldKind::Int16);
    f.number(PD_PAUSE, right("Wahlpause"), 400, 250, 180, p.dialPause, FieldKind::Int16);
    f.number(PD_COPIES_IN, left("Kopien rein"), 100, 275, 180, p.copiesIn, FieldKind::Int16);
    f.number(PD_COPIES_OUT, right("Kopien raus"), 400, 275, 180, p.copiesOut, FieldKind::Int16);
    f.choice(PD_PROTOCOL, left("Protokoll"), 100, 300, 180, 150, PROTOCOL_ROWS, p.transferProtocol);
    f.choice(PD_FORMAT, right("Format"), 400, 300, 180, 150, FORMAT_ROWS, p.loginFormat);
    f.flag(PD_ABORT_LOGIN_TEXT, "Logintext abbrechen", 20, 325, 260, 24, p.loginFlags,
           LOGIN_ABORT_LOGIN_TEXT);
    f.flag(PD_ABORT_FRONTDOOR, "Frontdoor abbrechen", 300, 325, 280, 24, p.loginFlags,
           LOGIN_ABORT_FRONTDOOR);
    f.button(PD_CANCEL, "Abbruch", 10, 357, 200, 25);
    f.okButton(PD_OK, "OK", 390, 357, 200, 25);
    const bool ok =
        runSettingsForm(app.ui, f, PD_OK, PD_CANCEL, [&](int dialog, const DialogEvent& e) {
            if (e.kind != DialogEventKind::Button || e.id != PD_PACKER_LIST) {
                return;
            }
            // Fills the dialog's fields only; the settings change with OK.
            const int choice = chooseStandardPacker(app.ui);
            // Cancelling the list must leave the three packer fields alone; going on with -1 would
            // also index before the start of kPackers.
            if (choice < 0) {
                return;
            }
            const PackerTemplates none{};
            // Row 0 takes the default templates, row 2 ("LHA/LZH") takes kPackers[1]. `none` is a
            // named object so that the reference t stays valid for the three calls below.
            const PackerTemplates& t = choice == 0 ? none : kPackers[choice - 1];
            app.ui.setControlText(dialog, PD_UNPACK, t.unpackCommand);
            app.ui.setControlText(dialog, PD_PACK, t.packCommand);
            app.ui.setControlText(dialog, PD_EXTENSION, t.extension);
        });
    if (ok) {
        app.settings.point = p;
    }
    saveAndRetitle(app);
}

// The interface and modem values are part of the same point data as "Pointdaten". The copy p
// therefore starts from all of it, and values without a control here are carried through OK
// unchanged.
void editModem(App& app) {
    PointData p = app.settings.point;
    SettingsForm f("Modemeinstellungen", 465);
    constexpr int LABEL_X = 20;
    constexpr int LABEL_W = 100;
    f.group("Schnittstelle", 10, 10, 439, 110);
    f.textWithRows(MD_PORT, {"COMPort", LABEL_X, LABEL_W}, 120, 30, 320, p.comPort, portRows());
    f.number(MD_BAUD, {"Baudrate", LABEL_X, LABEL_W}, 120, 60, 320, p.baudRate, FieldKind::Int32,
             BAUD_ROWS);
    f.flag(MD_RTS_CTS, "RTS/CTS Handshaking", 120, 90, 200, 24, p.modemFlags, MODEM_RTS_CTS);
    f.group("Modem", 10, 130, 440, 80);
    f.text(MD_INIT, {"Modeminit", LABEL_X, LABEL_W}, 120, 150, 320, p.modemInit);
    f.text(MD_DIAL, {"Wählen", LABEL_X, LABEL_W}, 120, 180, 120, p.dialCommand);
    f.group("ISDN Karte", 10, 220, 440, 100);
    f.flag(MD_CAPI, "CAPI 2.0 statt COMPORT verwenden", 120, 240, 300, 24, p.modemFlags,
           MODEM_USE_CAPI);
    f.label("eigene Rufnummer (kann auch leer bleiben)", 20, 265, 400, 32);
    f.text(MD_OWN_NUMBER, {}, 120, 295, 320, p.ownIsdnNumber);
    f.button(MD_CANCEL, "Abbruch", 10, 340, 180, 25);
    f.okButton(MD_OK, "OK", 270, 340, 180, 25);
    if (runSettingsForm(app.ui, f, MD_OK, MD_CANCEL)) {
        app.settings.point = p;
        // The switch is stored twice, as a bit of modemFlags and as this bool. Deriving the bool
        // from the accepted flags keeps the two in step.
        app.settings.rtsCts = (p.modemFlags & MODEM_RTS_CTS) != 0;
    }
    saveSettings(app.settings, app.dataPath);
}

}  // namespace lv
