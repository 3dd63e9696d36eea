// SPDX-License-Identifier: GPL-3.0-or-later
// "EMail-Liste", "EMaileintrag ändern", remembering a sender and "Filterliste", through
// the menu, the key M and the button "->E&Mail".

#include <gtest/gtest.h>

#include "app/commands_settings.h"
#include "app/dispatch.h"
#include "settings_dialogs/user_lists.h"
#include "view/browser.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// Runs the address list, its entry dialog and the filter list on a scripted Ui, then compares the
// settings in memory with what a fresh load from disk gives. Events are queued in the order the
// nested dialogs use them: the list opens first and is recorded first, the entry dialog opens on
// top of it, and later events go back to the list. Both lists are arrays with a separate count,
// and only the entries below that count belong to the list. An address's comment packs four
// sub-fields into one string, divided by the bytes 1 to 4.
struct UserLists : ::testing::Test, test::StoreFixture {
    void menu(int id) { dispatch(app, {EventKind::Menu, id}); }
    Settings& s() { return app.settings.settings; }
    void addEntries(const std::vector<std::string>& addresses) {
        for (const std::string& a : addresses) {
            // A failed ASSERT leaves only this helper, not the calling test, which would then go
            // on with a shorter list.
            ASSERT_TRUE(appendEmailEntry(s(), a, a + " kommt"));
        }
    }
    // Copies the first emailCount addresses only; the slots behind them are not part of the list.
    std::vector<std::string> addresses() {
        return {s().emailAddress.begin(), s().emailAddress.begin() + s().emailCount};
    }
    // Loads the settings anew from app.dataPath, so it shows what a dialog saved and not what is
    // in memory.
    Settings savedGlobal() {
        SettingsFiles files;
        loadSettings(files, app.dataPath);
        return files.settings;
    }
    // A message from `sender` shown at level 2, with a telephone and a postal address.
    void readMessageFrom(const std::string& sender) {
        const int board = addBoard("/T");
        IndexRecord r;
        r.arrival = test::AFTER;
        r.recipients = {"/T"};
        r.sender = sender;
        r.messageId = "1@x";
        r.subject = "Hallo";
        // The extra fields are numbered from 1 and the array from 0.
        r.extra[EXTRA_TELEPHONE - 1] = "030 1234";
        // The literal is split after the hex escape because "e" is a hex digit too and would
        // otherwise be read as part of it.
        r.extra[EXTRA_POSTAL_ADDRESS - 1] =
            "Stra\xE1"
            "e 1";  // CP437 sharp s
        appendMessage(app.box.messageDir, app.boards.boards[static_cast<std::size_t>(board)], r,
                      "Text\r\n");
        openBoard(app, board);
        // Level and message number are set by hand, since a sender can be remembered only while a
        // message is being read. The board's single message has number 1.
        app.viewLevel = ViewLevel::Message;
        app.currentMessage = 1;
    }
    void press(int id) { ui.pressButton(id); }
    void typeInList(int list, char c) { ui.queueDialogEvent({DialogEventKind::Char, list, c, {}}); }
};

TEST_F(UserLists, NewEntryKeepsItsSeparatorsAndItsRowShowsAddressAndComment) {
    // EL_NEW opens the entry dialog, so the texts up to EE_OK belong to that one and EL_OK to the
    // list again.
    press(EL_NEW);
    ui.queueDialogText(EE_ADDRESS, "bert@box.de");
    ui.queueDialogText(EE_COMMENT, "Kollege");
    ui.queueDialogText(EE_REAL_NAME, "");
    ui.queueDialogText(EE_TELEPHONE, "");
    ui.queueDialogText(EE_POSTAL_ADDRESS, "Weg 2");
    press(EE_OK);
    press(EL_OK);
    menu(MENU_EMAIL_LIST);
    ASSERT_EQ(s().emailCount, 1);
    // The empty real name and telephone still leave their separators behind: comment, 1, nothing,
    // 2, nothing, 3, "Weg 2", 4. Without them the postal address could not be told from the other
    // parts.
    EXPECT_EQ(s().emailComment[0], "Kollege\x01\x02\x03Weg 2\x04");
    // The address is padded to 40 columns, here 11 characters and 29 blanks, and one more blank
    // precedes the comment.
    EXPECT_EQ(emailRowText(s(), 0), "bert@box.de" + std::string(29, ' ') + " Kollege");
    const Settings saved = savedGlobal();
    EXPECT_EQ(saved.emailCount, 1);
    EXPECT_EQ(saved.emailAddress[0], "bert@box.de");
    // The entry dialog started from "(NEU)" and "kein Kommentar".
    EXPECT_EQ(ui.dialogs()[1].form.title, "EMaileintrag ändern");
    EXPECT_EQ(ui.dialogs()[1].form.controls[1].text, NEW_ENTRY_ADDRESS);
    EXPECT_EQ(ui.dialogs()[1].form.controls[3].text, NEW_EMAIL_COMMENT);
    // Without a PGP directory there is no key to look for.
    EXPECT_FALSE(ui.controlEnabled(1, EE_PGP));
}

