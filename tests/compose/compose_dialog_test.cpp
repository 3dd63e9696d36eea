// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/commands_compose.h"
#include "compose/compose_dialog.h"
#include "compose/writer.h"
#include "compose_fixture.h"
#include "support/scoped_env.h"
#include "system/services.h"

namespace lv::test {
namespace {

// Runs composeDialog and editOutgoingMessage against a scripted user. Tests queue button presses,
// text, ticks and keys, let the dialog run to its end, and then check the outcome, the recorded
// boxes and controls, the files in the data directory and the records on the boards. DialogTest
// sets an editor program that does nothing, and ReEditTest adds a message that is already waiting
// on the outgoing board. The recorded dialogs and boxes pile up in ui for the whole test, so tests
// that run several dialogs index or count from where they stood.
class DialogTest : public ComposeTest {
  protected:
    DialogTest() { app.settings.settings.editorProgram = "true"; }
    int lastDialog() const { return static_cast<int>(ui.dialogs().size()) - 1; }
    // The compose dialog is the first dialog each test opens.
    static constexpr int COMPOSE = 0;
    // Compares the whole text and searches all boxes shown so far, so neither the order nor later
    // boxes matter, but a box that only contains the text does not count.
    bool sawBox(const std::string& text) const {
        for (const auto& b : ui.boxes())
            if (b.text == text)
                return true;
        return false;
    }
    // Queues a key together with the control that has the focus. The default is the recipient
    // list, where letters work as shortcuts; with the focus in an edit field the same letter is
    // plain text.
    void typeChar(int ch, int focus = CC_RECIPIENTS) {
        ui.queueDialogEvent({DialogEventKind::Char, focus, ch, {}});
    }
};

TEST_F(DialogTest, NoRecipientKeepsTheDialogOpen) {
    // With a text present, the missing recipient is the only thing that can hold up Send.
    writeFile(file("text.txt"), "x\r\n");
    ui.pressButton(CC_SEND);
    ui.pressButton(CC_CANCEL);
    EXPECT_EQ(composeDialog(app, false), ComposeOutcome::Cancelled);
    EXPECT_TRUE(sawBox("Kein Empfänger angegeben"));
    EXPECT_TRUE(app.compose.composeCancelled);
    EXPECT_FALSE(fileExistsLong(file("text.txt")));
    EXPECT_TRUE(outgoingRecords().empty());
}

TEST_F(DialogTest, ChecksInOrder) {
    // The first Send stops at the missing text. Encryption is ticked only after that, so the
    // second Send gets past the text check and stops because the recipient is a board. Exactly two
    // boxes also shows that the edit step in between reported nothing.
    app.compose.recipient = {"/T/TEST"};
    ui.pressButton(CC_SEND);  // no text yet
    ui.queueDialogCheck(CC_ENCRYPT, true);
    ui.pressButton(CC_EDIT);  // the editor creates text.txt
    ui.pressButton(CC_SEND);  // encrypted to a board
    ui.pressButton(CC_CANCEL);
    composeDialog(app, false);
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].text, "Text noch nicht editiert, bzw File nicht gewählt");
    EXPECT_EQ(ui.boxes()[1].text, "Verschlüsselte Nachrichten nur an EINE PERSON möglich");
    EXPECT_EQ(ui.boxes()[1].title, "Hinweis");
}

TEST_F(DialogTest, EditorThatCannotStartSaysSo) {
    // PATH leads to an empty directory and neither editor variable is set, so the configured
    // program and every fallback fail to start. The box names xdg-open, not the configured
    // notepad.exe.
    TempDir noPrograms;
    ScopedEnv path("PATH", noPrograms.path().c_str());
    ScopedEnv visual("VISUAL", nullptr);
    ScopedEnv editor("EDITOR", nullptr);
    app.settings.settings.editorProgram = "notepad.exe";  // as earlier settings files hold it
    ui.pressButton(CC_EDIT);
    ui.pressButton(CC_EDIT_COMMENT);
    ui.pressButton(CC_CANCEL);
    composeDialog(app, false);
    // One box for each of the two edit buttons: the text and the comment go through the same
    // failure message.
    ASSERT_EQ(ui.boxes().size(), 2u);
    for (const auto& box : ui.boxes())
        EXPECT_EQ(box.text, "Programm xdg-open konnte nicht gestartet werden");
}

