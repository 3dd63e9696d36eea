// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>

#include "app/commands_compose.h"
#include "compose/compose_dialog.h"
#include "compose/replies.h"
#include "compose/templates.h"
#include "compose_fixture.h"
#include "platform/encoding.h"
#include "system/services.h"

namespace lv::test {
namespace {

// Checks how $ variables in template lines are expanded and which messages replying, forwarding
// and writing new mail put into the outgoing board. The table tests at the top call the expansion
// and date functions directly. The fixture tests file a message, queue button presses and dialog
// texts in ui, run the command and then read the newest outgoing record back. Input has to be
// queued before the command, because the dialog runs inside that call. Queued input, view level,
// current board and the outgoing board belong to the fixture, so they carry over between commands
// of one test.
struct VariableRow {
    const char* name;
    // Switches the meaning of several codes. While sorting, $ABS gives the whole sender, $VOR and
    // $NAC give nothing and $EMP gives the own address; otherwise $ABS prefers the real name and
    // $EMP is empty.
    bool sorting;
    std::string sender;
    std::string line;
    std::string expected;
};

class VariableTest : public ::testing::TestWithParam<VariableRow> {};

TEST_P(VariableTest, Expands) {
    TemplateSource s;
    s.sortingMode = GetParam().sorting;
    s.sender = GetParam().sender;
    s.messageId = "17@box.de";
    s.subject = "Frage";
    s.date = "05.03.1998 14:07:09";
    // Mixed letter case on purpose: the SortingEmp row expects the address back exactly as written
    // here.
    s.ownAddress = "ANNA@BOX.de";
    s.version = "1.0";
    EXPECT_EQ(expandTemplateLine(GetParam().line, s), GetParam().expected);
}

// Address with the real name in parentheses. $VOR takes the first word of the name and $NAC all
// the rest, so "Anna Maria Berg" splits into "Anna" and "Maria Berg".
const std::string kNamed = "anna@box.de (Anna Berg)";

// Without a name, $VOR falls back to the part before the @, and to nothing if there is no @
// either. A code is the dollar and the three characters after it: "a$XYZb" loses "$XYZ" and leaves
// "ab". Codes cut short by the end of the line vanish too. The row names become test names, so
// they must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Rows, VariableTest,
    ::testing::Values(
        VariableRow{"AbsFullName", false, kNamed, "$ABS schrieb", "Anna Berg schrieb"},
        VariableRow{"AbsWithoutName", false, "anna@box.de", "$ABS", "anna@box.de"},
        VariableRow{"VorNac", false, kNamed, "Hallo $VOR $NAC!", "Hallo Anna Berg!"},
        VariableRow{"VorWithoutName", false, "anna@box.de", "[$VOR][$NAC]", "[anna][]"},
        VariableRow{"VorWithoutAt", false, "anna", "[$VOR]", "[]"},
        VariableRow{"NacRest", false, "a@b (Anna Maria Berg)", "$NAC", "Maria Berg"},
        VariableRow{"MidBetVer", false, kNamed, "$MID $BET $VER", "17@box.de Frage 1.0"},
        VariableRow{"EmpWhileComposing", false, kNamed, "[$EMP]", "[]"},
        VariableRow{"DateParts", false, kNamed, "$WOC, $DAT $TIM",
                    "Donnerstag, 05.03.1998 14:07:09"},
        VariableRow{"UnknownCodeVanishes", false, kNamed, "a$XYZb", "ab"},
        VariableRow{"CaseSensitive", false, kNamed, "$abs.", "."},
        VariableRow{"DollarAndOneAtEnd", false, kNamed, "Ende$A", "Ende"},
        VariableRow{"DollarAtEnd", false, kNamed, "Ende$", "Ende"},
        VariableRow{"SortingSender", true, kNamed, "$ABS|$VOR|$NAC", "anna@box.de (Anna Berg)||"},
        VariableRow{"SortingEmp", true, kNamed, "$EMP $MID", "ANNA@BOX.de 17@box.de"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Templates, WeekdaysAndDates) {
    EXPECT_EQ(weekdayOfDate("05.03.1998"), "Donnerstag");
    EXPECT_EQ(weekdayOfDate("01.01.2023"), "Sonntag");
    // Well formed, but no such day exists: the calendar is checked and not just the format.
    EXPECT_EQ(weekdayOfDate("31.02.2023"), "");
    EXPECT_EQ(weekdayOfDate("kein Datum"), "");
    // The zone suffix S+1 does not shift the time; 14:07:09 is shown as stored.
    EXPECT_EQ(edaAsDisplayDate("19980305140709S+1"), "05.03.1998 14:07:09");
    EXPECT_EQ(edaAsDisplayDate("1998"), "");
}

TEST(Templates, MailingListAddress) {
    EXPECT_EQ(mailingListAddress(">> Liste <liste@host.de>"), "liste@host.de");
    // A missing closing bracket is tolerated; the address then runs to the end of the name.
    EXPECT_EQ(mailingListAddress(">> Liste <liste@host.de"), "liste@host.de");
    EXPECT_EQ(mailingListAddress("/T/TEST"), "");
    // Brackets alone do not make a mailing list: without an @ inside them the result is empty.
    EXPECT_EQ(mailingListAddress(">> Liste <ohne>"), "");
}

class ReplyTest : public ComposeTest {
  protected:
    ReplyTest() {
        // The command "true" ends successfully without touching the file, so the prepared text is
        // sent unchanged and can be compared byte for byte.
        app.settings.settings.editorProgram = "true";
        std::string t = app.templateDir;
        // The tests write their templates straight into this directory, so it must exist first.
        ensureDirectory(ui, t);
    }
    // Files a message into board `index` and opens it for reading.
    void readMessage(int index, const std::string& body, MessageFlags flags = 0,
                     const std::string& subject = "Frage", const std::string& replyTo = "") {
        IndexRecord r;
        r.recipients = {app.boards.boards[static_cast<std::size_t>(index)].name};
        r.sender = "bert@box.de (Bert Klein)";
        r.messageId = "99@box.de";
        r.subject = subject;
        r.date = "19980305140709S+1";
        r.discussion = "";
        r.replyTo = replyTo;
        r.flags = flags;
        // A failed ASSERT leaves only this helper, not the calling test, which then runs on
        // without an open message.
        ASSERT_TRUE(appendMessage(app.box.messageDir,
                                  app.boards.boards[static_cast<std::size_t>(index)], r, body));
        // The list is read again so that the count below includes the record just appended.
        loadMessageList(ui, app.messageList, app.box.messageDir,
                        app.boards.boards[static_cast<std::size_t>(index)]);
        // Replies are accepted only at this level; ReplyOutsideReadingIsRefused shows what happens
        // without it.
        app.viewLevel = ViewLevel::Message;
        app.currentBoard = index;
        // Message numbers start at 1, so the record count is the number of the newest message.
        app.currentMessage = recordCount(app.messageList);
    }
    // Gives the body of the newest outgoing message as UTF-8, or an empty string if nothing was
    // sent. Older messages stay in the board, so a test that sends several sees just the last one
    // here.
    std::string sentBody() {
        const auto out = outgoingRecords();
        return out.empty() ? std::string()
                           : oemToUtf8(bodyOf(std::string(OUTGOING_BOARD_NAME), out.back()));
    }
};

TEST_F(ReplyTest, QuotesUpToTheSignatureSeparator) {
    writeFile(app.templateDir + "oreply.txt", "$VOR schrieb am $DAT:");
    // The byte \x84 is ä in the DOS character set. The line "-- " and everything below it must be
    // missing from the quote.
    readMessage(3, "Erste Zeile\r\nZweite \x84\r\n-- \r\nSignatur\r\n");
    ui.pressButton(CC_SEND);
    replyToMessage(app, false);
    EXPECT_EQ(sentBody(), "Bert schrieb am 05.03.1998:\r\n> Erste Zeile\r\n> Zweite ä\r\n");
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    // A public reply goes to the board the message was read in, here board 3.
    EXPECT_EQ(out[0].recipients, std::vector<std::string>{"/T/TEST"});
    EXPECT_EQ(out[0].reference, "99@box.de");
    EXPECT_EQ(out[0].subject, "Re: Frage");
}

TEST_F(ReplyTest, Iso1BodiesAreQuotedAsLatin1) {
    // With this flag the bytes \xfc and \xdf are read as Latin-1 ü and ß. The separator stands
    // here without its trailing space and still ends the quote.
    readMessage(3, "gr\xfc\xdf\r\n--\r\nweg\r\n", FLAG_CHARSET_ISO1);
    ui.pressButton(CC_SEND);
    replyToMessage(app, false);
    EXPECT_EQ(sentBody(), "> grüß\r\n");
}

struct SubjectRow {
    const char* name;
    std::string subject;
    std::string expected;
};

// ReplyTest already brings in the gtest base class, so the parameter comes through
// WithParamInterface; TestWithParam would add that base a second time.
class SubjectTest : public ReplyTest, public ::testing::WithParamInterface<SubjectRow> {};

TEST_P(SubjectTest, RePrefix) {
    readMessage(3, "x\r\n", 0, GetParam().subject);
    ui.pressButton(CC_SEND);
    replyToMessage(app, false);
    EXPECT_EQ(outgoingRecords().at(0).subject, GetParam().expected);
}

// An existing prefix is recognised in any of these letter cases and without a following space, and
// the subject then stays untouched. "Rex" has no colon and so becomes "Re: Rex"; an empty subject
// still gets the prefix.
INSTANTIATE_TEST_SUITE_P(Rows, SubjectTest,
                         ::testing::Values(SubjectRow{"Upper", "RE: x", "RE: x"},
                                           SubjectRow{"Mixed", "Re: x", "Re: x"},
                                           SubjectRow{"Lower", "re:x", "re:x"},
                                           SubjectRow{"Other", "Rex", "Re: Rex"},
                                           SubjectRow{"Empty", "", "Re: "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyTest, PrivateReplyGoesToReplyAddressOrSender) {
    readMessage(3, "x\r\n", 0, "Frage", "antwort@box.de");
    ui.pressButton(CC_SEND);
    replyToMessage(app, true);
    EXPECT_EQ(outgoingRecords().at(0).recipients, std::vector<std::string>{"antwort@box.de"});
    // This message has no reply address, so the sender's address is used, stripped of the name in
    // parentheses. Its reply is record 1, since the first one is still in the outgoing board.
    readMessage(3, "x\r\n");
    ui.pressButton(CC_SEND);
    replyToMessage(app, true);
    EXPECT_EQ(outgoingRecords().at(1).recipients, std::vector<std::string>{"bert@box.de"});
}

TEST_F(ReplyTest, MailingListReplies) {
    const int list = *createBoard(app.boards, ">> Liste <liste@host.de>", 14, 0);
    // The reply address is set only to show that both replies from a list board ignore it: the
    // public one takes the address in the board name, the private one the sender.
    readMessage(list, "x\r\n", 0, "Frage", "antwort@box.de");
    ui.pressButton(CC_SEND);
    replyToMessage(app, false);
    EXPECT_EQ(outgoingRecords().at(0).recipients, std::vector<std::string>{"liste@host.de"});
    ui.pressButton(CC_SEND);
    replyToMessage(app, true);
    EXPECT_EQ(outgoingRecords().at(1).recipients, std::vector<std::string>{"bert@box.de"});
}

TEST_F(ReplyTest, ReplyOutsideReadingIsRefused) {
    replyToMessage(app, false);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, "Sie können nur auf Nachrichten antworten, die Sie lesen");
}

TEST_F(ReplyTest, SignatureOfTheActiveBoxAndOrigin) {
    writeFile(app.templateDir + "signatu3.txt", "Anna aus Box 3");
    // Belongs to box 0 and must not turn up, because the digit in signatu3.txt selects the
    // signature of box 3.
    writeFile(app.templateDir + "signatur.txt", "Anna aus Box 0");
    writeFile(app.templateDir + "oorigin.txt", "-- gesendet mit $VER");
    app.settings.activeBox = 3;
    app.viewLevel = ViewLevel::MessageList;
    app.currentBoard = 3;
    ui.pressButton(CC_SEND);
    newMessage(app);
    // The order is an empty line, the separator, the signature and last the origin line with its
    // variables expanded.
    EXPECT_EQ(sentBody(),
              "\r\n--\r\nAnna aus Box 3\r\n-- gesendet mit " LORIVANE_VERSION_TEXT "\r\n");
    EXPECT_EQ(outgoingRecords().at(0).recipients, std::vector<std::string>{"/T/TEST"});
    // The template got its missing final line end.
    EXPECT_EQ(readFile(app.templateDir + "signatu3.txt"), "Anna aus Box 3\r\n");
}

TEST_F(ReplyTest, OneOfThreeCookies) {
    writeFile(app.templateDir + "signatur.txt", "Anna\r\n");
    // Empty lines separate the cookies, so the first one has two lines and must be taken whole.
    writeFile(app.templateDir + "cookies.txt", "eins a\r\neins b\r\n\r\nzwei\r\n\r\ndrei\r\n");
    app.viewLevel = ViewLevel::MessageList;
    app.currentBoard = 3;
    // The choice varies between runs. Each result has to be one of the three complete cookies, but
    // the loop does not demand that all three appear.
    for (int i = 0; i < 12; ++i) {
        ui.pressButton(CC_SEND);
        newMessage(app);
        const std::string body = sentBody();
        EXPECT_TRUE(body == "\r\n--\r\nAnna\r\n\r\neins a\r\neins b\r\n" ||
                    body == "\r\n--\r\nAnna\r\n\r\nzwei\r\n" ||
                    body == "\r\n--\r\nAnna\r\n\r\ndrei\r\n")
            << body;
    }
}

TEST_F(ReplyTest, NewMessageRecipientsByPlace) {
    app.viewLevel = ViewLevel::BoardList;
    // Cancelling sends nothing, yet app.compose keeps the recipients that were preset, and these
    // are what is checked.
    ui.pressButton(CC_CANCEL);
    newMessage(app);
    EXPECT_TRUE(app.compose.recipient.empty());
    app.viewLevel = ViewLevel::MessageList;
    app.currentBoard = BOARD_PRIVATE;
    ui.pressButton(CC_CANCEL);
    newMessage(app);
    EXPECT_TRUE(app.compose.recipient.empty());
    const int list = *createBoard(app.boards, ">> Liste <liste@host.de>", 14, 0);
    app.currentBoard = list;
    ui.pressButton(CC_CANCEL);
    newMessage(app);
    EXPECT_EQ(app.compose.recipient, std::vector<std::string>{"liste@host.de"});
}

TEST_F(ReplyTest, LetterToAuthorGoesToTheSupportAddress) {
    ui.pressButton(CC_CANCEL);
    letterToAuthor(app);
    EXPECT_EQ(app.compose.recipient, std::vector<std::string>{std::string(SUPPORT_ADDRESS)});
}

// A message that answers nothing, started after a reply: the origin and cookie lines
// must not carry the values of the message answered before.
struct UnansweredRow {
    const char* name;
    // Takes the app as an argument because the rows are built before any fixture exists.
    std::function<void(App&)> start;
};

class StaleReplyValuesTest : public ReplyTest,
                             public ::testing::WithParamInterface<UnansweredRow> {};

TEST_P(StaleReplyValuesTest, AreGoneFromTheNextMessage) {
    // The brackets make an empty value visible: a variable without a value leaves "[]".
    const std::string line = "A[$ABS]V[$VOR]M[$MID]D[$DAT]W[$WOC]";
    writeFile(app.templateDir + "oorigin.txt", line);
    // The same line in both origin files makes the result independent of which one a start uses.
    writeFile(app.templateDir + "porigin.txt", line);
    writeFile(app.templateDir + "signatur.txt", "Anna\r\n");
    writeFile(app.templateDir + "cookies.txt", "C[$ABS$MID$DAT]\r\n");
    readMessage(3, "x\r\n");
    ui.pressButton(CC_SEND);
    replyToMessage(app, false);
    // Proves first that the reply filled these values; otherwise finding them empty later would
    // show nothing.
    ASSERT_NE(sentBody().find("A[Bert Klein]V[Bert]M[99@box.de]D[05.03.1998]W[Donnerstag]"),
              std::string::npos)
        << sentBody();

    // At this level the private reply command starts a new message instead of answering the open
    // one.
    app.viewLevel = ViewLevel::MessageList;
    // The input is used up in this order: open the recipient entry, type the address, confirm it,
    // send.
    ui.pressButton(CC_NEW);
    ui.queueDialogText(CH_FIELD, "carla@box.de");
    ui.pressButton(CH_OK);
    ui.pressButton(CC_SEND);
    GetParam().start(app);
    // Makes sure that sentBody() below reads the new message and not the reply.
    ASSERT_EQ(outgoingRecords().size(), 2u);
    const std::string body = sentBody();
    EXPECT_NE(body.find("\r\nC[]\r\nA[]V[]M[]D[]W[]\r\n"), std::string::npos) << body;
    EXPECT_TRUE(outgoingRecords().back().reference.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StaleReplyValuesTest,
    ::testing::Values(
        UnansweredRow{"NewMessage", [](App& a) { runComposeCommand(a, Command::Write); }},
        UnansweredRow{"PrivateMessage",
                      [](App& a) { runComposeCommand(a, Command::PrivateReply); }},
        UnansweredRow{"LetterToAuthor",
                      [](App& a) { runComposeMenuCommand(a, MENU_LETTER_TO_AUTHOR); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyTest, ForwardTextMessage) {
    readMessage(3, "Kommentar\r\nText \x84\r\n");
    ui.pressButton(CC_NEW);
    ui.queueDialogText(CH_FIELD, "carla@box.de");
    ui.pressButton(CH_OK);
    ui.pressButton(CC_SEND);
    forwardMessage(app);
    // A forwarded text is not quoted; two lines naming the original recipient and sender are put
    // in front of it.
    EXPECT_EQ(
        sentBody(),
        "###Originalempfänger: /T/TEST\r\n###Originalabsender : bert@box.de (Bert Klein)\r\n\r\n"
        "Kommentar\r\nText ä\r\n");
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].recipients, std::vector<std::string>{"carla@box.de"});
    EXPECT_TRUE(out[0].reference.empty());
    // Forwarding must clear its own state, or the next message would still count as forwarded.
    EXPECT_FALSE(app.compose.forwardMode);
    EXPECT_TRUE(app.compose.originalSender.empty());
}

TEST_F(ReplyTest, ForwardBinaryMessageKeepsTheFile) {
    IndexRecord r;
    r.recipients = {"/T/TEST"};
    r.sender = "bert@box.de";
    r.messageId = "1@b";
    r.subject = "bild.gif";
    r.flags = FLAG_BINARY;
    // The first four bytes, "Kom\n", are the comment and the two bytes after it are the file.
    r.commentLength = 4;
    ASSERT_TRUE(appendMessage(app.box.messageDir, app.boards.boards[3], r,
                              std::string("Kom\n\x01\x02", 6)));
    loadMessageList(ui, app.messageList, app.box.messageDir, app.boards.boards[3]);
    app.viewLevel = ViewLevel::Message;
    app.currentBoard = 3;
    app.currentMessage = 1;
    ui.pressButton(CC_NEW);
    ui.queueDialogText(CH_FIELD, "carla@box.de");
    ui.pressButton(CH_OK);
    ui.pressButton(CC_SEND);
    forwardMessage(app);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flags, FLAG_BINARY);
    EXPECT_EQ(out[0].commentLength, 5u);  // "Kom" with its line end completed
    // Five comment bytes and two unchanged file bytes make seven; only the comment has its line
    // end completed.
    EXPECT_EQ(bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]), std::string("Kom\r\n\x01\x02", 7));
    EXPECT_FALSE(fileExistsLong(file("file.dat")));
}

}  // namespace
}  // namespace lv::test
