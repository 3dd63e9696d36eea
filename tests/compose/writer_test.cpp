// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <functional>

#include "compose/buffer_writer.h"
#include "compose/outgoing_buffers.h"
#include "compose/unsubscribe.h"
#include "compose/writer.h"
#include "compose_fixture.h"
#include "system/frame.h"
#include "system/services.h"
#include "zconnect/header.h"
#include "zconnect/sort.h"

namespace lv::test {
namespace {

// The expected text is the whole header, so a line too many, a missing one or a changed order
// fails the row.
struct HeaderRow {
    const char* name;
    std::function<void(App&)> setup;
    bool binary;
    std::string expected;
};

class HeaderTest : public ComposeTest, public ::testing::WithParamInterface<HeaderRow> {};

// Message id and date are passed in as fixed values, which makes the header the same on every run.
TEST_P(HeaderTest, LinesInTableOrder) {
    const HeaderRow& row = GetParam();
    app.compose.recipient = {"/T/TEST"};
    app.compose.subject = "Hallo";
    // Runs after the defaults above, so a row can replace the subject or append to the recipients.
    row.setup(app);
    EXPECT_EQ(composedHeader(app, row.binary, "7000001@PUNKT.BOX.de", "19980305140709S+1"),
              row.expected);
}

// The version macro is joined in as a literal, so a new version number needs no change to the
// rows. In a composed header this is the last line.
const std::string kTail = "MAILER:\tLorivane V" LORIVANE_VERSION_TEXT "\r\n";

// Fields left empty give no line at all, while ROT and LEN appear in each row, LEN even with the
// value 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, HeaderTest,
    ::testing::Values(
        HeaderRow{"EmptyRealName", [](App&) {}, false,
                  "EMP:\t/T/TEST\r\nABS:\tANNA@BOX.de\r\nBET:\tHallo\r\nROT:\r\n"
                  "EDA:\t19980305140709S+1\r\nMID:\t7000001@PUNKT.BOX.de\r\nLEN:\t0\r\n" +
                      kTail},
        HeaderRow{"EverySetField",
                  [](App& a) {
                      // Text is expected in the DOS code page: ü is 0x81 and ß is 0xE1. The 'e'
                      // after ß is written \x65 in the expected string because a plain e would be
                      // read as another digit of the hex escape.
                      Settings& s = a.settings.settings;
                      s.realName = "Anna Bürger";
                      s.telephone = "0123";
                      s.postalAddress = "Weg 1";
                      s.organisation = "Verein";
                      // With this flag the key information text is written as the PGP-Key-Avail
                      // line.
                      s.pgpFlags = PGP_KEY_REQUESTABLE;
                      s.keyAvailInfo = "auf Anfrage";
                      ComposeState& c = a.compose;
                      // Appends to the recipient set by the test body, and each recipient gets an
                      // EMP line of its own.
                      c.recipient.push_back("bert@box.de");
                      c.subject = "Grüße";
                      c.referenceMid = "1@x";
                      // KOM gives the comment alone, LEN the comment and the body together: 3 + 10
                      // = 13.
                      c.commentLength = 3;
                      c.bodyLength = 10;
                      c.originalRecipient = "/ALT";
                      c.originalSender = "x@y";
                      c.discussionIn = "/T/DISK";
                      c.receiptFlag = true;
                  },
                  false,
                  "EMP:\t/T/TEST\r\nEMP:\tbert@box.de\r\nABS:\tANNA@BOX.de (Anna B\x81rger)\r\n"
                  "TELEFON:\t0123\r\nPOST:\tWeg 1\r\nORG:\tVerein\r\n"
                  "PGP-Key-Avail:\tauf Anfrage\r\nBET:\tGr\x81\xe1\x65\r\nROT:\r\n"
                  "EDA:\t19980305140709S+1\r\nBEZ:\t1@x\r\nMID:\t7000001@PUNKT.BOX.de\r\n"
                  "KOM:\t3\r\nOEM:\t/ALT\r\nOABS:\tx@y\r\nLEN:\t13\r\n"
                  "DISKUSSION-IN:\t/T/DISK\r\nEB:\r\n" +
                      kTail},
        HeaderRow{"BinaryWithComment",
                  [](App& a) {
                      // The subject is the comment text here, so the file name needs its own FILE
                      // line. In the next row the subject already is the file name and there is no
                      // comment, and FILE is left out.
                      a.compose.subject = "Das Bild";
                      a.compose.commentFieldText = "Das Bild";
                      a.compose.fileHeaderName = "bild.png";
                      a.compose.bodyLength = 4;
                  },
                  true,
                  "EMP:\t/T/TEST\r\nABS:\tANNA@BOX.de\r\nBET:\tDas Bild\r\nROT:\r\n"
                  "EDA:\t19980305140709S+1\r\nMID:\t7000001@PUNKT.BOX.de\r\nTYP:\tBIN\r\n"
                  "FILE:\tbild.png\r\nLEN:\t4\r\n" +
                      kTail},
        HeaderRow{"BinaryWithoutComment",
                  [](App& a) {
                      a.compose.subject = "bild.png";
                      a.compose.fileHeaderName = "bild.png";
                  },
                  true,
                  "EMP:\t/T/TEST\r\nABS:\tANNA@BOX.de\r\nBET:\tbild.png\r\nROT:\r\n"
                  "EDA:\t19980305140709S+1\r\nMID:\t7000001@PUNKT.BOX.de\r\nTYP:\tBIN\r\n"
                  "LEN:\t0\r\n" +
                      kTail},
        HeaderRow{
            "ControlBytesBlanked",
            [](App& a) {
                // Each control byte becomes one space. Left as they are, the carriage return and
                // the tab would turn the rest of the subject into a further EMP line, that is, a
                // recipient nobody entered.
                a.compose.subject = "Re: x\rEMP:\t/ALLE";
                // The trailing line feed becomes a space as well and is not trimmed, hence "1@x "
                // in the expected line.
                a.compose.referenceMid = "1@x\n";
            },
            false,
            "EMP:\t/T/TEST\r\nABS:\tANNA@BOX.de\r\nBET:\tRe: x EMP: /ALLE\r\nROT:\r\n"
            "EDA:\t19980305140709S+1\r\nBEZ:\t1@x \r\nMID:\t7000001@PUNKT.BOX.de\r\nLEN:\t0\r\n" +
                kTail},
        HeaderRow{"SignedWithSignature",
                  [](App& a) {
                      // SIGNED and PGP-SIG need the signature text as well as the flag; the next
                      // row sets just the flag and gets no more than the STAT line.
                      a.compose.signFlag = true;
                      a.compose.pgpSignature = "iQBVAwUB";
                  },
                  false,
                  "EMP:\t/T/TEST\r\nABS:\tANNA@BOX.de\r\nBET:\tHallo\r\nROT:\r\n"
                  "EDA:\t19980305140709S+1\r\nMID:\t7000001@PUNKT.BOX.de\r\nLEN:\t0\r\n"
                  "STAT:\tNOCIPHER\r\nSIGNED:\tPGP\r\nPGP-SIG:\tiQBVAwUB\r\n" +
                      kTail},
        HeaderRow{"SignedButNoSignature", [](App& a) { a.compose.signFlag = true; }, false,
                  "EMP:\t/T/TEST\r\nABS:\tANNA@BOX.de\r\nBET:\tHallo\r\nROT:\r\n"
                  "EDA:\t19980305140709S+1\r\nMID:\t7000001@PUNKT.BOX.de\r\nLEN:\t0\r\n"
                  "STAT:\tNOCIPHER\r\n" +
                      kTail},
        HeaderRow{"EncryptedAndSigned",
                  [](App& a) {
                      // Encryption takes precedence: CRYPT is written, and the signature text that
                      // is still set must not reach the header.
                      a.compose.encryptFlag = true;
                      a.compose.signFlag = true;
                      a.compose.pgpSignature = "stale";
                  },
                  false,
                  "EMP:\t/T/TEST\r\nABS:\tANNA@BOX.de\r\nBET:\tHallo\r\nROT:\r\n"
                  "EDA:\t19980305140709S+1\r\nMID:\t7000001@PUNKT.BOX.de\r\nLEN:\t0\r\n"
                  "STAT:\tNOCIPHER\r\nCRYPT:\tPGP\r\n" +
                      kTail}),
    [](const auto& info) { return std::string(info.param.name); });

// An id is the counter followed by a random part of five digits, so 12 and 7 give "1200007". The
// two functions that take the number leave the counter alone, which is why the next id still
// starts with 12.
TEST_F(ComposeTest, MessageIdsPadTheRandomPartAndCount) {
    app.settings.settings.midCounter = 12;
    EXPECT_EQ(composedMessageId(app, 7), "1200007@PUNKT.BOX.de");
    EXPECT_EQ(generatedMessageId(app, 99999), "1299999@PUNKT.de");
    // Two separate statements fix the order: the first call uses 12 and moves the counter to 13,
    // the second uses 13 and leaves 14.
    const std::string a = nextComposedMessageId(app);
    const std::string b = nextComposedMessageId(app);
    EXPECT_EQ(a.substr(0, 2), "12");
    EXPECT_EQ(b.substr(0, 2), "13");
    // Two counter digits and five random digits put the '@' at index 7.
    EXPECT_EQ(a.find('@'), 7u);
    EXPECT_EQ(app.settings.settings.midCounter, 14);
}

// Going to the DOS code page also turns a bare line feed into CR LF and completes the last line.
// The way back restores the characters but keeps these line ends, so the file differs from the one
// first written.
TEST_F(ComposeTest, CodePageConversionRoundTrip) {
    writeFile(file("a.txt"), "Grüße\nzwei");
    ASSERT_TRUE(convertFileToOem(dir.path(), file("a.txt")));
    EXPECT_EQ(readFile(file("a.txt")), "Gr\x81\xe1\x65\r\nzwei\r\n");
    ASSERT_TRUE(convertFileToAnsi(dir.path(), file("a.txt")));
    EXPECT_EQ(readFile(file("a.txt")), "Grüße\r\nzwei\r\n");
    // A file from an earlier installation is CP1252.
    writeFile(file("b.txt"), "Gr\xfc\xdf\x65\r\n");
    // The bytes 0xFC 0xDF are not valid UTF-8, which is what lets the converter tell this file
    // from a UTF-8 one.
    ASSERT_TRUE(convertFileToOem(dir.path(), file("b.txt")));
    EXPECT_EQ(readFile(file("b.txt")), "Gr\x81\xe1\x65\r\n");
    EXPECT_FALSE(fileExistsLong(file("temp.tmp")));
    // A missing file counts as success and is not created, so callers need not check for it first.
    EXPECT_TRUE(convertFileToOem(dir.path(), file("missing.txt")));
    EXPECT_FALSE(fileExistsLong(file("missing.txt")));
}

// kom is the comment length expected in the stored record; 0 means the comment was dropped.
struct CommentRow {
    const char* name;
    std::string comment;
    std::uint32_t kom;
};

class CommentTest : public ComposeTest, public ::testing::WithParamInterface<CommentRow> {};

// The text is 6 bytes long, so the body length must be the comment length plus 6, and the last 6
// bytes must be the text whether or not a comment stands before them.
TEST_P(CommentTest, ShortCommentsAreDropped) {
    app.compose.recipient = {"/T/TEST"};
    app.compose.subject = "K";
    writeFile(file("komm.txt"), GetParam().comment);
    writeFile(file("text.txt"), "Text\r\n");
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].commentLength, GetParam().kom);
    EXPECT_EQ(out[0].bodyLength, GetParam().kom + 6);
    const std::string body = bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]);
    EXPECT_EQ(body.substr(body.size() - 6), "Text\r\n");
    // A comment too short to send also loses its file, while one that was sent stays on disk.
    EXPECT_EQ(fileExistsLong(file("komm.txt")), GetParam().kom > 0);
    EXPECT_FALSE(fileExistsLong(file("out.txt")));
}