TEST_F(DialogTest, NewRecipientAndSendWithLetterKeys) {
    writeFile(file("text.txt"), "Hallo\r\n");
    // The key n opens the recipient dialog, so the next two answers belong to that dialog and the
    // subject text after them to the compose dialog again.
    typeChar('n');
    ui.queueDialogText(CH_FIELD, "bert@box.de");
    ui.pressButton(CH_OK);
    ui.queueDialogText(CC_SUBJECT, "Gruß");
    typeChar('s');
    EXPECT_EQ(composeDialog(app, false), ComposeOutcome::Sent);
    EXPECT_EQ(ui.dialogs()[1].form.title, "Empfänger eingeben");
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].recipients, std::vector<std::string>{"bert@box.de"});
    // The subject is stored in the DOS code page, where the sharp s is the single byte E1; in
    // UTF-8 it would be two bytes.
    EXPECT_EQ(out[0].subject, "Gru\xe1");
    EXPECT_FALSE(fileExistsLong(file("text.txt")));
}

TEST_F(DialogTest, UpperCaseLetterSendsToo) {
    writeFile(file("text.txt"), "Hallo\r\n");
    app.compose.recipient = {"/T/TEST"};
    typeChar('S');
    EXPECT_EQ(composeDialog(app, false), ComposeOutcome::Sent);
    EXPECT_EQ(boardRecords("/T/TEST").size(), 1u);
}

TEST_F(DialogTest, LettersInTextFieldsAreText) {
    writeFile(file("text.txt"), "Hallo\r\n");
    app.compose.recipient = {"/T/TEST"};
    // The first two keys land in edit fields and must not trigger anything. The third has the
    // focus on a button, where a letter is a shortcut again, and sends.
    typeChar('s', CC_SUBJECT);
    typeChar('a', CC_DISCUSSION);
    typeChar('W', CC_SEND);
    EXPECT_EQ(composeDialog(app, false), ComposeOutcome::Sent);
    EXPECT_EQ(ui.unanswered(), 0);
}

TEST_F(DialogTest, BoardChooserAndDeleteRecipient) {
    writeFile(file("text.txt"), "Hallo\r\n");
    ui.pressButton(CC_BOARD);
    // Rows 0 and 1 add both boards as recipients. Deleting row 0 of the recipient list then drops
    // /T/TEST, so only /T/ZWEI may receive the message.
    ui.queueDialogSelection(CH_LIST, {0, 1});
    ui.pressButton(CH_OK);
    ui.queueDialogSelection(CC_RECIPIENTS, {0});
    ui.pressButton(CC_DELETE);
    ui.pressButton(CC_SEND);
    EXPECT_EQ(composeDialog(app, false), ComposeOutcome::Sent);
    EXPECT_EQ(ui.dialogs()[1].form.title, "Brett wählen");
    // Special boards are not offered.
    EXPECT_EQ(ui.dialogs()[1].form.controls[0].rows,
              (std::vector<std::string>{"/T/TEST", "/T/ZWEI"}));
    EXPECT_TRUE(boardRecords("/T/TEST").empty());
    EXPECT_EQ(boardRecords("/T/ZWEI").size(), 1u);
}

TEST_F(DialogTest, EncryptionToOnePersonPassesTheCheck) {
    app.compose.recipient = {"bert@box.de"};
    // A directory is set but holds no PGP, so the message passes the recipient check and fails
    // only when PGP is to run.
    app.settings.settings.pgpDirectory = "/nonexistent/";
    writeFile(file("text.txt"), "geheim\r\n");
    ui.queueDialogCheck(CC_ENCRYPT, true);
    ui.pressButton(CC_SEND);
    // PGP cannot run: the error closes the dialog and nothing is sent in the clear.
    EXPECT_EQ(composeDialog(app, false), ComposeOutcome::Failed);
    EXPECT_TRUE(sawBox("Ein Fehler ist aufgetreten"));
    EXPECT_FALSE(sawBox("Verschlüsselte Nachrichten nur an EINE PERSON möglich"));
    EXPECT_TRUE(outgoingRecords().empty());
    // The text survives the failure under a numbered name, so the user can use it again.
    EXPECT_EQ(readFile(file("ungesendet1.txt")), "geheim\r\n");
}

