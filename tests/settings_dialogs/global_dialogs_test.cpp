// SPDX-License-Identifier: GPL-3.0-or-later
// "Netzeinstellungen", "Sysopmodus" and "Sonstige Einstellungen" through their menu
// entries.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/commands_settings.h"
#include "app/dispatch.h"
#include "settings_dialogs/global_dialogs.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

// Drives three settings dialogs through their menu entries with a scripted user interface. A test
// first queues texts, toggles and button presses and then calls menu(), which runs the dialog on
// that queue until a button or the close box ends it; input queued later would come too late.
// Results are checked in app.settings, in the files read back, and in the dialogs the interface
// has recorded. The editor is set to the command "true", which ends at once, so buttons that open
// a text for editing do not hold up the test.
struct GlobalDialogs : ::testing::Test, test::StoreFixture {
    GlobalDialogs() { app.settings.settings.editorProgram = "true"; }
    void menu(int id) { dispatch(app, {EventKind::Menu, id}); }
    // Loads into a fresh record, so the result shows what reached the disk and not what is merely
    // in memory.
    Settings savedGlobal() {
        SettingsFiles files;
        loadSettings(files, app.dataPath);
        return files.settings;
    }
    void toggle(int id) { ui.queueDialogEvent({DialogEventKind::Toggle, id, 0, {}}); }
};

TEST_F(GlobalDialogs, NetworkTakesTextsAndBitsAndSaves) {
    // One of the two toggles below clears a bit and the other sets one: cross postings goes off
    // and letter copy comes on, while the quit question, which is not touched, has to stay.
    app.settings.settings.generalFlags = GENERAL_QUIT_QUESTION | GENERAL_CROSS_POSTINGS;
    ui.queueDialogText(NW_REAL_NAME, "Hans Müller");
    ui.queueDialogText(NW_SUMMER_ZONE, "S+2");
    // With summer from 1 January up to the winter start on 31 December, the expected zone is S+2
    // on any day in between.
    ui.queueDialogText(NW_SUMMER_START, "01.01.");
    ui.queueDialogText(NW_WINTER_START, "31.12.");
    toggle(NW_LETTER_COPY);
    toggle(NW_CROSS_POSTINGS);
    ui.pressButton(NW_RECEIPT_TEXT);  // the dialog stays
    ui.pressButton(NW_OK);
    menu(MENU_NETWORK);
    const Settings s = savedGlobal();
    EXPECT_EQ(s.realName, "Hans Müller");
    EXPECT_EQ(s.summerZone, "S+2");
    EXPECT_EQ(s.generalFlags, GENERAL_QUIT_QUESTION | GENERAL_LETTER_COPY_TO_PM);
    // The zone of dates written from now on follows at once.
    EXPECT_EQ(app.settings.currentZone, "S+2");
    // The receipt text button creates this file for the editor.
    EXPECT_TRUE(fs::exists(app.templateDir + "empb.txt"));

    // Closing the window must drop the typed name; the one from the first run stays.
    ui.queueDialogText(NW_REAL_NAME, "Niemand");
    ui.queueDialogEvent({DialogEventKind::Close, 0, 0, {}});
    menu(MENU_NETWORK);
    EXPECT_EQ(app.settings.settings.realName, "Hans Müller");
}

TEST_F(GlobalDialogs, SysopCorvantheToggleSwitchesTheExportFields) {
    // Both fields start with values of their own, which the toggle has to replace.
    app.settings.point.sysopExportFile = "/aus/puffer";
    app.settings.point.sysopPostSortProgram = "nachher";
    toggle(SY_CORVANTHE);
    ui.pressButton(SY_OK);
    menu(MENU_SYSOP);
    EXPECT_EQ(app.settings.point.sysopFlags, SYSOP_CORVANTHE_MODE);
    EXPECT_EQ(app.settings.point.sysopExportFile, CORVANTHE_TEXT);
    EXPECT_EQ(app.settings.point.sysopPostSortProgram, CORVANTHE_TEXT);
    // In memory only: the next save writes it.
    EXPECT_FALSE(fs::exists(app.dataPath + "lori0.dat"));

    // Opened in Corvanthe mode the fields show it; switched off they are emptied.
    toggle(SY_CORVANTHE);
    toggle(SY_ACTIVE);
    ui.pressButton(SY_OK);
    menu(MENU_SYSOP);
    // The recorded form shows the fields as they were when the dialog opened, before the queued
    // toggle emptied them.
    for (const Control& c : ui.dialogs().back().form.controls) {
        if (c.id == SY_EXPORT_FILE || c.id == SY_POST_SORT) {
            EXPECT_EQ(c.text, CORVANTHE_TEXT);
        }
    }
    EXPECT_EQ(app.settings.point.sysopFlags, SYSOP_MODE_ACTIVE);
    EXPECT_EQ(app.settings.point.sysopExportFile, "");
}