// The comment must be longer than a bare line end: two bytes are dropped, three are kept. "x" has
// one byte but becomes "x" plus CR LF before it is measured, so it stays with length 3.
INSTANTIATE_TEST_SUITE_P(Rows, CommentTest,
                         ::testing::Values(CommentRow{"OneByte", "\n", 0},
                                           CommentRow{"TwoBytes", "\r\n", 0},
                                           CommentRow{"ThreeBytes", "a\r\n", 3},
                                           // the line end is completed before measuring
                                           CommentRow{"NoLineEnd", "x", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// One message is filed three times: once in each of the two boards and once in the outgoing board,
// where a single record lists both recipients.
TEST_F(ComposeTest, ComposedMessageFilesIntoBoardAndOutgoing) {
    app.compose.recipient = {"/T/TEST", "/T/ZWEI"};
    app.compose.subject = "Grüße";
    app.compose.receiptFlag = true;
    writeFile(file("text.txt"), "Zeile ä\n");
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    const auto board = boardRecords("/T/TEST");
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].subject, "Gr\x81\xe1\x65");
    // The copy in the board counts as read, since the user wrote it. The outgoing record has the
    // receipt request as its one flag.
    EXPECT_NE(board[0].flags & FLAG_READ, 0);
    EXPECT_EQ(boardRecords("/T/ZWEI").size(), 1u);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].recipients, (std::vector<std::string>{"/T/TEST", "/T/ZWEI"}));
    EXPECT_EQ(out[0].flags, FLAG_RECEIPT_REQUESTED);
    EXPECT_EQ(bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]), "Zeile \x84\r\n");
    // Writing does not reset the compose state, so a caller that composes another message has to
    // clear such flags itself.
    EXPECT_TRUE(app.compose.receiptFlag);
    // One step of the counter for all three copies, so they come from a single message id.
    EXPECT_EQ(app.settings.settings.midCounter, 1);
}