TEST_F(UserLists, SubFieldsWithMissingSeparatorsAreEmptyOrRunToTheEnd) {
    struct Row {
        const char* stored;
        EmailComment parts;
    };
    // A sub-field begins after its own separator, is empty if that is missing, and runs to the
    // next separator or to the end. In the last row byte 1 is missing, so the comment takes the
    // whole string and the real name is empty, yet the telephone between bytes 2 and 3 is still
    // found as "T".
    const Row rows[] = {
        {"nur Kommentar", {"nur Kommentar", "", "", ""}},
        {"K\x01Name", {"K", "Name", "", ""}},
        {"K\x01N\x02T\x03P\x04", {"K", "N", "T", "P"}},
        {"K\x02T\x03", {"K\x02T\x03", "", "T", ""}},
    };
    for (const Row& r : rows) {
        const EmailComment got = splitEmailComment(r.stored);
        EXPECT_EQ(got.comment, r.parts.comment) << r.stored;
        EXPECT_EQ(got.realName, r.parts.realName) << r.stored;
        EXPECT_EQ(got.telephone, r.parts.telephone) << r.stored;
        EXPECT_EQ(got.postalAddress, r.parts.postalAddress) << r.stored;
    }
}

TEST_F(UserLists, SortingComparesUpperCasedAddresses) {
    // Comparing without regard to case puts "anna@b" before "Anna@x"; comparing the plain bytes
    // would put the capital first. "Ä" does not sort like "A", so "ärger@x" comes last.
    addEntries({"bert@x", "ärger@x", "Anna@x", "b", "anna@b"});
    // Taken before sorting, while Anna@x is at index 2; afterwards she is at index 1.
    const std::string annaComment = s().emailComment[2];
    typeInList(EL_LIST, 's');  // the letter acts like "&Sortieren"
    press(EL_OK);
    menu(MENU_EMAIL_LIST);
    EXPECT_EQ(addresses(),
              (std::vector<std::string>{"anna@b", "Anna@x", "b", "bert@x", "ärger@x"}));
    EXPECT_EQ(s().emailComment[1], annaComment);  // comments move with their addresses
    EXPECT_EQ(ui.controlSelection(0, EL_LIST).size(), 0u);
}

TEST_F(UserLists, DeleteAndChangeNeedASelectedRow) {
    addEntries({"a@x", "b@x", "c@x"});
    press(EL_DELETE);  // nothing selected: nothing happens
    press(EL_CHANGE);
    // Row 1 is b@x here and 'L' deletes it. At the second selection row 1 is c@x, which the double
    // click opens and which becomes neu@x.
    ui.queueDialogSelection(EL_LIST, {1});
    typeInList(EL_LIST, 'L');
    ui.queueDialogSelection(EL_LIST, {1});
    ui.queueDialogEvent({DialogEventKind::DoubleClick, EL_LIST, 0, {}});  // "Än&dern"
    ui.queueDialogText(EE_ADDRESS, "neu@x");
    press(EE_OK);
    // Closing the list without OK still keeps and saves the changes made in it.
    ui.queueDialogEvent({DialogEventKind::Close, 0, 0, {}});
    menu(MENU_EMAIL_LIST);
    EXPECT_EQ(addresses(), (std::vector<std::string>{"a@x", "neu@x"}));
    EXPECT_EQ(savedGlobal().emailCount, 2);
}

TEST_F(UserLists, FullListRefusesANewEntry) {
    // Only the count is raised and the slots stay blank; the count alone decides whether the list
    // is full.
    s().emailCount = EMAIL_LIST_CAPACITY;
    press(EL_NEW);
    press(EL_OK);
    menu(MENU_EMAIL_LIST);
    EXPECT_TRUE(sawBox(LIST_FULL_TEXT));
    EXPECT_EQ(s().emailCount, EMAIL_LIST_CAPACITY);
    // Just the list was opened: the refusal comes before any entry dialog.
    EXPECT_EQ(ui.dialogs().size(), 1u);

    s().filterCount = FILTER_LIST_CAPACITY;
    press(FL_NEW);
    press(FL_OK);
    menu(MENU_FILTER_LIST);
    EXPECT_EQ(s().filterCount, FILTER_LIST_CAPACITY);
    // The address list from above and the filter list, again without an entry dialog.
    EXPECT_EQ(ui.dialogs().size(), 2u);
}