TEST_F(DialogTest, FailedSendKeepsTheTextAsTheUserWroteIt) {
    // The rows run in one data directory and their kept files stay, so the number in the expected
    // names rises with each row: 1, 2, 3. The second row keeps text and comment under the same
    // number. The first two rows hold UTF-8 and Windows-1252 bytes, and both must come back byte
    // for byte, not in the character set of the message.
    struct Row {
        const char* name;
        std::string text;  // as the user's editor saved it
        std::string comment;
        bool binary;
        std::string keptText;  // where text.txt is kept ("" = nowhere)
        std::string keptComment;
    } rows[] = {
        {"Utf8", "Grüße ä €\r\n", "", false, "ungesendet1.txt", ""},
        {"Cp1252WithComment", "Gr\xfc\xdf\x65\r\n", "Anmerkung \x80\r\n", false, "ungesendet2.txt",
         "ungesendet2-komm.txt"},
        {"BinaryComment", "", "Zum Bild: ä\r\n", true, "", "ungesendet3-komm.txt"},
    };
    writeFile(file("bild.gif"), "GIF89a");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (!r.binary)
            writeFile(file("text.txt"), r.text);
        if (!r.comment.empty())
            writeFile(file("komm.txt"), r.comment);
        app.compose.recipient = {"bert@box.de"};
        app.compose.chosenFile = file("bild.gif");
        app.compose.noRefiling = true;                       // komm.txt stays when the dialog opens
        // Opening a directory for writing fails whatever the user's rights are, so this also works
        // when the tests run as root.
        std::filesystem::create_directory(file("out.txt"));  // the writer cannot write it
        // Boxes of earlier rows are still in the list. The two new ones, the error and the notice
        // where the text went, are at this index and the next.
        const std::size_t boxes = ui.boxes().size();
        if (r.binary)
            ui.queueDialogText(CC_COMMENT, "Bild");
        ui.pressButton(CC_SEND);
        ASSERT_EQ(composeDialog(app, r.binary), ComposeOutcome::Failed);
        // Both obstacles are removed before the next message, so that the dialog below opens under
        // the usual rules and the check covers what a new message does to kept files.
        app.compose.noRefiling = false;
        std::filesystem::remove(file("out.txt"));
        ASSERT_EQ(ui.boxes().size(), boxes + 2);
        EXPECT_EQ(ui.boxes()[boxes].text, COMPOSE_ERROR_TEXT);
        // The notice names one file only: the text when there is one, otherwise the comment. For
        // the second row that is ungesendet2.txt, though its comment is kept too.
        const std::string kept = r.keptText.empty() ? r.keptComment : r.keptText;
        EXPECT_EQ(ui.boxes()[boxes + 1].text, "Ihr Text wurde in " + file(kept) + " gesichert");

        // The next new message starts afresh and leaves the kept text alone.
        ui.pressButton(CC_CANCEL);
        runComposeCommand(app, Command::Write);
        if (!r.keptText.empty()) {
            EXPECT_EQ(readFile(file(r.keptText)), r.text);
        }
        if (!r.keptComment.empty()) {
            EXPECT_EQ(readFile(file(r.keptComment)), r.comment);
        }
        // The names ending in .orig must not remain once the text has its kept name.
        EXPECT_FALSE(fileExistsLong(file("text.txt.orig")));
        EXPECT_FALSE(fileExistsLong(file("komm.txt.orig")));
        EXPECT_TRUE(outgoingRecords().empty());
    }
}

TEST_F(DialogTest, BinaryToggleWithoutPgpKeepsPgpBoxesDisabled) {
    app.compose.recipient = {"/T/TEST"};
    // Two toggles lead to binary and back to text, so the controls must show the text state again.
    // The PGP boxes must stay disabled all the same, because no PGP directory is set.
    ui.queueDialogEvent({DialogEventKind::Toggle, CC_BINARY, 0, {}});
    ui.queueDialogEvent({DialogEventKind::Toggle, CC_BINARY, 0, {}});
    ui.pressButton(CC_CANCEL);
    composeDialog(app, false);
    EXPECT_FALSE(ui.controlEnabled(COMPOSE, CC_ENCRYPT));
    EXPECT_FALSE(ui.controlEnabled(COMPOSE, CC_SIGN));
    EXPECT_FALSE(ui.controlEnabled(COMPOSE, CC_SEND_KEY));
    EXPECT_EQ(ui.controlText(COMPOSE, CC_SUBJECT_LABEL), "Betreff      ");
    EXPECT_EQ(ui.controlText(COMPOSE, CC_COMMENT), "- nicht bei Texten -");
    EXPECT_FALSE(ui.controlEnabled(COMPOSE, CC_COMMENT));
    EXPECT_EQ(ui.controlText(COMPOSE, CC_EDIT), "&Editieren");
}