// A missing text.txt is no error: the message is written with a body of length 0.
TEST_F(ComposeTest, MissingTextGivesEmptyBody) {
    app.compose.recipient = {"/T/TEST"};
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bodyLength, 0u);
}

TEST_F(ComposeTest, HugeAndNonUtf8TextsAreWrittenWhole) {
    // One 3 MB line without a line end, and a line from an earlier installation (CP1252).
    const std::string big(3 << 20, 'x');
    writeFile(file("text.txt"), "Gr\xfc\xdf\x65\r\n" + big);
    app.compose.recipient = {"/T/TEST"};
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    // The first line takes 7 bytes in the DOS code page, five characters and CR LF. The last 2 are
    // the line end added to the long line.
    EXPECT_EQ(out[0].bodyLength, 7u + big.size() + 2u);
    EXPECT_EQ(bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]),
              "Gr\x81\xe1\x65\r\n" + big + "\r\n");
}

// An empty file gets no line end added, unlike a text whose last line is unfinished, and the
// message is still filed in its board.
TEST_F(ComposeTest, EmptyTextFileGivesNoBody) {
    writeFile(file("text.txt"), "");
    app.compose.recipient = {"/T/TEST"};
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    EXPECT_EQ(outgoingRecords().at(0).bodyLength, 0u);
    EXPECT_EQ(boardRecords("/T/TEST").size(), 1u);
}

