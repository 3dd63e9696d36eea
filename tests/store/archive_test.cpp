// SPDX-License-Identifier: GPL-3.0-or-later
// Copying a message into another board, archive boards, and the names and bytes of an
// extraction.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/scripted/scripted_ui.h"
#include "store/archive.h"
#include "store/extract.h"
#include "store/store_bytes.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Checks copying a message between boards, telling archive boards apart, and the names and bytes
// of an extraction. The copy tests file a message into the source board, load its list, copy by
// record number, then read the target back through a freshly loaded list and often as raw body
// bytes. The list has to be loaded after the message is filed, because the copy works from the
// loaded list.
constexpr PackedTimestamp ARRIVED = packTimestamp(2026, 3, 9, 10, 0, 0);
constexpr PackedTimestamp NOW = packTimestamp(2026, 12, 24, 18, 30, 0);

// Both boards live in one directory and differ by boardId, which names their files. A copy also
// updates the Board object passed in, so the tests look at target itself as well as at the disk.
class Copying : public ::testing::Test {
  protected:
    Copying() {
        source.name = "/QUELLE";
        source.boardId = 5;
        target.name = ">> ARCHIV";
        target.boardId = 6;
    }
    // Files `body` into the source board and loads its list.
    void fileSource(const std::string& id, const std::string& body, MessageFlags flags = 0,
                    std::uint32_t commentLength = 0) {
        IndexRecord r = test::messageRecord(id, ARRIVED, flags);
        r.commentLength = commentLength;
        // A failed ASSERT leaves only this helper, not the calling test, and the list is then not
        // reloaded.
        ASSERT_TRUE(appendMessage(dir.path(), source, r, body));
        loadMessageList(ui, list, dir.path(), source);
    }
    // EXPECT is used because ASSERT needs a function that returns void. Record numbers start at 1,
    // so record n lands at index n - 1 of the result.
    std::vector<IndexRecord> records(const Board& board) {
        MessageList l;
        EXPECT_EQ(loadMessageList(ui, l, dir.path(), board), MessageListLoad::Loaded);
        std::vector<IndexRecord> out;
        for (int n = 1; n <= recordCount(l); ++n) {
            IndexRecord r;
            EXPECT_TRUE(decodeIndexRecord(recordBytes(l, n), r));
            out.push_back(r);
        }
        return out;
    }
    test::TempDir dir;
    ScriptedUi ui;
    Board source;
    Board target;
    MessageList list;
};

TEST_F(Copying, CopyGetsArrivalNowKeepsFlagsAndAppendsTheBodyAtTheEnd) {
    ASSERT_TRUE(appendMessage(dir.path(), target, test::messageRecord("alt", ARRIVED), "schon da"));
    const MessageFlags flags = FLAG_READ | FLAG_HELD | FLAG_SIGNED;
    fileSource("m1", "Text der Nachricht\r\n", flags);

    ASSERT_TRUE(copyMessageToBoard(list, 1, target, NOW));
    const std::vector<IndexRecord> copied = records(target);
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[1].arrival, NOW);
    EXPECT_EQ(copied[1].flags, flags);
    EXPECT_EQ(copied[1].messageId, "m1");
    EXPECT_EQ(copied[1].bodyOffset, 8u);  // after "schon da"
    EXPECT_EQ(test::readFile(bodyFilePath(dir.path(), 6)), "schon daText der Nachricht\r\n");
    EXPECT_EQ(target.lastArrival, NOW);
    EXPECT_TRUE(target.countsStale);
    // The source is untouched.
    EXPECT_EQ(records(source).size(), 1u);
    EXPECT_EQ(records(source)[0].arrival, ARRIVED);
}

