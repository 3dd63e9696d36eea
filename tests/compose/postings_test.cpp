// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "compose/compose_dialog.h"
#include "compose/outgoing_buffers.h"
#include "compose/postings.h"
#include "compose_fixture.h"
#include "system/services.h"

namespace lv::test {
namespace {

// Gives the tests a posting directory and an editor that returns at once without touching the
// text. Most tests then script the buttons first and run the list dialog once, which works through
// them in order.
class PostingTest : public ComposeTest {
  protected:
    PostingTest() {
        std::string d = postingDirectory(app);
        ensureDirectory(ui, d);
        app.settings.settings.editorProgram = "true";
    }
    // The directory has to end in a slash, as the number is appended directly: 2 gives "2.txt" in
    // it.
    std::string posting(int n) { return postingDirectory(app) + std::to_string(n) + ".txt"; }
};

TEST_F(PostingTest, NewTakesTheSmallestFreeNumber) {
    writeFile(posting(0), "A\r\n\r\n0\r\n");
    writeFile(posting(2), "B\r\n\r\n0\r\n");
    // 0 and 2 are taken, so the gap at 1 is filled rather than going on with 3.
    EXPECT_EQ(nextPostingFile(app), posting(1));
    // The script runs through nested dialogs: New opens the compose dialog, CC_NEW the recipient
    // dialog, and Send leads back to the list, which needs its own Cancel to end.
    ui.pressButton(PC_NEW);
    ui.queueDialogText(CC_SUBJECT, "Werbung");
    ui.pressButton(CC_NEW);
    ui.queueDialogText(CH_FIELD, "/T/TEST");
    ui.pressButton(CH_OK);
    ui.pressButton(CC_EDIT);  // the editor leaves an empty text.txt
    ui.pressButton(CC_SEND);
    ui.pressButton(PC_CANCEL);
    postingsDialog(app);
    // The lines are the subject, an empty discussion board, the number of recipients and the
    // recipient; the body is empty. Sending in this mode stores the file, so no outgoing record
    // may appear.
    EXPECT_EQ(readFile(posting(1)), "Werbung\r\n\r\n1\r\n/T/TEST\r\n");
    EXPECT_FALSE(app.compose.adEditMode);
    EXPECT_TRUE(outgoingRecords().empty());
    EXPECT_EQ(ui.dialogs()[1].form.controls[7].text, "(NEU)");  // the subject field
}

TEST_F(PostingTest, BodyWithoutLineEndRoundTrips) {
    app.compose.subject = "S";
    app.compose.discussionIn = "/T/DISK";
    app.compose.recipient = {"/T/TEST", "a@b.de"};
    app.compose.postingFile = posting(0);
    writeFile(file("text.txt"), "eins\r\nzwei");
    // The body starts after as many recipient lines as the count says, here 2. The unfinished last
    // line "zwei" gets its line end on writing, so reading back yields one more \r\n than was put
    // in.
    ASSERT_TRUE(writePostingFile(app));
    EXPECT_EQ(readFile(posting(0)), "S\r\n/T/DISK\r\n2\r\n/T/TEST\r\na@b.de\r\neins\r\nzwei\r\n");
    // Cleared so that the values checked below can come only from the file.
    app.compose = {};
    ASSERT_TRUE(readPostingFile(app, posting(0)));
    EXPECT_EQ(app.compose.subject, "S");
    EXPECT_EQ(app.compose.postingDiscussionIn, "/T/DISK");
    EXPECT_EQ(app.compose.recipient, (std::vector<std::string>{"/T/TEST", "a@b.de"}));
    EXPECT_EQ(readFile(file("text.txt")), "eins\r\nzwei\r\n");
}

TEST_F(PostingTest, SentPostingHasNoReferenceOrReceipt) {
    writeFile(posting(0), "Angebot\r\n/T/DISK\r\n3\r\n/T/TEST\r\n/T/ZWEI\r\nx@y.de\r\nText\r\n");
    // Leftovers of an earlier message. Neither may reach the posting, which is why BEZ and EB must
    // be missing from the buffer.
    app.compose.referenceMid = "alt@x";
    app.compose.receiptFlag = true;
    ui.queueDialogSelection(PC_LIST, {0});
    ui.pressButton(PC_SEND);
    ui.pressButton(PC_CANCEL);
    postingsDialog(app);
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.boxes().back().text, "Werbung wurde in die entsprechenden Bretter verschickt");
    const OutgoingBuild b = buildOutgoingBuffers(app);
    ASSERT_TRUE(b.ok);
    const std::string buffer = readFile(app.box.outgoingBuffer);
    EXPECT_EQ(buffer.rfind("EMP:\t/T/TEST\r\nEMP:\t/T/ZWEI\r\nEMP:\tx@y.de\r\nABS:", 0), 0u);
    EXPECT_NE(buffer.find("BET:\tAngebot\r\n"), std::string::npos);
    EXPECT_NE(buffer.find("DISKUSSION-IN:\t/T/DISK\r\n"), std::string::npos);
    EXPECT_EQ(buffer.find("BEZ:"), std::string::npos);
    EXPECT_EQ(buffer.find("EB:"), std::string::npos);
    EXPECT_EQ(boardRecords("/T/TEST").size(), 1u);
    EXPECT_EQ(boardRecords("/T/ZWEI").size(), 1u);
    // The posting stays for the next time.
    EXPECT_TRUE(fileExistsLong(posting(0)));
}

TEST_F(PostingTest, DeleteAskedAndNoKeepsTheFile) {
    writeFile(posting(0), "A\r\n\r\n0\r\n");
    // One selection serves both presses of Delete. The second question can appear only if the
    // entry was still there after the "No", since an empty selection asks nothing.
    ui.queueDialogSelection(PC_LIST, {0});
    ui.pressButton(PC_DELETE);
    ui.answerYesNo(false);
    ui.pressButton(PC_DELETE);
    ui.answerYesNo(true);
    ui.pressButton(PC_CANCEL);
    postingsDialog(app);
    EXPECT_FALSE(fileExistsLong(posting(0)));
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].text, "Wirklich löschen?");
    EXPECT_EQ(ui.boxes()[0].title, "Frage");
}

TEST_F(PostingTest, NothingSelectedDoesNothing) {
    writeFile(posting(0), "A\r\n\r\n0\r\n");
    ui.pressButton(PC_EDIT);
    ui.pressButton(PC_SEND);
    ui.pressButton(PC_DELETE);
    ui.pressButton(PC_CANCEL);
    postingsDialog(app);
    EXPECT_TRUE(ui.boxes().empty());
    // The one dialog is the list itself: without a selection no button opens another.
    EXPECT_EQ(ui.dialogs().size(), 1u);
    EXPECT_TRUE(fileExistsLong(posting(0)));
}

TEST_F(PostingTest, ListShowsFirstLinesInNameOrder) {
    writeFile(posting(10), "Zehn\r\n");
    writeFile(posting(2), "Zwei\r\n");
    writeFile(postingDirectory(app) + "notiz.txt", "Notiz\r\n");
    const std::vector<PostingEntry> e = listPostings(app);
    ASSERT_EQ(e.size(), 3u);
    // Names are sorted as text, so "10.txt" comes before "2.txt" although 2 is the smaller number.
    EXPECT_EQ(e[0].number, 10);
    EXPECT_EQ(e[0].title, "Zehn");
    EXPECT_EQ(e[1].number, 2);
    EXPECT_EQ(e[2].number, 0);  // a name without digits
}

}  // namespace
}  // namespace lv::test