// With noRefiling the copy for the board is left out, but the message is queued for sending as
// usual.
TEST_F(ComposeTest, NoRefilingFilesOnlyIntoOutgoing) {
    app.compose.recipient = {"/T/TEST"};
    app.compose.noRefiling = true;
    writeFile(file("text.txt"), "neu\r\n");
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    EXPECT_TRUE(boardRecords("/T/TEST").empty());
    EXPECT_EQ(outgoingRecords().size(), 1u);
}

// A message that cannot be encrypted or signed must not go out in plain form. Each pass sets
// exactly one of the flags, and the result value tells which of the two steps failed.
TEST_F(ComposeTest, EncryptionOrSigningWithoutPgpSendsNothing) {
    app.compose.recipient = {"bert@box.de"};
    for (const bool encrypt : {true, false}) {
        app.compose.encryptFlag = encrypt;
        app.compose.signFlag = !encrypt;
        writeFile(file("text.txt"), "geheim ä\r\n");
        EXPECT_EQ(writeComposedMessage(app, false),
                  encrypt ? WriteResult::EncryptionFailed : WriteResult::SigningFailed);
        EXPECT_TRUE(outgoingRecords().empty());
        // The text is unchanged after the failure, in UTF-8 with its umlaut, so the user can go on
        // editing it.
        EXPECT_EQ(readFile(file("text.txt")), "geheim ä\r\n");
        EXPECT_FALSE(fileExistsLong(file("out.txt")));
        // Both flags are off after a failure, which is why each pass of the loop sets them again.
        EXPECT_FALSE(app.compose.encryptFlag || app.compose.signFlag);
    }
    // The protocol names the failed step and the reason, here that no PGP directory is set.
    EXPECT_NE(readFile(file(PROTOCOL_FILE))
                  .find("PGP: Signieren fehlgeschlagen: kein PGP-Verzeichnis eingestellt"),
              std::string::npos);
}

TEST_F(ComposeTest, FailingPgpLeavesNoStaleArmour) {
    // A text.asc left over from an earlier run must never become the body.
    app.settings.settings.pgpDirectory = "/nonexistent/";
    // The old file looks like a complete encrypted message, so its mere presence after the failed
    // run must not be taken as success. With a directory set, the failure comes later than in the
    // test before.
    writeFile(file("text.asc"), "-----BEGIN PGP MESSAGE-----\r\nVersion: 2.6\r\n\r\nAAAA\r\n");
    app.compose.recipient = {"bert@box.de"};
    app.compose.encryptFlag = true;
    writeFile(file("text.txt"), "geheim\r\n");
    EXPECT_EQ(writeComposedMessage(app, false), WriteResult::EncryptionFailed);
    EXPECT_TRUE(outgoingRecords().empty());
    EXPECT_EQ(readFile(file("text.txt")), "geheim\r\n");
}