// The source body file holds "1234" and then "Hallo Welt", 14 bytes with message b at offset 4.
// Cut to 3 bytes, nothing of b is left; cut to 9, bytes 4 to 8 remain, which is "Hallo". The copy
// still succeeds, and its bodyLength counts the bytes found, not the 10 of the source record.
TEST_F(Copying, BodyThatIsNotThereLeavesTheRecordWithoutItsBytes) {
    struct Row {
        const char* name;
        std::function<void(const std::string& bodyFile)> damage;
        std::string copiedBody;
    } rows[] = {
        {"BodyFileMissing", [](const std::string& f) { std::filesystem::remove(f); }, ""},
        {"OffsetBeyondTheEnd", [](const std::string& f) { std::filesystem::resize_file(f, 3); },
         ""},
        {"BodyCutShort", [](const std::string& f) { std::filesystem::resize_file(f, 9); }, "Hallo"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Bodies are appended, so files left by the previous row would shift the offsets and add
        // records.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        ASSERT_TRUE(appendMessage(dir.path(), source, test::messageRecord("a", ARRIVED), "1234"));
        fileSource("b", "Hallo Welt");
        r.damage(bodyFilePath(dir.path(), 5));
        // A loaded list reads through the body file it opened, so load it after the damage.
        loadMessageList(ui, list, dir.path(), source);
        ASSERT_TRUE(copyMessageToBoard(list, 2, target, NOW));
        const std::vector<IndexRecord> copied = records(target);
        ASSERT_EQ(copied.size(), 1u);
        EXPECT_EQ(copied[0].messageId, "b");
        EXPECT_EQ(copied[0].bodyLength, r.copiedBody.size());
        EXPECT_EQ(test::readFile(bodyFilePath(dir.path(), 6)), r.copiedBody);
    }
}

TEST_F(Copying, BodyThatCannotBeWrittenPutsNothingIntoTheIndex) {
    fileSource("m1", "Text");
    // The target's body file cannot be opened: as if the disk refused the bytes.
    std::filesystem::create_directories(bodyFilePath(dir.path(), 6));
    EXPECT_FALSE(copyMessageToBoard(list, 1, target, NOW));
    EXPECT_TRUE(records(target).empty());
    EXPECT_EQ(records(source).size(), 1u);
    EXPECT_FALSE(copyMessageToBoard(list, 2, target, NOW));  // no record 2
}

TEST_F(Copying, NewIdBeginsWithTheCounterAndKeepsItsLength) {
    struct Row {
        const char* id;
        std::uint32_t counter;
        const char* expected;
    } rows[] = {
        {"123456789@point.de", 57, "573456789@point.de"},
        {"12", 12345, "12"},
        {"", 7, ""},
        {"9@x", 0, "0@x"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(renumberedMessageId(r.id, r.counter), r.expected) << r.id;
    }
    fileSource("123456789@point.de", "x");
    ASSERT_TRUE(
        copyMessageToBoard(list, 1, target, NOW, renumberedMessageId("123456789@point.de", 57)));
    EXPECT_EQ(records(target)[0].messageId, "573456789@point.de");
}

// New boards are appended behind the three special ones, so these names take indices 3 to 7. ">>
// PRIVAT" at 3 and ">>ALT" at 6 qualify; an address in angle brackets marks a list, and a single
// '>' is not enough.
TEST(ArchiveBoards, NamesWithArchiveMarkAndWithoutListAddressFromIndexThree) {
    BoardTable table;
    makeSpecialBoards(table);
    for (const char* name : {">> PRIVAT", "/Z-NETZ/A", ">> LISTE <L@X.DE>", ">>ALT", "> X"}) {
        createBoard(table, name, 0, NOW);
    }
    EXPECT_FALSE(isArchiveBoard(table, BOARD_ARCHIVE));  // the main archive is not in the list
    EXPECT_FALSE(isArchiveBoard(table, 99));
    EXPECT_EQ(archiveBoards(table), (std::vector<int>{3, 6}));
}

// The last dot splits the subject; the stem is cut to 40 characters and the extension to 3, and
// unsuitable characters, earlier dots among them, become '_'. In "../../etc/passwd" the last dot
// is the fifth character, so "../." gives "____" and "/et" gives "_et". An empty stem becomes
// "noname", an empty extension "txt".
TEST(ExtractNames, DerivedFromTheSubject) {
    struct Row {
        const char* name;
        std::string subject;
        std::string expected;
    } rows[] = {
        {"BinaryNameCutToThreeAfterTheDot", "Bild 1.jpeg", "Bild_1.jpe"},
        {"TextWithoutDot", "Re: Treffen", "Re__Treffen.txt"},
        {"Empty", "", "noname.txt"},
        {"OnlyADot", ".", "noname.txt"},
        {"HiddenName", ".profile", "noname.pro"},
        {"LastDotCounts", "a.b.tar.gz", "a_b_tar.gz"},
        {"StemCutTo40", std::string(50, 'x') + ".txt", std::string(40, 'x') + ".txt"},
        {"LongSubjectWithoutDot", std::string(10000, 'y'), std::string(40, 'y') + ".txt"},
        {"PathInTheSubject", "../../etc/passwd", "____._et"},
        {"ControlBytesAndSlashes", "a\x01/b\x1b\\c", "a__b__c.txt"},
        {"Umlaut",
         "Gr\x81\xe1"
         "e",
         "Gr__e.txt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string name = derivedExtractName(r.subject);
        EXPECT_EQ(name, r.expected);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name.front(), '.');
    }
}

TEST(ExtractNames, MadeUniqueKeepingTheDigitsOfEarlierAttempts) {
    test::TempDir dir;
    const std::vector<std::string> expected{"a.txt", "a0.txt", "a01.txt", "a012.txt"};
    // Each pass creates the file it was offered, so the next call finds one more name taken. A new
    // digit goes behind the earlier ones instead of replacing them.
    for (const std::string& name : expected) {
        EXPECT_EQ(uniqueFileName(dir.path(), "a.txt"), name);
        test::writeFile(dir.path() + name, "x");
    }
    EXPECT_EQ(uniqueFileName(dir.path(), "README"), "README");
    test::writeFile(dir.path() + "README", "x");
    EXPECT_EQ(uniqueFileName(dir.path(), "README"), "README0");
    // The stem gives way to the digits, so names stay bounded.
    const std::string longName = std::string(120, 'z') + ".txt";
    test::writeFile(dir.path() + longName, "x");
    EXPECT_EQ(uniqueFileName(dir.path(), longName), std::string(99, 'z') + "0.txt");
}

TEST_F(Copying, ExtractedBinaryBodyLeavesOutTheComment) {
    // The explicit length of 13 keeps the zero byte, where a plain literal would end after
    // "Kommentar". Nine bytes are the comment and four the data.
    fileSource("bin", std::string("Kommentar\0\1\2\3", 13), FLAG_BINARY, 9);
    EXPECT_EQ(extractedBody(list, 1, true), std::string("\0\1\2\3", 4));
    EXPECT_EQ(extractedBody(list, 1, false), std::string("Kommentar\0\1\2\3", 13));
    // A comment length beyond the body leaves nothing.
    fileSource("kaputt", "abc", FLAG_BINARY, 50);
    EXPECT_EQ(extractedBody(list, 2, true), "");
}

}  // namespace
}  // namespace lv