TEST_F(UserLists, ChooseModeGivesTheSelectedOrDoubleClickedAddresses) {
    addEntries({"a@x", "b@x", "c@x"});
    ui.queueDialogSelection(EL_LIST, {0, 2});
    press(EL_OK);
    EXPECT_EQ(editEmailList(app, true), (std::vector<std::string>{"a@x", "c@x"}));
    ui.queueDialogSelection(EL_LIST, {1});
    // In choose mode a double click ends the dialog and returns its row, so no EL_OK is queued
    // here.
    ui.queueDialogEvent({DialogEventKind::DoubleClick, EL_LIST, 0, {}});
    EXPECT_EQ(editEmailList(app, true), (std::vector<std::string>{"b@x"}));
    EXPECT_EQ(ui.dialogs().size(), 2u);  // no entry dialog in choose mode
    EXPECT_EQ(ui.dialogs()[0].form.controls[0].kind, ControlKind::MultiList);
}

TEST_F(UserLists, RememberSenderSplitsAddressAndRealName) {
    readMessageFrom("hans@box.zer (Hans Meier)");
    // The entry dialog comes up already filled from the message; EE_OK accepts it as it is.
    press(EE_OK);
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'm'});
    ASSERT_EQ(s().emailCount, 1);
    EXPECT_EQ(s().emailAddress[0], "hans@box.zer");
    // The string starts with byte 1 because the comment proper is empty. The name comes from the
    // brackets in the sender, telephone and address from the message's extra fields, and the CP437
    // byte has become a UTF-8 "ß".
    EXPECT_EQ(s().emailComment[0],
              "\x01Hans Meier\x02"
              "030 1234\x03Straße 1\x04");
    EXPECT_EQ(savedGlobal().emailCount, 1);

    app.settings.settings.emailCount = 0;
    app.messageList = {};
    readMessageFrom("ohne@name.de");
    press(EE_OK);
    dispatch(app, {EventKind::Button, CTRL_BUTTON_FIRST + 9});  // "->E&Mail"
    ASSERT_EQ(s().emailCount, 1);
    EXPECT_EQ(s().emailAddress[0], "ohne@name.de");
    // A sender without brackets gives an address but no real name.
    EXPECT_EQ(splitEmailComment(s().emailComment[0]).realName, "");
}

TEST_F(UserLists, RememberSenderOnlyWhileReading) {
    // No message is open here, so the key ends in a box instead of the entry dialog.
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'M'});
    EXPECT_TRUE(sawBox("Emailadressen können nur beim Lesen gemerkt werden"));
    EXPECT_EQ(s().emailCount, 0);
    EXPECT_TRUE(ui.dialogs().empty());
}

TEST_F(UserLists, FilterEntryTypedInCapitalsIsStoredLowerCase) {
    press(FL_NEW);
    ui.queueDialogText(FE_USER, "Hans@BOX.ZER");
    press(FE_OK);
    // Typed in the list, 'n' and 'N' both act like the button for a new entry.
    typeInList(FL_LIST, 'n');
    ui.queueDialogText(FE_USER, "ÄRGER@ÖRTLICH.DE");
    press(FE_OK);
    typeInList(FL_LIST, 'N');
    // The new entry is in the list even though its dialog is cancelled, which is why three are
    // counted below.
    press(FE_CANCEL);  // stays "(NEU)"
    press(FL_OK);
    menu(MENU_FILTER_LIST);
    ASSERT_EQ(s().filterCount, 3);
    EXPECT_EQ(s().filterEntry[0], "hans@box.zer");
    // Letters outside ASCII are lowered as well.
    EXPECT_EQ(s().filterEntry[1], "ärger@örtlich.de");
    EXPECT_EQ(s().filterEntry[2], NEW_ENTRY_ADDRESS);
    EXPECT_EQ(ui.dialogs()[1].form.controls[0].text, "User");

    ui.queueDialogSelection(FL_LIST, {0});
    press(FL_DELETE);
    ui.queueDialogSelection(FL_LIST, {0});
    ui.queueDialogEvent({DialogEventKind::DoubleClick, FL_LIST, 0, {}});
    ui.queueDialogText(FE_USER, "X@Y");
    press(FE_OK);
    ui.queueDialogEvent({DialogEventKind::Close, 0, 0, {}});
    menu(MENU_FILTER_LIST);
    const Settings saved = savedGlobal();
    ASSERT_EQ(saved.filterCount, 2);
    EXPECT_EQ(saved.filterEntry[0], "x@y");
    EXPECT_EQ(saved.filterEntry[1], NEW_ENTRY_ADDRESS);
}

}  // namespace
}  // namespace lv
