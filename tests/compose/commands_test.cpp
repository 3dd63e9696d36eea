// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/commands_compose.h"
#include "app/dispatch.h"
#include "compose/compose_dialog.h"
#include "compose_fixture.h"

namespace lv::test {
namespace {

// Drives the compose commands from outside, through commandAvailable and dispatch, and judges them
// by the outgoing records, the dialogs that ScriptedUi recorded and the state left in app.compose.
// Answers are queued before the event is dispatched, because the dialog runs to its end inside
// dispatch.
TEST_F(ComposeTest, PgpKeyEntriesNeedAPgpDirectory) {
    for (int id : {MENU_PGP_GENERATE_KEYS, MENU_PGP_SHOW_KEYS}) {
        EXPECT_FALSE(commandAvailable(app, id)) << id;
    }
    useAdapter();
    for (int id : {MENU_PGP_GENERATE_KEYS, MENU_PGP_SHOW_KEYS}) {
        EXPECT_TRUE(commandAvailable(app, id)) << id;
    }
    for (int id : {MENU_FORWARD, MENU_RE_EDIT, MENU_DECODE, MENU_LETTER_TO_AUTHOR, MENU_POSTINGS}) {
        EXPECT_TRUE(commandAvailable(app, id)) << id;
    }
}

TEST_F(ComposeTest, DropOnTheMainWindowStartsABinaryMessage) {
    // The system program "true" exits at once with success, so no real editor can open during the
    // test.
    app.settings.settings.editorProgram = "true";
    writeFile(file("paket.zip"), "PK\x03\x04");
    // Answers are used in order: New opens the recipient dialog, the field and OK belong to that
    // one, and Send is back in the compose dialog.
    ui.pressButton(CC_NEW);
    ui.queueDialogText(CH_FIELD, "bert@box.de");
    ui.pressButton(CH_OK);
    ui.pressButton(CC_SEND);
    dispatch(app, Event{EventKind::Drop, 0, KEY_NONE, 0, false, 0, 0, file("paket.zip")});
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flags, FLAG_BINARY);
    EXPECT_EQ(out[0].subject, "paket.zip");
    EXPECT_EQ(bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]), "PK\x03\x04");
    // The path has to be used up, or the next compose dialog would open as a binary message again.
    EXPECT_TRUE(app.compose.droppedFilePath.empty());
}

TEST_F(ComposeTest, WriteKeyOpensTheComposeDialog) {
    ui.pressButton(CC_CANCEL);
    dispatch(app, Event{EventKind::Char, 0, KEY_NONE, 's', false});
    ASSERT_EQ(ui.dialogs().size(), 1u);
    EXPECT_EQ(ui.dialogs()[0].form.title, "Nachricht senden");
    EXPECT_TRUE(app.compose.composeCancelled);
}

}  // namespace
}  // namespace lv::test
