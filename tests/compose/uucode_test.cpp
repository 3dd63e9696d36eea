// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/commands_compose.h"
#include "app/menu.h"
#include "compose/uucode.h"
#include "compose_fixture.h"
#include "platform/file_mask.h"
#include "settings/line_reader.h"
#include "support/file_modes.h"
#include "system/services.h"

namespace lv::test {
namespace {

using Kind = DecodedAttachment::Kind;

// The factor 73 is odd, so 256 different bytes come out before the pattern repeats. A 990-byte
// sample therefore holds every byte value, zero and control bytes included, and is the same on
// each run.
std::string bytesOf(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i * 73 + 5);
    return s;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    std::string line;
    while (readLine(text, pos, line)) out.push_back(line);
    return out;
}

// A data line is one count character plus four characters for each started group of three bytes:
// 45 bytes give 1 + 60 = 61, a single byte gives 1 + 4 = 5.
struct UuRow {
    const char* name;
    std::size_t size;
    std::vector<std::size_t> lineLengths;  // data lines between begin and end
};

class UuTest : public ::testing::TestWithParam<UuRow> {};

TEST_P(UuTest, EncodesAndDecodesBack) {
    const std::string data = bytesOf(GetParam().size);
    const std::string text = uuencodeText("datei.bin", data);
    const std::vector<std::string> l = lines(text);
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "begin 666 datei.bin");
    EXPECT_EQ(l.back(), "end");  // no zero-count line before it
    std::vector<std::size_t> lengths;
    // Index 0 is the empty line and 1 the begin line; stopping one short leaves out the end line,
    // so just the data lines are measured.
    for (std::size_t i = 2; i + 1 < l.size(); ++i) {
        lengths.push_back(l[i].size());
        // A zero six-bit group has to come out as a space. The single byte 5 splits into 1, 16, 0,
        // 0, so its line ends in two spaces that count towards the length of 5.
        EXPECT_EQ(l[i].find('`'), std::string::npos);
    }
    EXPECT_EQ(lengths, GetParam().lineLengths);
    // The text in front makes the decoder search for the begin line. The name comes back in upper
    // case although it was encoded in lower case.
    const DecodedAttachment d = decodeAttachmentText("Text davor\r\n" + text);
    EXPECT_EQ(d.kind, Kind::Uu);
    EXPECT_EQ(d.name, "DATEI.BIN");
    EXPECT_EQ(d.data, data);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UuTest,
    ::testing::Values(UuRow{"Empty", 0, {}}, UuRow{"OneByte", 1, {5}}, UuRow{"FullLine", 45, {61}},
                      UuRow{"FullLineAndOne", 46, {61, 5}},
                      UuRow{"TwentyTwoLines", 990, std::vector<std::size_t>(22, 61)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UuDecode, FullLineStartsWithM) {
    const std::vector<std::string> l = lines(uuencodeText("x", bytesOf(45)));
    // The count character is 32 plus the number of bytes: 45 + 32 = 77, which is 'M'.
    EXPECT_EQ(l[2][0], 'M');
}

// '#' counts 3 bytes, and "86)C" holds the values 24, 22, 9, 35, which join to "abc". '%' claims 5
// bytes, but its four characters carry three. The leading zero count does not end the decoding.
TEST(UuDecode, BacktickCountAndShortLines) {
    // "`" counts 0; a line shorter than its count gives only what its characters carry.
    const DecodedAttachment d = decodeAttachmentText("begin 644 a.txt\n`\n#86)C\n%86)C\nend\n");
    EXPECT_EQ(d.kind, Kind::Uu);
    EXPECT_EQ(d.data, "abcabc");
}

TEST(UuDecode, DataLineThatReadsEndIsKept) {
    // A 37-byte last chunk starting with 0xBA 0x40 encodes as "END...".
    std::string data(37, 'x');
    // 37 + 32 = 69 is the count character 'E'. The first two six-bit groups of 0xBA 0x40 are 46
    // and 36, which become 'N' and 'D'.
    data[0] = '\xba';
    data[1] = '\x40';
    const std::string text = uuencodeText("a", data);
    ASSERT_NE(text.find("\r\nEND"), std::string::npos);
    EXPECT_EQ(decodeAttachmentText(text).data, data);
    // A line that is nothing but END does stop the decoder, in upper case too, so the data line
    // after it adds nothing.
    EXPECT_EQ(decodeAttachmentText("begin 644 a\n#86)C\nEND\n#86)C\n").data, "abc");
}

// The mode must be a number other than zero, which keeps ordinary prose starting with "begin" from
// being taken for an attachment.
TEST(UuDecode, ZeroModeIsNoBeginLine) {
    EXPECT_EQ(decodeAttachmentText("begin 0 a.txt\n#86)C\nend\n").kind, Kind::None);
    EXPECT_EQ(decodeAttachmentText("begin nichts\n").kind, Kind::None);
}

struct Base64Row {
    const char* name;
    std::string body;
    Kind kind;
    std::string fileName;
    std::string data;
};

class Base64Test : public ::testing::TestWithParam<Base64Row> {};

// Rows of kind None also expect an empty name and empty data, so a rejected part must leave
// nothing half filled.
TEST_P(Base64Test, Decodes) {
    const DecodedAttachment d = decodeAttachmentText(GetParam().body);
    EXPECT_EQ(d.kind, GetParam().kind);
    EXPECT_EQ(d.name, GetParam().fileName);
    EXPECT_EQ(d.data, GetParam().data);
}

// Ends after the encoding line, without the empty line that closes the part's header, so that each
// row can add its own Content-Disposition and decide whether that empty line follows.
const std::string kPart =
    "--grenze\r\nContent-Type: application/octet-stream\r\n"
    "Content-Transfer-Encoding: base64\r\n";

// "YWJj" is "abc" and "ZGVm" is "def"; each pad character takes one byte off the last group. Data
// stops at a pad or at the boundary line. The file name must stand on the Content-Disposition line
// itself, quoted or not. Of two attachments the one that comes first in the text is taken. In the
// last row 76 times 'A' make 19 groups, so 57 zero bytes, and the characters from column 77 on are
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Rows, Base64Test,
    ::testing::Values(
        Base64Row{"TwoPads",
                  kPart + "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\nYWJjZA==\r\n",
                  Kind::Base64, "A.BIN", "abcd"},
        Base64Row{"OnePad",
                  kPart + "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\nYWJjZGU=\r\n",
                  Kind::Base64, "A.BIN", "abcde"},
        Base64Row{
            "NoPadStopsAtBoundary",
            kPart +
                "Content-Disposition: attachment; filename=x\r\n\r\nYWJj\r\nZGVm\r\n--grenze--\r\n",
            Kind::Base64, "X", "abcdef"},
        Base64Row{"PadEndsTheData",
                  kPart + "Content-Disposition: attachment; filename=x\r\n\r\nYWI=\r\nYWJj\r\n",
                  Kind::Base64, "X", "ab"},
        Base64Row{"NameOnLaterLineIsNotFound",
                  kPart + "Content-Disposition: attachment;\r\n filename=\"a.bin\"\r\n\r\nYWJj\r\n",
                  Kind::None, "", ""},
        Base64Row{"NoEmptyLineBeforeTheEnd",
                  kPart + "Content-Disposition: attachment; filename=\"a.bin\"\r\nYWJj\r\n",
                  Kind::None, "", ""},
        Base64Row{"UuBeforeBase64Wins",
                  "begin 644 u.txt\r\n#86)C\r\nend\r\n" + kPart +
                      "Content-Disposition: attachment; filename=b\r\n\r\nZGVm\r\n",
                  Kind::Uu, "U.TXT", "abc"},
        Base64Row{"Base64BeforeUuWins",
                  kPart + "Content-Disposition: attachment; filename=b\r\n\r\nZGVm\r\n\r\n" +
                      "begin 644 u.txt\r\n#86)C\r\nend\r\n",
                  Kind::Base64, "B", "def"},
        Base64Row{"OnlyTheFirst76CharactersCount",
                  kPart + "Content-Disposition: attachment; filename=b\r\n\r\n" +
                      std::string(76, 'A') + "YWJj\r\n",
                  Kind::Base64, "B", std::string(57, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the part after the last slash or backslash is kept, then leading dots go, and a space, '*'
// or '?' becomes '_'. Where nothing remains, as with ".." or an empty name, the result is DATEI.
TEST(AttachmentName, IsABareSafeName) {
    EXPECT_EQ(safeAttachmentName("BILD.GIF"), "BILD.GIF");
    EXPECT_EQ(safeAttachmentName("../../LV.BAT"), "LV.BAT");
    EXPECT_EQ(safeAttachmentName("C:\\DOS\\GLORI.DAT"), "GLORI.DAT");
    EXPECT_EQ(safeAttachmentName(".."), "DATEI");
    EXPECT_EQ(safeAttachmentName(".PROFILE"), "PROFILE");
    EXPECT_EQ(safeAttachmentName("A B*?"), "A_B__");
    EXPECT_EQ(safeAttachmentName(""), "DATEI");
}

TEST_F(ComposeTest, UuencodeButtonAppendsToText) {
    writeFile(file("text.txt"), "Hallo\r\n");
    writeFile(file("anhang.bin"), "abc");
    // The answer has to be queued before the command runs, because the command asks for the file
    // while it works.
    ui.answerFile(file("anhang.bin"));
    uuencodeIntoText(app);
    // The empty line between text and begin line is the one uuencodeText puts first. The begin
    // line has the bare file name, without the directory and in its own case.
    EXPECT_EQ(readFile(file("text.txt")), "Hallo\r\n\r\nbegin 666 anhang.bin\r\n#86)C\r\nend\r\n");
}

}  // namespace
}  // namespace lv::test

namespace lv::test {
namespace {

class DecodeCommandTest : public ComposeTest {
  protected:
    // Stores the body on disk first and then loads the list, so that message 1 is there to be
    // read. A failed ASSERT leaves just this helper, not the calling test.
    void readBody(const std::string& body) {
        IndexRecord r;
        r.recipients = {"/T/TEST"};
        r.sender = "bert@box.de";
        r.messageId = "1@b";
        ASSERT_TRUE(appendMessage(app.box.messageDir, app.boards.boards[3], r, body));
        loadMessageList(ui, app.messageList, app.box.messageDir, app.boards.boards[3]);
        // The command works on the message these three values select; at another view level it
        // refuses, as the last test here shows. The board index must be that of the loaded list.
        app.viewLevel = ViewLevel::Message;
        app.currentBoard = 3;
        app.currentMessage = 1;
    }
};

// The name in the message points one directory up, at a file that exists. The decoded file must
// still land in DECODED_DIRECTORY, and the existing one must keep its content.
TEST_F(DecodeCommandTest, SilentGoesToItsOwnDirectoryUnderASafeName) {
    writeFile(file("lv.bat"), "echo original\r\n");
    readBody("begin 644 ../lv.bat\r\n#86)C\r\nend\r\n");
    const std::string path = decodeAttachment(app, true);
    EXPECT_EQ(path, dir.path() + DECODED_DIRECTORY + "LV.BAT");
    EXPECT_EQ(readFile(path), "abc");
    EXPECT_EQ(readFile(file("lv.bat")), "echo original\r\n");
    EXPECT_FALSE(fileExistsLong(file("text.asc")));
}

// An export path is set, yet the path answered in the dialog decides where the data goes and is
// what the call returns.
TEST_F(DecodeCommandTest, SaveDialogProposesTheExportPath) {
    app.settings.settings.binaryExportPath = "/export";
    readBody("begin 644 a.txt\r\n#86)C\r\nend\r\n");
    ui.answerFile(file("ziel.txt"));
    EXPECT_EQ(decodeAttachment(app, false), file("ziel.txt"));
    EXPECT_EQ(readFile(file("ziel.txt")), "abc");
}

// The file saved where the user chose is the user's: it follows the user's umask, not
// the private one of the data directory; a file that exists keeps its mode. The silent
// decode for a viewer stays in the data directory and private.
TEST_F(DecodeCommandTest, TheSavedFileFollowsTheUsersUmask) {
    // The user's mask must be in force before keepCreatedFilesPrivate sets the private one. 0666
    // without 022 gives the 0644 expected below.
    UmaskFor userMask(022);
    keepCreatedFilesPrivate();
    readBody("begin 644 a.txt\r\n#86)C\r\nend\r\n");
    ui.answerFile(file("neu.txt"));
    runComposeMenuCommand(app, MENU_DECODE);
    EXPECT_EQ(readFile(file("neu.txt")), "abc");
    EXPECT_EQ(modeOf(file("neu.txt")), 0644);

    writeFile(file("alt.txt"), "vorher");
    // 0640 is neither the 0644 of a new file nor the private 0600, so replacing the file instead
    // of rewriting it would show.
    chmod(file("alt.txt").c_str(), 0640);
    ui.answerFile(file("alt.txt"));
    runComposeMenuCommand(app, MENU_DECODE);
    EXPECT_EQ(readFile(file("alt.txt")), "abc");
    EXPECT_EQ(modeOf(file("alt.txt")), 0640);

    EXPECT_EQ(modeOf(decodeAttachment(app, true)), 0600);
}

// No file answer is queued, which counts as cancelling the dialog; the caller sees this as an
// empty path.
TEST_F(DecodeCommandTest, CancelledSaveWritesNothing) {
    readBody("begin 644 a.txt\r\n#86)C\r\nend\r\n");
    EXPECT_EQ(decodeAttachment(app, false), "");
}

// Both refusals return an empty path and show a box even in silent mode. The size is asserted
// first because the boxes are then read by index.
TEST_F(DecodeCommandTest, NothingEncodedAndWrongLevel) {
    readBody("nur Text\r\n");
    EXPECT_EQ(decodeAttachment(app, true), "");
    app.viewLevel = ViewLevel::MessageList;
    EXPECT_EQ(decodeAttachment(app, true), "");
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].text, "Nachricht ist weder mit UUENCODE noch BASE64 kodiert");
    EXPECT_EQ(ui.boxes()[1].text, "Sie müssen eine Nachricht lesen!");
}

}  // namespace
}  // namespace lv::test