TEST_F(DialogTest, BinaryToggleWithPgpEnablesThemAgain) {
    app.settings.settings.pgpDirectory = "/opt/pgp/";
    // A single toggle leaves the dialog in the binary state when it is cancelled.
    ui.queueDialogEvent({DialogEventKind::Toggle, CC_BINARY, 0, {}});
    ui.pressButton(CC_CANCEL);
    composeDialog(app, false);
    // The PGP directory alone does not enable encryption: while the message is binary the box
    // stays disabled.
    EXPECT_FALSE(ui.controlEnabled(COMPOSE, CC_ENCRYPT));
    EXPECT_EQ(ui.controlText(COMPOSE, CC_EDIT), "&File wählen");
    EXPECT_EQ(ui.controlText(COMPOSE, CC_SUBJECT_LABEL), "Filename");
    EXPECT_TRUE(ui.controlEnabled(COMPOSE, CC_COMMENT));
}

TEST_F(DialogTest, DroppedFileOnDialogSendsBinaryWithNameAsSubject) {
    writeFile(file("bild.gif"), "GIF89a");
    app.compose.recipient = {"bert@box.de"};
    // The drop by itself turns the message into a binary one and fills in the subject; no toggle
    // of the binary box is queued.
    ui.queueDialogEvent({DialogEventKind::Drop, 0, 0, file("bild.gif")});
    ui.pressButton(CC_SEND);
    EXPECT_EQ(composeDialog(app, false), ComposeOutcome::Sent);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flags, FLAG_BINARY);
    EXPECT_EQ(out[0].subject, "bild.gif");
    EXPECT_EQ(bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]), "GIF89a");
    // Unlike text.txt, which is gone after sending, the dropped file belongs to the user and must
    // stay.
    EXPECT_TRUE(fileExistsLong(file("bild.gif")));
}

TEST_F(DialogTest, BinaryWithCommentUsesItAsSubject) {
    writeFile(file("bild.gif"), "GIF89a");
    app.compose.recipient = {"bert@box.de"};
    ui.queueDialogEvent({DialogEventKind::Drop, 0, 0, file("bild.gif")});
    ui.queueDialogText(CC_COMMENT, "Urlaubsbild");
    ui.pressButton(CC_SEND);
    ASSERT_EQ(composeDialog(app, false), ComposeOutcome::Sent);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    // The file name stays the subject even when a comment is given; the comment travels in the
    // description.
    EXPECT_EQ(out[0].subject, "bild.gif");
    EXPECT_EQ(out[0].description, "Urlaubsbild");
}

TEST_F(DialogTest, PendingDropOnMainWindowOpensBinary) {
    writeFile(file("a.zip"), "PK");
    // This is the state that a drop on the main window leaves behind; the dialog picks it up when
    // it opens, without a drop event of its own.
    app.compose.droppedFilePath = file("a.zip");
    app.compose.droppedFileName = "a.zip";
    ui.pressButton(CC_CANCEL);
    composeDialog(app, false);
    EXPECT_TRUE(ui.controlChecked(COMPOSE, CC_BINARY));
    EXPECT_EQ(ui.controlText(COMPOSE, CC_SUBJECT), "a.zip");
    EXPECT_FALSE(ui.controlEnabled(COMPOSE, CC_UUENCODE));
}

TEST_F(DialogTest, OwnAddressIntoDiscussionField) {
    writeFile(file("text.txt"), "x\r\n");
    app.compose.recipient = {"/T/TEST"};
    ui.pressButton(CC_OWN_ADDRESS);
    ui.pressButton(CC_SEND);
    ASSERT_EQ(composeDialog(app, false), ComposeOutcome::Sent);
    // The address is put together from the fixture's user, box and domain: ANNA, BOX and .de. The
    // point name is not part of it.
    EXPECT_EQ(outgoingRecords().at(0).discussion, "ANNA@BOX.de");
}

TEST_F(DialogTest, ForwardAndPostingModesRelabelSend) {
    app.compose.forwardMode = true;
    ui.pressButton(CC_CANCEL);
    composeDialog(app, false);
    EXPECT_EQ(ui.controlText(COMPOSE, CC_SEND), "&Weiterleiten");
    // app.compose outlives the dialog, so the first mode has to be cleared by hand before the
    // second one is tried.
    app.compose.forwardMode = false;
    app.compose.adEditMode = true;
    ui.pressButton(CC_CANCEL);
    composeDialog(app, false);
    // Index 1 is the second dialog of this test; COMPOSE would still look at the first one.
    EXPECT_EQ(ui.controlText(1, CC_SEND), "&OK");
    EXPECT_FALSE(ui.controlEnabled(1, CC_BINARY));
    EXPECT_FALSE(ui.controlEnabled(1, CC_RECEIPT));
    EXPECT_FALSE(ui.controlEnabled(1, CC_EDIT_COMMENT));
}