TEST_F(ComposeTest, BinaryMessageCarriesTheFile) {
    // The length is given because the data starts with a zero byte, at which a plain string
    // literal would end. 0xFF and CR LF are there to show that a binary body is not converted.
    const std::string data("\x00\x01\xff\r\n", 5);
    writeFile(file("bild.dat"), data);
    app.compose.recipient = {"bert@box.de"};
    app.compose.subject = "bild.dat";
    app.compose.fileHeaderName = "bild.dat";
    // The full path tells where to read the data; the header name above is the bare file name and
    // is what ends up in the record's subject.
    app.compose.chosenFile = file("bild.dat");
    ASSERT_EQ(writeComposedMessage(app, true), WriteResult::Written);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flags, FLAG_BINARY);
    EXPECT_EQ(out[0].subject, "bild.dat");
    EXPECT_EQ(bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]), data);
}

// Follows a message from the compose fields through the outgoing record into the buffer file and
// parses it from there, so that writer and header reader are checked against each other.
TEST_F(ComposeTest, RoundTripThroughJanusBuffer) {
    app.settings.settings.realName = "Anna Berg";
    app.compose.recipient = {"/T/TEST", "bert@box.de"};
    app.compose.subject = "Runde";
    app.compose.referenceMid = "5@x.de";
    app.compose.discussionIn = "/T/DISK";
    writeFile(file("komm.txt"), "Kommentar\r\n");
    writeFile(file("text.txt"), "Körper\r\n");
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    const OutgoingBuild b = buildOutgoingBuffers(app);
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.files, std::vector<std::string>{app.box.outgoingBuffer});
    // written holds message numbers counted from 1, not indexes.
    EXPECT_EQ(b.written, std::set<int>{1});
    const std::string buffer = readFile(app.box.outgoingBuffer);
    HeaderFields f;
    std::size_t pos = 0;
    // readHeader leaves pos behind the empty line, so the rest of the buffer from there is the
    // body.
    ASSERT_EQ(readHeader(buffer, pos, f), HeaderEnd::EmptyLine);
    const IndexRecord stored = outgoingRecords().at(0);
    EXPECT_EQ(f.recipients, stored.recipients);
    EXPECT_EQ(f.sender, "ANNA@BOX.de (Anna Berg)");
    EXPECT_EQ(f.subject, "Runde");
    EXPECT_EQ(f.messageId, stored.messageId);
    EXPECT_EQ(f.reference, "5@x.de");
    EXPECT_EQ(f.discussionIn, "/T/DISK");
    EXPECT_EQ(f.commentLength, 11u);
    // "Kommentar" and its line end are 11 bytes, "Körper" and its line end 8 in the DOS code page.
    // The body length covers both, and the comment comes first.
    EXPECT_EQ(f.bodyLength, 11u + 8u);
    EXPECT_EQ(f.date, stored.date);
    EXPECT_EQ(buffer.substr(pos), "Kommentar\r\nK\x94rper\r\n");
    // The buffer header is built anew from the stored record and has a tab after ROT, which the
    // composed header does not.
    EXPECT_NE(buffer.find("ROT:\t\r\n"), std::string::npos);
}

