// SPDX-License-Identifier: GPL-3.0-or-later
// "Pointdaten", "Standardeinstellungen" and "Modemeinstellungen" opened from the menu:
// what OK takes over, that "Abbruch" takes nothing but still saves, and the numbers that
// do not fit their fields.

#include <gtest/gtest.h>

#include "app/commands_settings.h"
#include "app/dispatch.h"
#include "settings_dialogs/point_dialog.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// Runs the point data, packer list and modem dialogs from their menu entries with input queued
// beforehand. Each dialog edits a copy shown in its fields: OK takes the fields over into
// app.settings.point, cancel and the close box do not, and both ways end with the files being
// written. The tests therefore compare three places: the fields of the dialog, the record in
// memory and the data loaded back. These constants are positions in the list of recorded dialogs.
constexpr int MAIN_DIALOG = 0;
// The packer list is opened from within the main dialog and so is recorded after it.
constexpr int PACKER_DIALOG = 1;

// Test base with helpers for opening a dialog, reading back what was saved and choosing a packer.
// The queue has to be filled before menu() is called, because the dialog runs to its end inside
// that call.
struct PointDialog : ::testing::Test, test::StoreFixture {
    void menu(int id) { dispatch(app, {EventKind::Menu, id}); }
    // The point data as a fresh load of lori0.dat gives them.
    PointData saved() {
        // A fresh record keeps values in memory from hiding a missing save; the expectation fails
        // the test if no point file was written.
        SettingsFiles files;
        EXPECT_EQ(loadSettings(files, app.dataPath).point, FileLoad::Loaded);
        return files.point;
    }
    bool pointFileExists() { return fileExists(app.dataPath + "lori0.dat"); }
    // An empty file counts as missing here, which is enough because saved point data have lines in
    // them.
    static bool fileExists(const std::string& path) { return !test::readFile(path).empty(); }
    // Queues input without opening anything. The selection and the double click come right after
    // the button press because the list dialog takes the next events; the double click accepts the
    // row and returns to the main dialog, which still needs its own OK or cancel.
    void chooseFromPackerList(int row) {
        ui.pressButton(PD_PACKER_LIST);
        ui.queueDialogSelection(PL_LIST, {row});
        ui.queueDialogEvent({DialogEventKind::DoubleClick, PL_LIST, 0, {}});
    }
};

TEST_F(PointDialog, NewUserSetsUpTheBoxAndTheTitleShowsIt) {
    // A slot without point data offers the call settings that can dial.
    EXPECT_EQ(app.settings.point.modemInit, "ATZ");
    ui.queueDialogText(PD_BOX_NAME, "TESTBOX");
    ui.queueDialogText(PD_DOMAIN, ".de");
    ui.queueDialogText(PD_POINT_NAME, "PUNKT");
    ui.queueDialogText(PD_PASSWORD, "geheim");
    ui.queueDialogText(PD_USER_NAME, "hans");
    ui.queueDialogText(PD_PHONE, "localhost:2323");
    ui.queueDialogText(PD_ATTEMPTS, "12 mal");  // the leading number
    ui.queueDialogText(PD_PAUSE, "keine");      // no number: 0
    // Negative numbers are taken over as they are; the dialog refuses only what does not fit the
    // field.
    ui.queueDialogText(PD_COPIES_IN, "-3");
    ui.queueDialogSelection(PD_PROTOCOL, {6});
    ui.queueDialogSelection(PD_FORMAT, {1});
    ui.queueDialogEvent({DialogEventKind::Toggle, PD_ABORT_FRONTDOOR, 0, {}});
    ui.pressButton(PD_OK);
    menu(MENU_POINT);

    ASSERT_EQ(ui.dialogs().size(), 1u);
    EXPECT_EQ(ui.dialogs()[0].form.title, "Pointdaten");
    const PointData p = saved();
    EXPECT_EQ(p.boxName, "TESTBOX");
    EXPECT_EQ(p.domain, ".de");
    EXPECT_EQ(p.pointName, "PUNKT");
    EXPECT_EQ(p.boxPassword, "geheim");
    EXPECT_EQ(p.userName, "hans");
    EXPECT_EQ(p.phoneNumber, "localhost:2323");
    EXPECT_EQ(p.dialAttempts, 12);
    EXPECT_EQ(p.dialPause, 0);
    EXPECT_EQ(p.copiesIn, -3);
    EXPECT_EQ(p.transferProtocol, 6);
    EXPECT_EQ(p.loginFormat, 1);
    EXPECT_EQ(p.loginFlags, LOGIN_ABORT_FRONTDOOR);
    // This and the next two values were not typed. They come from the settings offered to a slot
    // without data and are saved along with the rest.
    EXPECT_EQ(p.packCommand, "zip -j -q $A $F");
    EXPECT_EQ(p.dialCommand, "ATD");
    EXPECT_EQ(p.baudRate, 38400);
    EXPECT_NE(ui.title().find("Server: TESTBOX User: hans"), std::string::npos) << ui.title();
    EXPECT_EQ(ui.unanswered(), 0);
}