TEST_F(DialogTest, ReceiptBoxStartsFromTheReceiptFlag) {
    // The flag decides how the box starts and a tick by the user overrides it. In the third row
    // the box opens ticked, the user clears it, the record carries no receipt request and
    // receiptFlag ends up false.
    struct Row {
        bool flag;
        std::optional<bool> ticked;  // what the user sets, if anything
        bool requested;
    } rows[] = {{true, std::nullopt, true},
                {false, std::nullopt, false},
                {true, false, false},
                {false, true, true}};
    for (const Row& r : rows) {
        // Each successful send removes text.txt, so every row needs a new one.
        writeFile(file("text.txt"), "x\r\n");
        app.compose.recipient = {"bert@box.de"};
        app.compose.receiptFlag = r.flag;
        if (r.ticked)
            ui.queueDialogCheck(CC_RECEIPT, *r.ticked);
        ui.pressButton(CC_SEND);
        ASSERT_EQ(composeDialog(app, false), ComposeOutcome::Sent);
        // The recorded form holds the controls as they were when the dialog opened, before the
        // user's tick, so it is compared with the flag and not with the result.
        for (const Control& c : ui.dialogs().back().form.controls) {
            if (c.id == CC_RECEIPT) {
                EXPECT_EQ(c.checked, r.flag);
            }
        }
        const bool requested = (outgoingRecords().back().flags & FLAG_RECEIPT_REQUESTED) != 0;
        EXPECT_EQ(requested, r.requested) << r.flag << " " << r.ticked.value_or(r.flag);
        // The final choice is written back, so the next message would start from it.
        EXPECT_EQ(app.compose.receiptFlag, r.requested);
    }
}

// Puts a real message on the outgoing board through the writer and leaves the app as if the user
// were reading it, which editOutgoingMessage requires.
class ReEditTest : public DialogTest {
  protected:
    // A failing ASSERT in here only leaves this helper; the calling test goes on.
    void queueOne(const std::string& subject) {
        app.compose.recipient = {"/T/TEST"};
        app.compose.subject = subject;
        writeFile(file("text.txt"), "erste Fassung ä\r\n");
        ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
        // The list has to be loaded after the write, or message 1 would not be in it. Message
        // numbers start at 1.
        loadMessageList(ui, app.messageList, app.box.messageDir, app.boards.boards[BOARD_OUTGOING]);
        app.viewLevel = ViewLevel::Message;
        app.currentBoard = BOARD_OUTGOING;
        app.currentMessage = 1;
    }
};

TEST_F(ReEditTest, CancellingKeepsTheQueuedMessage) {
    queueOne("Alt");
    ui.pressButton(CC_CANCEL);
    editOutgoingMessage(app);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].subject, "Alt");
    // A message that is edited again must stay a text message, so the binary box is locked.
    EXPECT_FALSE(ui.controlEnabled(COMPOSE, CC_BINARY));
}

TEST_F(ReEditTest, SendingReplacesTheQueuedMessageOnly) {
    queueOne("Alt");
    ui.queueDialogText(CC_SUBJECT, "Neu");
    ui.pressButton(CC_SEND);
    editOutgoingMessage(app);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].subject, "Neu");
    // The a-umlaut is still the one byte 84 of the DOS code page, so loading the text into the
    // editor file and writing it again did not convert it twice.
    EXPECT_EQ(bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]), "erste Fassung \x84\r\n");
    // Not filed into the board a second time.
    EXPECT_EQ(boardRecords("/T/TEST").size(), 1u);
}

TEST_F(ReEditTest, OnlyQueuedTextMessages) {
    // In the message list no message is open, so the command must refuse with a box and open no
    // dialog.
    app.viewLevel = ViewLevel::MessageList;
    editOutgoingMessage(app);
    EXPECT_TRUE(sawBox("Sie müssen eine ausgehende ASCIINachricht lesen!"));
    EXPECT_TRUE(ui.dialogs().empty());
}

}  // namespace
}  // namespace lv::test