TEST_F(ComposeTest, BufferSortedIntoAFreshStoreKeepsTheFields) {
    app.settings.settings.realName = "Anna Berg";
    app.settings.settings.telephone = "0123";
    app.settings.settings.organisation = "Verein";
    app.compose.recipient = {"/T/NEU"};
    app.compose.subject = "Runde";
    app.compose.referenceMid = "5@x.de";
    app.compose.discussionIn = "/T/DISK";
    app.compose.receiptFlag = true;
    writeFile(file("text.txt"), "Körper\r\n");
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    writeFile(file("bild.dat"), std::string("\x00\xff", 2));
    app.compose.recipient = {"/T/NEU"};
    // The first message left the receipt request set, so it must be cleared here or the second
    // record would carry it too.
    app.compose.receiptFlag = false;
    app.compose.subject = "Bild";
    app.compose.commentFieldText = "Bild";
    app.compose.fileHeaderName = "bild.dat";
    app.compose.chosenFile = file("bild.dat");
    ASSERT_EQ(writeComposedMessage(app, true), WriteResult::Written);
    ASSERT_TRUE(buildOutgoingBuffers(app).ok);
    const std::vector<IndexRecord> sent = outgoingRecords();

    // The receiving side has its own directory and board table, with none but the special boards
    // at first. The lookup of /T/NEU further down therefore succeeds only if sorting has created
    // that board.
    TempDir other;
    BoardTable boards;
    makeSpecialBoards(boards);
    SortContext ctx(ui, clock, boards);
    ctx.dataPath = other.path();
    ctx.messageDir = other.path() + "msgs0/";
    ctx.boardListPath = other.path() + "lorb0.dat";
    ctx.settings.boxName = "ANDERE";
    ctx.settings.userName = "BERT";
    const SortResult r = sortBuffer(ctx, app.box.outgoingBuffer);
    ASSERT_EQ(r.status, SortStatus::Sorted);
    ASSERT_EQ(r.messages, 2);
    const auto index = boardIndexByName(boards, "/T/NEU");
    ASSERT_TRUE(index);
    MessageList list;
    loadMessageList(ui, list, ctx.messageDir, boards.boards[static_cast<std::size_t>(*index)]);
    ASSERT_EQ(recordCount(list), 2);
    // Message numbers start at 1 while the sent records start at 0, hence n - 1. Sorting must keep
    // the order of the buffer.
    for (int n = 1; n <= 2; ++n) {
        IndexRecord got;
        ASSERT_TRUE(decodeIndexRecord(recordBytes(list, n), got));
        const IndexRecord& want = sent[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(got.recipients, want.recipients);
        EXPECT_EQ(got.sender, want.sender);
        EXPECT_EQ(got.messageId, want.messageId);
        EXPECT_EQ(got.reference, want.reference);
        EXPECT_EQ(got.subject, want.subject);
        EXPECT_EQ(got.date, want.date);
        EXPECT_EQ(got.description, want.description);
        EXPECT_EQ(got.discussion, want.discussion);
        EXPECT_EQ(got.extra, want.extra);
        EXPECT_EQ(got.bodyLength, want.bodyLength);
        // The read flag may differ on the receiving side, and the receipt request is not kept
        // among the received flags. The remaining flags must be equal: 0 for the text, FLAG_BINARY
        // for the file.
        EXPECT_EQ(got.flags & ~FLAG_READ, want.flags & ~FLAG_RECEIPT_REQUESTED);
        std::string a, b;
        readMessageBody(list, n, a);
        b = bodyOf(std::string(OUTGOING_BOARD_NAME), want);
        EXPECT_EQ(a, b);
    }
    EXPECT_EQ(sent[0].flags, FLAG_RECEIPT_REQUESTED);
    EXPECT_EQ(sent[1].flags, FLAG_BINARY);
    // For a binary message the record's subject is the file name, and the comment text typed as
    // subject moves to the description.
    EXPECT_EQ(sent[1].subject, "bild.dat");
    EXPECT_EQ(sent[1].description, "Bild");
}

// choice 0 sends everything, 1 sends just board messages and 2 just personal mail.
struct Janus2Row {
    const char* name;
    std::vector<std::string> recipients;
    int choice;
    const char* expectedFile;  // "prv", "brt" or "" = skipped
};

class Janus2Test : public ComposeTest, public ::testing::WithParamInterface<Janus2Row> {};

TEST_P(Janus2Test, RoutesByRecipients) {
    // This login format splits the output into one file for mail and one for boards, so the single
    // outgoing buffer must not appear.
    app.settings.point.loginFormat = 1;
    app.compose.recipient = GetParam().recipients;
    writeFile(file("text.txt"), "x\r\n");
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    // Set after the message is written, because it is the building of the buffers that selects by
    // it.
    app.compose.exchangeChoice = GetParam().choice;
    const OutgoingBuild b = buildOutgoingBuffers(app);
    ASSERT_TRUE(b.ok);
    const std::string expected = GetParam().expectedFile;
    EXPECT_EQ(fileExistsLong(file("lora0.prv")), expected == "prv");
    EXPECT_EQ(fileExistsLong(file("lora0.brt")), expected == "brt");
    EXPECT_FALSE(fileExistsLong(app.box.outgoingBuffer));
    // A message left out by the choice is not listed as written, though the build still succeeds.
    EXPECT_EQ(b.written.size(), expected.empty() ? 0u : 1u);
}

// One person among the recipients is enough to put the message into the prv file; brt takes
// messages addressed to boards alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, Janus2Test,
    ::testing::Values(Janus2Row{"BoardAndPersonToPrv", {"/T/TEST", "bert@box.de"}, 0, "prv"},
                      Janus2Row{"TwoBoardsToBrt", {"/T/TEST", "/T/ZWEI"}, 0, "brt"},
                      Janus2Row{"BoardsSkippedWithMailOnly", {"/T/TEST", "/T/ZWEI"}, 2, ""},
                      Janus2Row{"MailSkippedWithBoardsOnly", {"bert@box.de"}, 1, ""},
                      Janus2Row{"MailWithMailOnly", {"bert@box.de"}, 2, "prv"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComposeTest, GeneratedMessageHeaders) {
    // The mode matters while the message is stored. It is off again before the buffer is built,
    // and the STAT lines still come out, so they are taken from the flags in the record.
    app.compose.keyAnswerMode = true;
    ASSERT_TRUE(storeGeneratedMessage(app, "maps@box.de", "", "HILFE *", "\r\n", true));
    app.compose.keyAnswerMode = false;
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flags, FLAG_STAT_CTL | FLAG_STAT_AUTO);
    EXPECT_EQ(out[0].bodyLength, 2u);
    const OutgoingBuild b = buildOutgoingBuffers(app);
    ASSERT_TRUE(b.ok);
    const std::string buffer = readFile(app.box.outgoingBuffer);
    const std::string expectedStart =
        "EMP:\tmaps@box.de\r\nABS:\tANNA@BOX.de\r\nBET:\tHILFE *\r\nMID:\t";
    // Only the start is compared, because the id that follows MID has a random part.
    EXPECT_EQ(buffer.substr(0, expectedStart.size()), expectedStart);
    // The three line ends after AUTO are the end of that line, the empty line that closes the
    // header, and the body, which is itself just one line end. LEN is 2 for that reason.
    EXPECT_NE(
        buffer.find("\r\nMAILER:\tLorivane V" LORIVANE_VERSION_TEXT "\r\nLEN:\t2\r\nROT:\t\r\n"
                    "STAT:\tCTL\r\nSTAT:\tAUTO\r\n\r\n\r\n"),
        std::string::npos)
        << buffer;
    EXPECT_EQ(out[0].messageId.find("@PUNKT.de"), 6u);  // "0" and five digits
}

TEST_F(ComposeTest, UnsubscribeListGoesToTheListService) {
    app.settings.point.mapsUserName = "MAPS";
    app.settings.point.mapsDelSubject = "DEL";
    writeFile(file("result.lst"), "/T/TEST\r\n");
    BoardDeletionResult r;
    r.unsubscribeReady = true;
    r.unsubscribeListPath = file("result.lst");
    ASSERT_TRUE(sendUnsubscribeList(app, r));
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].recipients, std::vector<std::string>{"MAPS@BOX.de"});
    EXPECT_EQ(out[0].subject, "DEL");
    EXPECT_EQ(out[0].flags, 0);
    EXPECT_EQ(bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]), "/T/TEST\r\n");
    // The list is removed once its message is stored, so the same list is not sent twice.
    EXPECT_FALSE(fileExistsLong(file("result.lst")));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, "Brettabbestellungen wurden verschickt");
    // Without the ready mark the call returns false, even though the result still names a list
    // path.
    r.unsubscribeReady = false;
    EXPECT_FALSE(sendUnsubscribeList(app, r));
}

