// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/header.h"

#include <gtest/gtest.h>

#include <string>

namespace lv {
namespace {

// Feeds small hand-written ZConnect headers to the reader and checks the fields, the position it
// stops at and how it reports the end. This helper reads one header from offset 0, hands back the
// end position on request and drops the returned HeaderEnd. Tests that need that result, or read
// two messages in a row, call readHeader themselves with their own position. Tables cover the LEN
// line, the flags and the derived description; single tests cover line ends, repeated keys,
// recipients and long lines.
HeaderFields read(const std::string& bytes, std::size_t* endPos = nullptr) {
    HeaderFields fields;
    std::size_t pos = 0;
    readHeader(bytes, pos, fields);
    if (endPos != nullptr)
        *endPos = pos;
    return fields;
}

// The present column tells a LEN line without digits (0, true) from a header that has no LEN line
// (0, false).
struct LengthRow {
    const char* name;
    std::string line;
    std::uint32_t expected;
    bool present;
};

class LengthLine : public testing::TestWithParam<LengthRow> {};

TEST_P(LengthLine, YieldsTheNumber) {
    const LengthRow& row = GetParam();
    const HeaderFields fields = read(row.line + "\r\n\r\n");
    EXPECT_EQ(fields.bodyLength, row.expected);
    EXPECT_EQ(fields.lenPresent, row.present);
}

// A sign is passed over, so -17 gives 17, and reading stops at the first character after the
// digits. A number too big for 32 bits gives the largest value, 4294967295, and does not wrap
// round. With a blank before the colon the key is no longer LEN, and the line does not count.
INSTANTIATE_TEST_SUITE_P(
    Rows, LengthLine,
    testing::Values(
        LengthRow{"Tab", "LEN:\t42", 42, true}, LengthRow{"SeveralBlanks", "LEN:    42", 42, true},
        LengthRow{"NoBlank", "LEN:42", 42, true}, LengthRow{"LowerCaseKey", "len: 42", 42, true},
        LengthRow{"MixedCaseKey", "LeN: 42", 42, true},
        LengthRow{"MinusSign", "LEN: -17", 17, true}, LengthRow{"NoDigits", "LEN: abc", 0, true},
        LengthRow{"TrailingText", "LEN: 12 Bytes", 12, true},
        LengthRow{"Saturates", "LEN: 99999999999999", 0xFFFFFFFFu, true},
        LengthRow{"BlankBeforeColon", "LEN : 42", 0, false},
        LengthRow{"NoColon", "LEN 42", 0, false}, LengthRow{"Missing", "BET: x", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadHeader, LineWithoutColonIsSkippedAndTheNextIsRead) {
    const HeaderFields fields = read("ABS: a@b\r\nno colon here\r\nBET: Betreff\r\n\r\n");
    EXPECT_EQ(fields.sender, "a@b");
    EXPECT_EQ(fields.subject, "Betreff");
}

// Only a line with no characters at all ends the header. If the three blanks ended it, BET would
// be taken for the start of the body.
TEST(ReadHeader, BlankOnlyLineDoesNotEndTheHeader) {
    std::size_t pos = 0;
    const std::string bytes = "ABS: a@b\r\n   \r\nBET: Betreff\r\n\r\nBODY";
    const HeaderFields fields = read(bytes, &pos);
    EXPECT_EQ(fields.subject, "Betreff");
    EXPECT_EQ(bytes.substr(pos), "BODY");
}

TEST(ReadHeader, BareLfReadsLikeCrLf) {
    const std::string crlfBytes =
        "EMP: /A\r\nMID: m1\r\nLEN: 3\r\nEDA: 19990201134507W+1\r\n\r\nabc";
    const std::string lfBytes = "EMP: /A\nMID: m1\nLEN: 3\nEDA: 19990201134507W+1\n\nabc";
    std::size_t crlfPos = 0, lfPos = 0;
    const HeaderFields crlf = read(crlfBytes, &crlfPos);
    const HeaderFields lf = read(lfBytes, &lfPos);
    EXPECT_EQ(crlf.recipients, lf.recipients);
    EXPECT_EQ(crlf.messageId, "m1");
    EXPECT_EQ(lf.messageId, "m1");
    EXPECT_EQ(crlf.date, lf.date);
    EXPECT_EQ(crlf.bodyLength, lf.bodyLength);
    EXPECT_EQ(crlfBytes.substr(crlfPos), "abc");
    EXPECT_EQ(lfBytes.substr(lfPos), "abc");
}

// The line ends in CR CR LF. One CR belongs to the line end, the other stays in the value.
TEST(ReadHeader, OnlyOneCrBeforeLfIsDropped) {
    EXPECT_EQ(read("BET: x\r\r\n\r\n").subject, "x\r");
}

TEST(ReadHeader, PositionIsTheFirstBodyByte) {
    // The body itself begins with an empty line. The reader must stop after the first empty line
    // and leave the second, whose two bytes count towards the LEN of 4.
    const std::string bytes = "EMP: /A\r\nLEN: 4\r\n\r\n\r\nxy\nEMP: /B";
    std::size_t pos = 0;
    read(bytes, &pos);
    EXPECT_EQ(bytes.substr(pos, 4), "\r\nxy");
}

TEST(ReadHeader, EndOfDataInsideTheHeaderIsReported) {
    HeaderFields fields;
    std::size_t pos = 0;
    // The last line has no line end and no empty line follows, yet its value is still stored and
    // the position ends up at the size of the data.
    const std::string bytes = "EMP: /A\r\nBET: ohne Ende";
    EXPECT_EQ(readHeader(bytes, pos, fields), HeaderEnd::EndOfData);
    EXPECT_EQ(pos, bytes.size());
    EXPECT_EQ(fields.subject, "ohne Ende");
    pos = 0;
    EXPECT_EQ(readHeader("EMP: /A\r\n\r\n", pos, fields), HeaderEnd::EmptyLine);
}

// This holds for keys with a single value; EMP lines add up instead, as the Recipients tests show.
TEST(ReadHeader, SecondOccurrenceOfAKeyWins) {
    EXPECT_EQ(read("BET: eins\r\nBET: zwei\r\n\r\n").subject, "zwei");
}

// Tab, blank, 0x01 and 0x1F before the text are all skipped, while the blank after y is kept: only
// the front of a value is trimmed.
TEST(ReadHeader, ValueSkipsEveryLeadingControlCharacter) {
    EXPECT_EQ(read("BET:\t \x01\x1f x y \r\n\r\n").subject, "x y ");
}

// PGP-KEY-AVAIL and EB have no value here; the line being there is enough to set the flag. KOM
// drops its sign as LEN does, so -5 gives 5. The sender keeps the real name in brackets, which a
// recipient loses.
TEST(ReadHeader, EveryFieldComesFromItsKey) {
    const HeaderFields f = read(
        "ABS: a@b.de (Anna B)\r\nWAB: w@b\r\nOEM: o@b\r\nCHARSET: ISO1\r\n"
        "PGP-KEY-AVAIL:\r\nPGP-SIG: sig\r\nPGP-PUBLIC-KEY: key\r\nPGP-ID: id\r\n"
        "CRYPT: PGP\r\nPOST: Weg 1\r\nORG: Verein\r\nTELEFON: 0123\r\nMAILER: M 1\r\n"
        "DISKUSSION-IN: /D\r\nANTWORT-AN: r@b\r\nBET: Betreff\r\nPGP: REQUEST\r\n"
        "BEZ: ref@x\r\nEB:\r\nEMP: /A\r\nEDA: 19990201134507W+1\r\nLEN: 9\r\n"
        "MID: m@x\r\nROT: box\r\nKOM: -5\r\nZUSAMMENFASSUNG: z\r\nSTICHWORT: s\r\n\r\n");
    EXPECT_EQ(f.sender, "a@b.de (Anna B)");
    EXPECT_EQ(f.forwarder, "w@b");
    EXPECT_EQ(f.originalRecipient, "o@b");
    EXPECT_TRUE(f.charsetIso1);
    EXPECT_TRUE(f.keyAvailable);
    EXPECT_EQ(f.pgpSignature, "sig");
    EXPECT_EQ(f.pgpPublicKey, "key");
    EXPECT_EQ(f.pgpId, "id");
    EXPECT_TRUE(f.encrypted);
    EXPECT_EQ(f.postalAddress, "Weg 1");
    EXPECT_EQ(f.organisation, "Verein");
    EXPECT_EQ(f.telephone, "0123");
    EXPECT_EQ(f.mailer, "M 1");
    EXPECT_EQ(f.discussionIn, "/D");
    EXPECT_EQ(f.replyTo, "r@b");
    EXPECT_EQ(f.subject, "Betreff");
    EXPECT_EQ(f.pgpCommand, "REQUEST");
    EXPECT_EQ(f.reference, "ref@x");
    EXPECT_TRUE(f.receiptRequested);
    EXPECT_EQ(f.date, "19990201134507W+1");
    EXPECT_EQ(f.bodyLength, 9u);
    EXPECT_EQ(f.messageId, "m@x");
    EXPECT_EQ(f.route, "box");
    EXPECT_EQ(f.commentLength, 5u);
    EXPECT_FALSE(f.binary);
    EXPECT_EQ(f.summary, "z");
    EXPECT_EQ(f.keywords, "s");
    // There is a summary, but without a TYP line the message is not binary and no description is
    // derived.
    EXPECT_EQ(f.description, "");
}

struct FlagRow {
    const char* name;
    std::string line;
    bool iso1, encrypted, binary;
};

class FlagLine : public testing::TestWithParam<FlagRow> {};

TEST_P(FlagLine, SetsTheFlag) {
    const FlagRow& row = GetParam();
    const HeaderFields f = read(row.line + "\r\n\r\n");
    EXPECT_EQ(f.charsetIso1, row.iso1);
    EXPECT_EQ(f.encrypted, row.encrypted);
    EXPECT_EQ(f.binary, row.binary);
}

// ISO1 and PGP must match exactly, including case, so iso1, ISO1X and pgp set nothing. For TYP the
// line alone decides: BIN, MIME and even an empty value all mark the message as binary.
INSTANTIATE_TEST_SUITE_P(
    Rows, FlagLine,
    testing::Values(FlagRow{"CharsetIso1", "CHARSET: ISO1", true, false, false},
                    FlagRow{"CharsetLowerCase", "CHARSET: iso1", false, false, false},
                    FlagRow{"CharsetOther", "CHARSET: ISO1X", false, false, false},
                    FlagRow{"CryptPgp", "CRYPT: PGP", false, true, false},
                    FlagRow{"CryptOther", "CRYPT: pgp", false, false, false},
                    FlagRow{"TypBin", "TYP: BIN", false, false, true},
                    FlagRow{"TypOther", "TYP: MIME", false, false, true},
                    FlagRow{"TypEmpty", "TYP:", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Recipients, AddressIsCutBeforeTheRealName) {
    const HeaderFields f = read("EMP: anna@box.de (Anna Beispiel)\r\nEMP: /BRETT\r\n\r\n");
    ASSERT_EQ(f.recipients.size(), 2u);
    EXPECT_EQ(f.recipients[0], "anna@box.de");
    EXPECT_EQ(f.recipients[1], "/BRETT");
    // The list closes each address with 0x01 and itself with a NUL: 11 + 1 + 6 + 1 + 1 = 20 bytes.
    // The length is given because a string built from the bare literal would stop before the NUL.
    EXPECT_EQ(f.recipientList, std::string("anna@box.de\x01/BRETT\x01\0", 20));
}

TEST(Recipients, NoneGivesTheClosedEmptyList) {
    const HeaderFields f = read("BET: x\r\n\r\n");
    EXPECT_TRUE(f.recipients.empty());
    // Even without recipients the closing NUL is there, so the list is one byte long and not
    // empty.
    EXPECT_EQ(f.recipientList, std::string(1, '\0'));
}

// The first lines win: /B500 to /B600 are dropped and the rest of the header is still read without
// an error.
TEST(Recipients, SixHundredLinesKeepTheFirst499) {
    std::string bytes;
    for (int i = 1; i <= 600; ++i) bytes += "EMP: /B" + std::to_string(i) + "\r\n";
    bytes += "\r\n";
    const HeaderFields f = read(bytes);
    ASSERT_EQ(f.recipients.size(), 499u);
    EXPECT_EQ(f.recipients.front(), "/B1");
    EXPECT_EQ(f.recipients.back(), "/B499");
}

struct DescriptionRow {
    const char* name;
    std::string lines;
    std::string subject, description;
};

class Description : public testing::TestWithParam<DescriptionRow> {};

TEST_P(Description, IsDerived) {
    // Each row already ends its last line, so one more CR LF makes the empty line that ends the
    // header.
    const HeaderFields f = read(GetParam().lines + "\r\n");
    EXPECT_EQ(f.subject, GetParam().subject);
    EXPECT_EQ(f.description, GetParam().description);
}

// In a binary message a FILE name that differs from BET becomes the subject, and BET moves to the
// description. The comparison ignores case: bild.gif and BILD.GIF count as equal, so the subject
// stays and the description falls back to the summary, then to the keywords. A message without TYP
// keeps its BET and gets no description, even with FILE and a summary present.
INSTANTIATE_TEST_SUITE_P(
    Rows, Description,
    testing::Values(
        DescriptionRow{"BinaryFileDiffers", "TYP: BIN\r\nFILE: bild.gif\r\nBET: Ein Bild\r\n",
                       "bild.gif", "Ein Bild"},
        DescriptionRow{"BinaryFileSameInOtherCase",
                       "TYP: BIN\r\nFILE: bild.gif\r\nBET: BILD.GIF\r\nZUSAMMENFASSUNG: z\r\n",
                       "BILD.GIF", "z"},
        DescriptionRow{"BinaryKeywordsLast", "TYP: BIN\r\nBET: b\r\nSTICHWORT: s\r\n", "b", "s"},
        DescriptionRow{"BinarySummaryBeforeKeywords",
                       "TYP: BIN\r\nBET: b\r\nZUSAMMENFASSUNG: z\r\nSTICHWORT: s\r\n", "b", "z"},
        DescriptionRow{"TextMessageKeepsEmpty",
                       "FILE: bild.gif\r\nBET: b\r\nZUSAMMENFASSUNG: z\r\n", "b", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Both calls fill the same HeaderFields. The second header holds nothing but EMP, so a date, flag
// or recipient left from the first would show, and /A must be replaced, not joined by /B. LEN is
// 0, so the position after the first header is already the start of the second message.
TEST(ReadHeader, EveryMessageStartsCleared) {
    const std::string bytes =
        "EMP: /A\r\nEDA: 19990201134507W+1\r\nTYP: BIN\r\nLEN: 0\r\n\r\nEMP: /B\r\n\r\n";
    HeaderFields f;
    std::size_t pos = 0;
    readHeader(bytes, pos, f);
    EXPECT_EQ(f.date, "19990201134507W+1");
    readHeader(bytes, pos, f);
    EXPECT_EQ(f.date, "");
    EXPECT_FALSE(f.binary);
    EXPECT_FALSE(f.lenPresent);
    EXPECT_EQ(f.recipients, std::vector<std::string>{"/B"});
}

TEST(ReadHeader, LongLinesAreReadWhole) {
    // These are lengths of the whole line without its line end; at 259 the key value is 243
    // characters. The LEN line after it shows that no rest of a long line is taken for the next
    // one.
    for (std::size_t length : {259u, 260u, 261u, 520u, 7000u}) {
        const std::string key(length - 16, 'K');  // "PGP-PUBLIC-KEY: " is 16 characters
        const HeaderFields f = read("PGP-PUBLIC-KEY: " + key + "\r\nLEN: 1\r\n\r\n");
        EXPECT_EQ(f.pgpPublicKey, key) << length;
        EXPECT_EQ(f.bodyLength, 1u) << length;
    }
}

// After "a" the position is 3, past CR LF. The unfinished "b" still counts as a line and moves it
// to 4, the end, and only the call after that returns false.
TEST(ReadHeaderLine, EndsAtTheEndOfData) {
    const std::string bytes = "a\r\nb";
    std::size_t pos = 0;
    std::string_view line;
    ASSERT_TRUE(readHeaderLine(bytes, pos, line));
    EXPECT_EQ(line, "a");
    ASSERT_TRUE(readHeaderLine(bytes, pos, line));
    EXPECT_EQ(line, "b");
    EXPECT_EQ(pos, bytes.size());
    EXPECT_FALSE(readHeaderLine(bytes, pos, line));
}

}  // namespace
}  // namespace lv