TEST_F(PointDialog, PackerChosenThenCancelSavesThePointDataUnchanged) {
    // A command that is in no list row, so it cannot be mistaken for one that was chosen.
    app.settings.point.packCommand = "mein packer";
    const PointData before = app.settings.point;
    ASSERT_FALSE(pointFileExists());
    chooseFromPackerList(2);
    ui.pressButton(PD_CANCEL);
    menu(MENU_POINT);

    ASSERT_EQ(ui.dialogs().size(), 2u);
    EXPECT_EQ(ui.dialogs()[PACKER_DIALOG].form.title, "Standardeinstellungen");
    // The list filled the dialog's fields ...
    EXPECT_EQ(ui.controlText(MAIN_DIALOG, PD_PACK), "lv-lha a $A $F");
    EXPECT_EQ(ui.controlText(MAIN_DIALOG, PD_UNPACK), "lv-lha x $A");
    EXPECT_EQ(ui.controlText(MAIN_DIALOG, PD_EXTENSION), ".LZH");
    // ... but "Abbruch" took nothing over, and the files were written all the same.
    EXPECT_EQ(app.settings.point, before);
    EXPECT_TRUE(pointFileExists());
    // Shows that the file holds the old command, not the one chosen and then cancelled.
    EXPECT_EQ(saved().packCommand, "mein packer");
}

TEST_F(PointDialog, PackerRowsFillTheThreeFields) {
    struct Row {
        int row;
        const char* pack;
        const char* unpack;
        const char* extension;
    };
    // Row 0 empties all three fields. The record carries over from one pass to the next, so each
    // row must replace what the one before it left.
    const Row rows[] = {
        {0, "", "", ""},
        {1, "zip -j -q $A $F", "unzip -qq $A -d", ".ZIP"},
        {3, "arj a -e -y $A $F", "arj x -jyc $A", ".ARJ"},
    };
    for (const Row& r : rows) {
        chooseFromPackerList(r.row);
        ui.pressButton(PD_OK);
        menu(MENU_POINT);
        EXPECT_EQ(app.settings.point.packCommand, r.pack) << r.row;
        EXPECT_EQ(app.settings.point.unpackCommand, r.unpack) << r.row;
        EXPECT_EQ(app.settings.point.packerExtension, r.extension) << r.row;
    }
    // "Abbruch" in the list, and the close box, change no field.
    ui.pressButton(PD_PACKER_LIST);
    ui.pressButton(PL_CANCEL);
    ui.pressButton(PD_PACKER_LIST);
    ui.queueDialogEvent({DialogEventKind::Close, 0, 0, {}});
    ui.pressButton(PD_OK);
    menu(MENU_POINT);
    // Row 3 was the last one taken over in the loop. The list was opened twice since then and left
    // without a choice, so OK writes the same command back.
    EXPECT_EQ(app.settings.point.packCommand, "arj a -e -y $A $F");
}