TEST_F(ComposeTest, GeneratedMessageWhileTheOutgoingListIsShown) {
    // The shown list of the outgoing board must not write back over the new record.
    ASSERT_TRUE(storeGeneratedMessage(app, "a@b.de", "", "eins", "1\r\n", false));
    loadMessageList(ui, app.messageList, app.box.messageDir, app.boards.boards[BOARD_OUTGOING]);
    // Changes the record through the list that is loaded, so storing the next message has to keep
    // this flag as well as the new record.
    setRecordFlags(app.messageList, 1, FLAG_READ);
    ASSERT_TRUE(storeGeneratedMessage(app, "a@b.de", "", "zwei", "2\r\n", false));
    // The shown list already has both records without being loaded again by the caller.
    EXPECT_EQ(recordCount(app.messageList), 2);
    // Released before the store is read, so that what the loaded list still writes back is covered
    // by the checks.
    releaseMessageList(app.messageList);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].flags, FLAG_READ);
    EXPECT_EQ(out[1].subject, "zwei");
}

TEST_F(ComposeTest, BufferWriteErrorMarksNothing) {
    // With this format the first message belongs in the prv file and the second in the brt file,
    // so one file can fail while the other could be written.
    app.settings.point.loginFormat = 1;
    app.compose.recipient = {"bert@box.de"};
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    app.compose.recipient = {"/T/TEST"};
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    // The board buffer cannot be written: a directory stands in its place.
    std::string blocker = file("lora0.brt");
    ensureDirectory(ui, blocker);
    writeFile(blocker + "x", "x");
    const OutgoingBuild b = buildOutgoingBuffers(app);
    EXPECT_FALSE(b.ok);
    EXPECT_TRUE(b.written.empty());
    // The mail file has no obstacle of its own, yet it must not remain: the build gives all its
    // files or none, and both messages stay queued.
    EXPECT_FALSE(fileExistsLong(file("lora0.prv")));
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.boxes().back().text, "Fehler beim Erstellen des Ausgangsfiles!");
    EXPECT_EQ(outgoingRecords().size(), 2u);
}

