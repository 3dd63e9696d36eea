// SPDX-License-Identifier: GPL-3.0-or-later
// "Bezugsdatum ändern" (F6 and the menu), "Maps Voreinstellungen" and "Pretty Good
// Privacy Einstellungen" through their menu entries.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/commands_settings.h"
#include "app/dispatch.h"
#include "app/menu.h"
#include "settings_dialogs/colours_dialog.h"
#include "settings_dialogs/settings_dialogs.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

// Runs the settings dialogs through dispatch on a scripted Ui. Each test first queues the typed
// texts, button presses and chooser answers, then sends one menu or key event, and by the time
// dispatch returns the dialog has run to its end. After that it looks at app.settings, the dialogs
// the Ui recorded and the files below app.dataPath. SetUp stores one message on each side of
// test::REFERENCE, so the board's new count (0, 1 or 2) tells which reference date it was counted
// with.
struct SettingsDialogs : ::testing::Test, test::StoreFixture {
    void menu(int id) { dispatch(app, {EventKind::Menu, id}); }
    int board = -1;
    void SetUp() override {
        board = addBoard("/T");
        addMessage(board, {"a@x", "", "Neu", "", test::AFTER});
        addMessage(board, {"b@x", "", "Alt", "", test::BEFORE});
    }
    int newCount() { return app.boards.boards[static_cast<std::size_t>(board)].newCount; }
};

