// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"
#include "store/store_bytes.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

using namespace std::string_literals;

// Two index records written out byte by byte from the layout: 40 bytes of numbers and
// offsets, then the texts.
const std::string kRecord1 =
    "\x00\x00\x00\x00"s  // bodyOffset 0
    "\x05\x00\x00\x00"s  // bodyLength 5
    "\x47\xDB\x82\x4C"s  // arrival 01.02.1999 13:45:07
    "\x08\x40"s          // flags FLAG_HELD | FLAG_SIGNED
    "\x0C\x00\x00\x00"s  // commentLength 12
    "\x00\x00"
    "\x12\x00"
    "\x19\x00"
    "\x20\x00"
    "\x21\x00"
    "\x26\x00"s
    "\x38\x00"
    "\x39\x00"
    "\x3A\x00"
    "\x3B\x00"
    "\x40\x00"s                                           // text offsets
    "/Z-NETZ/ALT/TEST\x01\x00"s                           // 0 recipients (at 0)
    "a@b.de\x00"s                                         // 1 sender (at 18)
    "1@b.de\x00"s                                         // 2 message id (at 25)
    "\x00"s                                               // 3 reference (at 32)
    "Test\x00"s                                           // 4 subject (at 33)
    "19990201134507W+1\x00"s                              // 5 date (at 38)
    "\x00"s                                               // 6 description (at 56)
    "\x00"s                                               // 7 reply address (at 57)
    "\x00"s                                               // 8 discussion board (at 58)
    "b.de\x00"s                                           // 9 route (at 59)
    "\x01Strasse 1\x02\x03Org\x04\x05\x06\x07\x08\x00"s;  // 10 extra block (at 64)

// The second record's body starts at 5, right behind the 5 bytes of the first. Text offsets count
// from the end of the 40 fixed bytes: the recipients take 7 bytes, so the empty sender sits at 7
// and the message id at 8. The s suffix on one piece covers the whole run of adjacent literals and
// keeps the zero bytes, where a plain literal would be cut at the first one.
const std::string kRecord2 =
    "\x05\x00\x00\x00"s  // bodyOffset 5
    "\x03\x00\x00\x00"s  // bodyLength 3
    "\x00\x00\x42\x80"s  // arrival 01.01.2012 00:00:00
    "\x01\x80"s          // flags FLAG_READ | FLAG_BINARY
    "\x00\x00\x00\x00"s  // commentLength 0
    "\x00\x00"
    "\x07\x00"
    "\x08\x00"
    "\x0B\x00"
    "\x12\x00"
    "\x18\x00"s
    "\x19\x00"
    "\x1A\x00"
    "\x1B\x00"
    "\x1C\x00"
    "\x1D\x00"s
    "/A\x01/B\x01\x00"s      // 0 two recipients
    "\x00"s                  // 1 sender empty
    "m2\x00"s                // 2 message id
    "1@b.de\x00"s            // 3 reference
    "f.zip\x00"s             // 4 subject: the file name
    "\x00\x00\x00\x00\x00"s  // 5..9 empty
    "\x01\x02\x03\x04\x05sig\x06id\x07key\x08\x00"s;

// The same record as kRecord1, given as fields. Encoding and decoding are both checked against
// this pair, so a change to one side needs the same change to the other. Fields not set here stay
// at their defaults and match the empty texts in the bytes.
IndexRecord record1() {
    IndexRecord r;
    r.bodyOffset = 0;
    r.bodyLength = 5;
    r.arrival = parseTimestamp("01.02.1999 13:45:07");
    r.flags = FLAG_HELD | FLAG_SIGNED;
    r.commentLength = 12;
    r.recipients = {"/Z-NETZ/ALT/TEST"};
    r.sender = "a@b.de";
    r.messageId = "1@b.de";
    r.subject = "Test";
    r.date = "19990201134507W+1";
    r.route = "b.de";
    // The EXTRA_ numbers start at 1 and the array at 0, hence the - 1 wherever the array is used
    // directly; extraField() takes the number as it is.
    r.extra[EXTRA_POSTAL_ADDRESS - 1] = "Strasse 1";
    r.extra[EXTRA_ORGANISATION - 1] = "Org";
    return r;
}