TEST_F(PointDialog, NumberThatDoesNotFitIsRefusedNamingTheField) {
    app.settings.point.dialAttempts = 5;
    ui.queueDialogText(PD_BOX_NAME, "NEU");
    // The number of attempts is a signed 16-bit value, so 32767 is the largest it can hold and
    // 40000 is refused.
    ui.queueDialogText(PD_ATTEMPTS, "40000");
    ui.pressButton(PD_OK);
    // After the message the dialog is still open and needs a second button to end it.
    ui.pressButton(PD_CANCEL);
    menu(MENU_POINT);
    EXPECT_TRUE(sawBox("Der Wert für \"Versuche\" ist zu groß oder zu klein"));
    EXPECT_EQ(app.settings.point.dialAttempts, 5);
    // The box name was valid, yet it is not taken over either: a refused number stops OK for the
    // fields as a whole.
    EXPECT_EQ(app.settings.point.boxName, "");

    // The smallest value that still fits, so the limit itself has to be accepted.
    ui.queueDialogText(PD_ATTEMPTS, "-32768");
    ui.pressButton(PD_OK);
    menu(MENU_POINT);
    EXPECT_EQ(saved().dialAttempts, -32768);
}

TEST_F(PointDialog, ModemTakesTypedPortAndRateAndSwitchesRtsCtsAtOnce) {
    ui.queueDialogText(MD_PORT, "COM12");
    // Would be too large for the 16-bit fields of the point dialog; the baud rate has a wider
    // range.
    ui.queueDialogText(MD_BAUD, "57600");
    ui.queueDialogText(MD_INIT, "AT&F");
    ui.queueDialogText(MD_DIAL, "ATDT");
    ui.queueDialogText(MD_OWN_NUMBER, "0301234");
    ui.queueDialogEvent({DialogEventKind::Toggle, MD_RTS_CTS, 0, {}});
    ui.queueDialogEvent({DialogEventKind::Toggle, MD_CAPI, 0, {}});
    ui.pressButton(MD_OK);
    menu(MENU_MODEM);

    ASSERT_EQ(ui.dialogs().size(), 1u);
    const DialogForm& form = ui.dialogs()[0].form;
    EXPECT_EQ(form.title, "Modemeinstellungen");
    const PointData p = saved();
    EXPECT_EQ(p.comPort, "COM12");
    EXPECT_EQ(p.baudRate, 57600);
    EXPECT_EQ(p.modemInit, "AT&F");
    EXPECT_EQ(p.dialCommand, "ATDT");
    EXPECT_EQ(p.ownIsdnNumber, "0301234");
    EXPECT_EQ(p.modemFlags, MODEM_RTS_CTS | MODEM_USE_CAPI);
    // The switch in memory has to follow the new flag at once, without a restart or another load.
    EXPECT_TRUE(app.settings.rtsCts);
    // The port list names the serial ports and the TCP modem.
    for (const Control& c : form.controls) {
        if (c.id == MD_PORT) {
            EXPECT_EQ(c.rows.front(), "COM1");
            EXPECT_EQ(c.rows.back(), "TELNET");
            // The recorded form shows the port from before the typing, so this is the preset value
            // and not "COM12".
            EXPECT_EQ(c.text, "TCP");
        }
    }
}

TEST_F(PointDialog, ModemCancelKeepsEverythingButSaves) {
    const PointData before = app.settings.point;
    // Both a text and a toggle are queued, so that neither kind of change can slip through when
    // the window is closed.
    ui.queueDialogText(MD_PORT, "COM3");
    ui.queueDialogEvent({DialogEventKind::Toggle, MD_RTS_CTS, 0, {}});
    ui.queueDialogEvent({DialogEventKind::Close, 0, 0, {}});
    menu(MENU_MODEM);
    EXPECT_EQ(app.settings.point, before);
    EXPECT_FALSE(app.settings.rtsCts);
    // The file is written in spite of the close box, with the port from before and not the typed
    // COM3.
    EXPECT_EQ(saved().comPort, "TCP");
}

}  // namespace
}  // namespace lv