TEST_F(SettingsDialogs, ReferenceDateFromF6RecountsTheBoards) {
    struct Row {
        const char* typed;
        PackedTimestamp stored;
        int newMessages;
    };
    // The two messages lie between 15 November and 15 December 2026, one on each side of 1
    // December. Moving the date from 1 December back to 15 November makes both new (2), moving it
    // on to 15 December makes neither new (0).
    const Row rows[] = {
        {"15.11.2026 00:00:00", packTimestamp(2026, 11, 15, 0, 0, 0), 2},
        {"15.12.2026 00:00:00", packTimestamp(2026, 12, 15, 0, 0, 0), 0},
        {"15.11.26 00:00:00", 0, 2},  // a two-digit year is no date: everything is new
        {"", 0, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        // Set again for each row: the last two rows both expect 0, which must come from their own
        // input and not be left over from the row before.
        app.settings.point.referenceDate = test::REFERENCE;
        ui.queueDialogText(RD_DATE, r.typed);
        ui.pressButton(RD_OK);
        // F6 goes through the key path; the cancelled run further down reaches the same dialog
        // through the menu.
        dispatch(app, {EventKind::KeyDown, 0, KEY_F6});
        EXPECT_EQ(app.settings.point.referenceDate, r.stored);
        EXPECT_EQ(newCount(), r.newMessages);
    }
    // The field shows the date as it is; "&Abbruch" keeps it but recounts all the same.
    app.settings.point.referenceDate = test::REFERENCE;
    // Two messages can never give 99, so the 1 expected below can only come from a fresh count
    // with the unchanged date.
    app.boards.boards[static_cast<std::size_t>(board)].newCount = 99;
    ui.queueDialogText(RD_DATE, "01.01.1990 00:00:00");
    ui.pressButton(RD_CANCEL);
    menu(MENU_REFERENCE_DATE);
    EXPECT_EQ(ui.dialogs().back().form.title, "Bezugsdatum ändern");
    // The recorded form holds the text the dialog was opened with, not the 1990 date typed
    // afterwards.
    EXPECT_EQ(ui.dialogs().back().form.controls[1].text, "01.12.2026 00:00:00");
    EXPECT_EQ(app.settings.point.referenceDate, test::REFERENCE);
    EXPECT_EQ(newCount(), 1);
}

TEST_F(SettingsDialogs, MapsNamesChangeInMemoryOnly) {
    // Fills in the names first, so that the untouched sender can be recognised by its default
    // "MAPS".
    setMapsDefaults(app.settings.point);
    // The name fields have consecutive ids: offset 0 is the user name, 1 the sender and 9 the
    // hold-off subject.
    ui.queueDialogText(MN_FIRST_FIELD, "LISTEN");
    ui.queueDialogText(MN_FIRST_FIELD + 9, "FREI");
    ui.pressButton(MN_OK);
    menu(MENU_MAPS_NAMES);
    EXPECT_EQ(app.settings.point.mapsUserName, "LISTEN");
    EXPECT_EQ(app.settings.point.mapsSender, "MAPS");
    EXPECT_EQ(app.settings.point.mapsHoldOffSubject, "FREI");
    // OK has changed app.settings, but no lori0.dat was written for it.
    EXPECT_FALSE(fs::exists(app.dataPath + "lori0.dat"));

    // The second run types into the sender field and leaves with Cancel, so the text must not
    // reach app.settings.
    ui.queueDialogText(MN_FIRST_FIELD + 1, "ANDERS");
    ui.pressButton(MN_CANCEL);
    menu(MENU_MAPS_NAMES);
    EXPECT_EQ(app.settings.point.mapsSender, "MAPS");
}

TEST_F(SettingsDialogs, PgpDirectoryEnablesThePgpMenuAndIsCreated) {
    // The Ui needs the menu before menuEnabled can be asked about one of its entries.
    ui.setMenu(buildMenuItems());
    const std::string pgp = app.dataPath + "pgp/neu";
    ui.answerFile("");  // "Wahl" cancelled: the field is emptied
    // Typed before the chooser opens, so the empty directory stored below is the work of the
    // cancelled chooser and not of a field that was never filled.
    ui.queueDialogText(PG_DIRECTORY, "/irgendwo/");
    ui.pressButton(PG_CHOOSE);
    ui.pressButton(PG_OK);
    menu(MENU_PGP_SETTINGS);
    EXPECT_EQ(app.settings.settings.pgpDirectory, "");
    EXPECT_FALSE(ui.menuEnabled(MENU_PGP_FIRST_NEEDING_DIRECTORY));

    ui.answerFile(app.dataPath);
    // The chooser puts app.dataPath into the field and the typed path then replaces it; the events
    // take effect in the order they are queued.
    ui.pressButton(PG_CHOOSE);
    ui.queueDialogText(PG_DIRECTORY, pgp);  // typed without its trailing '/'
    ui.queueDialogText(PG_ID, "0x1234");
    ui.queueDialogEvent({DialogEventKind::Toggle, PG_WITH_RECEIPT, 0, {}});
    ui.pressButton(PG_OK);
    menu(MENU_PGP_SETTINGS);
    // The field still shows the path as typed, while the stored setting has gained the closing
    // '/'. The index is that of the dialog opened last.
    EXPECT_EQ(ui.controlText(static_cast<int>(ui.dialogs().size()) - 1, PG_DIRECTORY), pgp);
    EXPECT_EQ(app.settings.settings.pgpDirectory, pgp + "/");
    EXPECT_TRUE(fs::is_directory(pgp));
    EXPECT_EQ(app.settings.settings.pgpId, "0x1234");
    EXPECT_EQ(app.settings.settings.pgpFlags, PGP_KEY_WITH_RECEIPT);
    EXPECT_TRUE(ui.menuEnabled(MENU_PGP_FIRST_NEEDING_DIRECTORY));
    // Read back from disk into a fresh object: OK in this dialog also saves, unlike the one for
    // the Maps names.
    SettingsFiles saved;
    loadSettings(saved, app.dataPath);
    EXPECT_EQ(saved.settings.pgpDirectory, pgp + "/");
}

TEST_F(SettingsDialogs, PgpDirectoryThatCannotBeCreatedIsSaid) {
    const std::string blocked = app.dataPath + "datei";
    // A regular file stands where a directory is needed, so creating "pgp" below it fails whatever
    // rights the test runs with.
    test::writeFile(blocked, "x");
    ui.queueDialogText(PG_DIRECTORY, blocked + "/pgp");
    ui.pressButton(PG_OK);
    menu(MENU_PGP_SETTINGS);
    EXPECT_TRUE(sawBox("Pfad " + blocked + "/pgp/ konnte nicht angelegt werden"));
}

TEST_F(SettingsDialogs, ColoursCancelRestoresTheColoursAndKeepsTheFont) {
    // Colour answers are used up in the order the choosers open: the first goes to CF_TEXT, the
    // second to CF_QUOTE2.
    ui.answerColour(0x0000FF00u);
    ui.answerColour(0x00123456u);
    ui.answerFont("DejaVu Sans Mono");
    ui.pressButton(CF_TEXT);
    ui.pressButton(CF_QUOTE2);
    ui.pressButton(CF_FONT);
    ui.pressButton(CF_CANCEL);
    menu(MENU_COLOURS);
    const Settings& s = app.settings.settings;
    EXPECT_EQ(s.colourText, DEFAULT_COLOUR_TEXT);
    EXPECT_EQ(s.colourQuote2, DEFAULT_COLOUR_QUOTE2);
    EXPECT_EQ(s.fontName, "DejaVu Sans Mono");
    const auto& trace = ui.trace();
    // The list itself was given the new font, and it keeps it although the dialog ended with
    // CF_CANCEL.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "list font: DejaVu Sans Mono 19"), trace.end());
    // The preview showed each choice at once: quote levels 4..1, then the text.
    EXPECT_EQ(ui.controlColours(0, CF_PREVIEW),
              (std::vector<std::uint32_t>{DEFAULT_COLOUR_QUOTE4, DEFAULT_COLOUR_QUOTE3, 0x00123456u,
                                          DEFAULT_COLOUR_QUOTE1, 0x0000FF00u}));
    EXPECT_EQ(ui.controlFont(0, CF_PREVIEW), "DejaVu Sans Mono");
    // The font kept after CF_CANCEL lives in memory only; this run writes no glori.dat.
    EXPECT_FALSE(fs::exists(app.dataPath + "glori.dat"));
}

TEST_F(SettingsDialogs, ColoursOkKeepsThemAndACancelledChooserChangesNothing) {
    ui.answerColour(0x00000080u);
    // No colour stands for a chooser that was cancelled. It is the second answer and so belongs to
    // CF_QUOTE4.
    ui.answerColour(std::nullopt);
    ui.pressButton(CF_BACKGROUND);
    ui.pressButton(CF_QUOTE4);
    ui.pressButton(CF_OK);
    menu(MENU_COLOURS);
    EXPECT_EQ(app.settings.settings.colourBackground, 0x00000080u);
    EXPECT_EQ(app.settings.settings.colourQuote4, DEFAULT_COLOUR_QUOTE4);
    EXPECT_EQ(ui.controlBackground(0, CF_PREVIEW), 0x00000080u);
    EXPECT_EQ(app.settings.settings.fontName, "");
}

TEST_F(SettingsDialogs, SignatureOfTheActiveBoxIsCreatedAndOpened) {
    // The command "true" ends at once and ignores its arguments, so no editor window opens during
    // the test.
    app.settings.settings.editorProgram = "true";
    menu(MENU_SIGNATURE);
    EXPECT_TRUE(fs::exists(app.templateDir + "signatur.txt"));
    // For box 3 the digit takes the place of the last letter: "signatur.txt" becomes
    // "signatu3.txt".
    app.settings.activeBox = 3;
    menu(MENU_SIGNATURE);
    EXPECT_TRUE(fs::exists(app.templateDir + "signatu3.txt"));
}

// Return in any field presses OK: without a default button Qt presses the first button
// of the dialog ("Liste", "Auswahl", "Wahl") or "Abbruch".
TEST_F(SettingsDialogs, ReturnInAFieldPressesOk) {
    // Point data, modem, sysop, network, other settings, Maps, colours, PGP, reference date.
    for (int id : {22, 23, 24, 25, 28, 30, 31, 60, 6}) {
        // Queued before the menu event, so that the dialog finds its answer and ends without any
        // button.
        ui.queueDialogEvent({DialogEventKind::Close});
        // The number of dialogs so far is the index the next one will get. The ASSERT below makes
        // sure that one was added before it is used as an index.
        const std::size_t before = ui.dialogs().size();
        menu(id);
        ASSERT_GT(ui.dialogs().size(), before) << id;
        const DialogForm& form = ui.dialogs()[before].form;
        std::vector<std::string> defaults;
        for (const Control& c : form.controls) {
            if (c.kind == ControlKind::DefaultButton) {
                defaults.push_back(c.text);
            }
        }
        // Two default buttons would be as wrong as none. Stopping here also keeps defaults[0] from
        // being read when the vector is empty.
        ASSERT_EQ(defaults.size(), 1u) << form.title;
        EXPECT_TRUE(defaults[0] == "OK" || defaults[0] == "&OK")
            << form.title << ": " << defaults[0];
    }
}

}  // namespace
}  // namespace lv