// Covers what record1() leaves out: two recipients, a reference, an empty sender and the later
// fields of the extra block.
IndexRecord record2() {
    IndexRecord r;
    r.bodyOffset = 5;
    r.bodyLength = 3;
    r.arrival = parseTimestamp("01.01.2012 00:00:00");
    r.flags = FLAG_READ | FLAG_BINARY;
    r.recipients = {"/A", "/B"};
    r.messageId = "m2";
    r.reference = "1@b.de";
    r.subject = "f.zip";
    r.extra[EXTRA_SIGNATURE - 1] = "sig";
    r.extra[EXTRA_PGP_ID - 1] = "id";
    r.extra[EXTRA_PGP_KEY - 1] = "key";
    return r;
}

// Compares field by field, so a failure names the field that differs. A field added to IndexRecord
// has to be added here too, or the tests that rely on this helper would not notice its loss.
void expectSameRecord(const IndexRecord& a, const IndexRecord& b) {
    EXPECT_EQ(a.bodyOffset, b.bodyOffset);
    EXPECT_EQ(a.bodyLength, b.bodyLength);
    EXPECT_EQ(a.arrival, b.arrival);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.commentLength, b.commentLength);
    EXPECT_EQ(a.recipients, b.recipients);
    EXPECT_EQ(a.sender, b.sender);
    EXPECT_EQ(a.messageId, b.messageId);
    EXPECT_EQ(a.reference, b.reference);
    EXPECT_EQ(a.subject, b.subject);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.replyTo, b.replyTo);
    EXPECT_EQ(a.discussion, b.discussion);
    EXPECT_EQ(a.route, b.route);
    EXPECT_EQ(a.extra, b.extra);
}

TEST(IndexRecordBytes, EncodingGivesTheHandWrittenBytes) {
    // Guards the table itself: 40 fixed bytes, 64 bytes of texts up to the extra block and 21
    // bytes of extra block make 125. A literal cut at a zero byte would fail here first.
    ASSERT_EQ(kRecord1.size(), 125u);
    EXPECT_EQ(encodeIndexRecord(record1()), kRecord1);
    EXPECT_EQ(encodeIndexRecord(record2()), kRecord2);
}

TEST(IndexRecordBytes, DecodingTheHandWrittenBytes) {
    IndexRecord decoded;
    ASSERT_TRUE(decodeIndexRecord(kRecord1, decoded));
    expectSameRecord(decoded, record1());
    // Decodes into the record already filled from kRecord1, so leftovers such as its sender, route
    // or postal address would show as differences.
    ASSERT_TRUE(decodeIndexRecord(kRecord2, decoded));
    expectSameRecord(decoded, record2());
}

TEST(IndexRecordBytes, StoreFilesFromTheByteTableLoadWithTheirBodies) {
    test::TempDir dir;
    // The files carry the board id as their name, so the board below needs id 6 for the load to
    // find them.
    test::writeFile(dir.path() + "6.inx", test::indexEntry(kRecord1) + test::indexEntry(kRecord2));
    test::writeFile(dir.path() + "6.dat",
                    "Hallo"
                    "abc");
    Board board;
    board.name = "/Z-NETZ/ALT/TEST";
    board.boardId = 6;
    ScriptedUi ui;
    MessageList list;
    ASSERT_EQ(loadMessageList(ui, list, dir.path(), board), MessageListLoad::Loaded);
    ASSERT_EQ(recordCount(list), 2);
    // The raw slot text keeps the \x01 that ends each recipient; recordRecipients() below returns
    // them split and without it.
    EXPECT_EQ(recordField(list, 1, SLOT_RECIPIENTS), "/Z-NETZ/ALT/TEST\x01");
    EXPECT_EQ(recordField(list, 1, SLOT_DATE), "19990201134507W+1");
    EXPECT_EQ(recordField(list, 1, SLOT_ROUTE), "b.de");
    EXPECT_EQ(extraField(list, 1, EXTRA_POSTAL_ADDRESS), "Strasse 1");
    EXPECT_EQ(extraField(list, 1, EXTRA_TELEPHONE), "");
    EXPECT_EQ(extraField(list, 1, EXTRA_ORGANISATION), "Org");
    EXPECT_EQ(recordFlags(list, 1), FLAG_HELD | FLAG_SIGNED);
    EXPECT_EQ(recordCommentLength(list, 1), 12u);
    EXPECT_EQ(recordRecipients(list, 2), (std::vector<std::string>{"/A", "/B"}));
    EXPECT_EQ(recordField(list, 2, SLOT_REFERENCE), "1@b.de");
    EXPECT_EQ(extraField(list, 2, EXTRA_PGP_KEY), "key");
    EXPECT_EQ(recordArrival(list, 2), parseTimestamp("01.01.2012 00:00:00"));
    EXPECT_EQ(recordBodyOffset(list, 2), 5u);
    EXPECT_EQ(recordField(list, 1, SLOT_MESSAGE_ID), "1@b.de");
    EXPECT_EQ(recordField(list, 2, SLOT_MESSAGE_ID), "m2");
    EXPECT_EQ(recordField(list, 1, SLOT_REFERENCE), "");
    std::string body;
    ASSERT_TRUE(readMessageBody(list, 1, body));
    EXPECT_EQ(body, "Hallo");
    ASSERT_TRUE(readMessageBody(list, 2, body));
    EXPECT_EQ(body, "abc");
    EXPECT_TRUE(ui.boxes().empty());
}