struct StreamRow {
    const char* name;
    std::vector<std::size_t> bodySizes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StreamRow. It makes a row show up by its name instead of a dump of its contents.
void PrintTo(const StreamRow& row, std::ostream* os) {
    *os << row.name;
}

class BufferStream : public ComposeTest, public ::testing::WithParamInterface<StreamRow> {};

// The buffer is streamed in large blocks: small bodies join the gathered headers, large
// ones are copied from the body file whole. Either way it holds exactly each message's
// header, the empty line and its body, in the board's order, across the block limits.
TEST_P(BufferStream, HoldsEveryMessageWholeAndInOrder) {
    app.compose.recipient = {"/T/TEST"};
    for (std::size_t i = 0; i < GetParam().bodySizes.size(); ++i) {
        std::string text;
        while (text.size() < GetParam().bodySizes[i]) {
            // Each line holds the message number and its offset in the text, so a block that is
            // lost, repeated or put in the wrong place changes the comparison.
            text += "Zeile " + std::to_string(i) + " " + std::to_string(text.size()) + "\r\n";
        }
        // The cut may fall inside a line, whose end the writer then completes. Stored bodies can
        // thus be longer than the size asked for, and the expected buffer is put together from the
        // stored ones.
        text.resize(GetParam().bodySizes[i]);
        writeFile(file("text.txt"), text);
        app.compose.subject = "Nr " + std::to_string(i);
        ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    }
    const std::vector<IndexRecord> queued = outgoingRecords();
    ASSERT_EQ(queued.size(), GetParam().bodySizes.size());

    const OutgoingBuild b = buildOutgoingBuffers(app);

    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.written.size(), queued.size());
    std::string expected;
    for (const IndexRecord& r : queued) {
        expected += outgoingHeader(app, r) + "\r\n" + bodyOf(std::string(OUTGOING_BOARD_NAME), r);
    }
    const std::string buffer = readFile(app.box.outgoingBuffer);
    EXPECT_EQ(buffer.size(), expected.size());
    // Compared as a plain truth value because a failing EXPECT_EQ would print both buffers, which
    // can be several blocks long; the size check before it gives the first hint.
    EXPECT_TRUE(buffer == expected);
}

// The first row has enough 3000-byte bodies to pass the block size by more than 147000 bytes. The
// second mixes small bodies with one of three blocks and 7 bytes, which is no whole number of
// blocks, and with an empty one.
INSTANTIATE_TEST_SUITE_P(
    Rows, BufferStream,
    ::testing::Values(StreamRow{"ManySmallAcrossTheBlockLimit",
                                std::vector<std::size_t>(BUFFER_WRITE_BLOCK / 3000 + 50, 3000)},
                      StreamRow{"LargeBodiesBetweenSmallOnes",
                                {10, BUFFER_WRITE_BLOCK / 4, 3 * BUFFER_WRITE_BLOCK + 7, 0, 500}},
                      StreamRow{"EmptyBodies", {0, 0}}),
    [](const ::testing::TestParamInfo<StreamRow>& info) { return std::string(info.param.name); });

// A write that fails in the middle of a large body (the disk full, here the file size
// limit) leaves no buffer and marks nothing.
TEST_F(ComposeTest, BufferThatCannotBeWrittenWholeMarksNothing) {
    app.compose.recipient = {"/T/TEST"};
    // Three blocks of text against a limit of one block, so the write fails with part of the body
    // already in the file. The message must be stored before the limit applies, since its own file
    // is that large too.
    writeFile(file("text.txt"), std::string(3 * BUFFER_WRITE_BLOCK, 'x'));
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    // Only the soft limit is lowered; with the hard limit untouched, the old value can be set
    // again without special rights.
    limit.rlim_cur = BUFFER_WRITE_BLOCK;
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write return an error,
    // which the code under test can handle.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    const OutgoingBuild b = buildOutgoingBuffers(app);

    // Limit and handler are restored before the checks, so that neither the rest of this test nor
    // later ones run under them.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(b.ok);
    EXPECT_TRUE(b.written.empty());
    EXPECT_FALSE(fileExistsLong(app.box.outgoingBuffer));
    EXPECT_EQ(outgoingRecords().size(), 1u);
}

// A buffer left from an earlier run is removed even if there is nothing to send, so old messages
// cannot go out again. The build still counts as a success, with no files listed.
TEST_F(ComposeTest, EmptyOutgoingBoardWritesNoFile) {
    writeFile(app.box.outgoingBuffer, "old");
    const OutgoingBuild b = buildOutgoingBuffers(app);
    EXPECT_TRUE(b.ok);
    EXPECT_TRUE(b.files.empty());
    EXPECT_FALSE(fileExistsLong(app.box.outgoingBuffer));
}

}  // namespace
}  // namespace lv::test