TEST_F(GlobalDialogs, SysopToggleThenCancelLeavesTheModeAsItWas) {
    app.settings.point.sysopFlags = SYSOP_MODE_ACTIVE;
    app.settings.point.sysopExportFile = "/aus/puffer";
    // Comparing the whole record also catches a change to a field that this test does not name.
    const PointData before = app.settings.point;
    toggle(SY_CORVANTHE);
    toggle(SY_ACTIVE);
    // The answer has to be queued before the button that opens the file selection is pressed.
    ui.answerFile("/ein/datei");
    ui.pressButton(SY_CHOOSE_IMPORT);
    ui.pressButton(SY_CANCEL);
    menu(MENU_SYSOP);
    EXPECT_EQ(app.settings.point, before);
    // The chosen file did reach the dialog field, so it is the cancel that kept it out of the
    // point data.
    EXPECT_EQ(ui.controlText(0, SY_IMPORT_FILE), "/ein/datei");
}

TEST_F(GlobalDialogs, OtherSettingsPathsGetTheirSlashAndEveryEndSaves) {
    // Neither of the two directory levels exists yet; OK has to create both.
    const std::string import = app.dataPath + "ein/gang";
    ui.queueDialogText(OT_IMPORT_PATH, import);
    ui.queueDialogText(OT_BINARY_EXPORT, "");
    ui.queueDialogText(OT_ASCII_EXPORT, "relativ");
    ui.queueDialogText(OT_BACKGROUND, "/bild.bmp");
    toggle(OT_DELETE_QUESTION);
    ui.pressButton(OT_COOKIES);
    ui.pressButton(OT_OK);
    menu(MENU_OTHER);
    const Settings s = savedGlobal();
    EXPECT_EQ(s.importPath, import + "/");
    EXPECT_TRUE(fs::is_directory(import));
    // An empty path stays empty. With a slash added it would mean the root directory.
    EXPECT_EQ(s.binaryExportPath, "");
    EXPECT_EQ(s.asciiExportPath, "relativ/");
    EXPECT_EQ(s.backgroundPicture, "/bild.bmp");
    EXPECT_EQ(s.generalFlags, GENERAL_DELETE_QUESTION);
    EXPECT_TRUE(fs::exists(app.templateDir + "cookies.txt"));
    const auto& trace = ui.trace();
    // The new picture is passed to the display at once, not only saved.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "background: /bild.bmp"), trace.end());

    // A directory chosen replaces the field; "&Abbruch" takes nothing but saves.
    fs::remove(app.dataPath + "glori.dat");
    // glori.dat was removed just before, so finding it again at the end proves that the cancelled
    // dialog saved too.
    ui.answerFile("/gewählt/");
    ui.pressButton(OT_CHOOSE_BINARY);
    ui.pressButton(OT_CANCEL);
    menu(MENU_OTHER);
    // The last dialog is the one from this second run; earlier ones stay in the list.
    EXPECT_EQ(ui.controlText(static_cast<int>(ui.dialogs().size()) - 1, OT_BINARY_EXPORT),
              "/gewählt/");
    EXPECT_EQ(savedGlobal().binaryExportPath, "");
    EXPECT_TRUE(fs::exists(app.dataPath + "glori.dat"));
}

}  // namespace
}  // namespace lv