// The values hold no structure bytes and stay below the size limit, because the encoder would
// otherwise change them and the comparison would fail for a good reason.
TEST(IndexRecordBytes, RoundTrips) {
    IndexRecord full = record1();
    for (int k = 0; k < EXTRA_FIELD_COUNT; ++k) {
        full.extra[k] = "extra " + std::to_string(k + 1);
    }
    full.description = "Beschreibung";
    full.replyTo = "r@b.de";
    full.discussion = "/DISK";
    full.recipients = {"x@y.de", "/A/B", "z@y.de"};
    IndexRecord highBytes;
    // Bytes from 0x80 up are negative where char is signed, so a careless widening would damage
    // them. The largest 32-bit offset and a length of four different bytes test the number fields
    // in the same way.
    highBytes.subject = "\xE4\xF6\xFC \x7F\xFF";
    highBytes.bodyOffset = 0xFFFFFFFF;
    highBytes.commentLength = 0x12345678;
    const struct {
        const char* name;
        IndexRecord record;
    } rows[] = {{"Empty", IndexRecord{}}, {"EveryField", full}, {"HighBytesAndLimits", highBytes}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = encodeIndexRecord(row.record);
        IndexRecord decoded;
        ASSERT_TRUE(decodeIndexRecord(bytes, decoded));
        expectSameRecord(decoded, row.record);
        // Encoding the decoded record again must give the same bytes, which also covers details
        // that a comparison of fields cannot see.
        EXPECT_EQ(encodeIndexRecord(decoded), bytes);
    }
}

TEST(IndexRecordBytes, StructureBytesInTextsBecomeBlanks) {
    IndexRecord r;
    // Unchanged, this \x01 would end the recipient early and decoding would find two, "/A" and
    // "/B". One blank replaces each such byte, so the length stays the same.
    r.recipients = {"/A\x01/B"};
    r.subject = "a\0b"s;
    r.extra[EXTRA_MAILER - 1] = "M\x03\x08X";
    IndexRecord decoded;
    ASSERT_TRUE(decodeIndexRecord(encodeIndexRecord(r), decoded));
    EXPECT_EQ(decoded.recipients, (std::vector<std::string>{"/A /B"}));
    EXPECT_EQ(decoded.subject, "a b");
    EXPECT_EQ(decoded.extra[EXTRA_MAILER - 1], "M  X");
    // The \x03 and \x08 inside the mailer text separate fields in the extra block; this neighbour
    // stays empty because they were blanked before writing.
    EXPECT_EQ(decoded.extra[EXTRA_SIGNATURE - 1], "");
}

TEST(IndexRecordBytes, DecodeRejectsBrokenRecords) {
    IndexRecord out;
    out.sender = "untouched";
    // One byte short of the 40 fixed bytes, so the offset table is incomplete.
    EXPECT_FALSE(decodeIndexRecord(kRecord1.substr(0, 39), out));
    std::string badOffset = kRecord1;
    // Each offset takes two bytes, low byte first, so this changes the extra block's offset from
    // 64 to 127 while the high byte stays 0.
    badOffset[RECORD_TEXT_OFFSETS + 2 * SLOT_EXTRA] = '\x7F';  // 40 + 127 > 125
    EXPECT_FALSE(decodeIndexRecord(badOffset, out));
    // Both failed calls must leave the output record as it was, so a caller never gets a
    // half-filled one.
    EXPECT_EQ(out.sender, "untouched");
    // Reading a slot never leaves the record.
    EXPECT_EQ(recordSlotText(badOffset, SLOT_EXTRA), "");
    // With the offset table cut off, even a slot near the front gives an empty text instead of a
    // read past the end.
    EXPECT_EQ(recordSlotText(kRecord1.substr(0, 39), SLOT_SENDER), "");
}

// Adds up the texts that the records of the limit test fill; the lengths of their other fields are
// zero and would not change the sum.
std::size_t textTotal(const IndexRecord& r) {
    std::size_t n = r.sender.size() + r.messageId.size() + r.subject.size() + r.route.size();
    for (const auto& x : r.recipients) {
        n += x.size();
    }
    return n;
}

// Each row is too big in a different way: one long text, a long list, or two long texts together.
// The encoder has to shorten the texts and still give a record that decodes.
TEST(IndexRecordBound, WriterShortensToTheLoadersLimit) {
    IndexRecord longRoute;
    longRoute.recipients = {"/A"};
    longRoute.messageId = "mid@host";
    longRoute.route = std::string(20000, 'r');
    IndexRecord manyRecipients;
    manyRecipients.messageId = "mid@host";
    for (int i = 0; i < 2000; ++i) {
        manyRecipients.recipients.push_back("user" + std::to_string(i) + "@host.de");
    }
    manyRecipients.route = std::string(3000, 'r');
    IndexRecord longSubject;
    longSubject.recipients = {"/A"};
    longSubject.messageId = "mid@host";
    longSubject.subject = std::string(12000, 's');
    longSubject.sender = std::string(9000, 'a');
    const struct {
        const char* name;
        IndexRecord record;
        bool recipientsKept;
        bool messageIdKept;
    } rows[] = {{"LongRoute", longRoute, true, true},
                {"ManyRecipients", manyRecipients, false, true},
                {"LongSubjectAndSender", longSubject, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = encodeIndexRecord(row.record);
        EXPECT_LE(bytes.size(), MAX_INDEX_RECORD);
        EXPECT_GE(bytes.size(), MAX_INDEX_RECORD - 32);  // shortened no more than needed
        IndexRecord decoded;
        ASSERT_TRUE(decodeIndexRecord(bytes, decoded));
        // Compares two truth values, so the row fails both when a list that should stay is
        // shortened and when one that should shrink comes back whole.
        EXPECT_EQ(decoded.recipients == row.record.recipients, row.recipientsKept);
        EXPECT_EQ(decoded.messageId, row.record.messageId);
        // Strictly less, which shows that the row was really over the limit and something was
        // taken away.
        EXPECT_LT(textTotal(decoded), textTotal(row.record));
        // Whole recipients are dropped from the end, never cut.
        for (std::size_t i = 0; i < decoded.recipients.size(); ++i) {
            EXPECT_EQ(decoded.recipients[i], row.record.recipients[i]);
        }
    }
    // Of route and recipients list the longer one is shortened.
    IndexRecord decoded;
    // The 2000 recipients come to over 30000 bytes against a route of 3000, so the list gives way
    // and the route stays whole. In the next case a route of 20000 faces a single short recipient,
    // and it is the other way round.
    ASSERT_TRUE(decodeIndexRecord(encodeIndexRecord(manyRecipients), decoded));
    EXPECT_EQ(decoded.route, manyRecipients.route);
    ASSERT_TRUE(decodeIndexRecord(encodeIndexRecord(longRoute), decoded));
    EXPECT_EQ(decoded.recipients, longRoute.recipients);
    EXPECT_LT(decoded.route.size(), longRoute.route.size());
}

TEST(IndexRecordBound, RecordAtTheLimitIsUnchanged) {
    IndexRecord r;
    // 40 fixed bytes, 1 for no recipients, 9 terminators, 9 for the extra block.
    r.route = std::string(MAX_INDEX_RECORD - 59, 'r');
    const std::string bytes = encodeIndexRecord(r);
    EXPECT_EQ(bytes.size(), MAX_INDEX_RECORD);
    IndexRecord decoded;
    ASSERT_TRUE(decodeIndexRecord(bytes, decoded));
    EXPECT_EQ(decoded.route, r.route);
}

}  // namespace
}  // namespace lv
