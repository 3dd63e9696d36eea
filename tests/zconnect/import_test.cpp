// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "platform/process.h"
#include "sort_fixture.h"
#include "system/services.h"
#include "zconnect/command.h"

namespace lv::test {
namespace {

// Takes archives made by real packers through importBuffer and checks what ends up in the boards,
// which files stay behind and what the protocol says. A typical test puts an unpack command and an
// extension into ctx.settings, builds an archive in the temporary directory, imports it and reads
// the result back through SortFixture. The settings have to be in place before importBuffer runs,
// because without an unpack command a file is taken as a plain buffer. The smaller helpers
// looksLikePlainBuffer, unpackLimit and withPackerExtension are checked directly with tables of
// values.
const PackerTemplates& packer(std::string_view name) {
    for (const PackerTemplates& p : kPackers) {
        // The comparison is exact, so "ZIP" finds its entry and "zip" would end in the exception
        // below.
        if (p.name == name)
            return p;
    }
    // A wrong name is a mistake in a test row. Throwing fails that test at once and spares the
    // callers a check, since a reference cannot stand for "not found".
    throw std::logic_error("unknown packer");
}

// The lha adapter is found on PATH, as it is once installed.
void putAdapterOnPath() {
    // The static local runs its lambda once per process. Later fixtures only read the stored
    // result, so PATH does not grow by one more prefix with each test.
    static const bool done = [] {
        const std::string path = std::string(LV_PACKERS_DIR) + ":" + std::getenv("PATH");
        return setenv("PATH", path.c_str(), 1) == 0;
    }();
    // A fatal assertion returns from the function it stands in, which must therefore return void.
    // That is why this is a helper and not written out in the constructor of Import.
    ASSERT_TRUE(done);
}

class Import : public SortFixture {
  protected:
    // Changes PATH before the test body starts. If the helper fails fatally, GoogleTest does not
    // run the body.
    Import() { putAdapterOnPath(); }

    // Sets command and extension together, since they belong to one packer: the command unpacks
    // the archive and the extension is the one a file without a fitting name is given. Tests that
    // need another command overwrite it after this call.
    void usePacker(std::string_view name) {
        ctx.settings.unpackCommand = std::string(packer(name).unpackCommand);
        ctx.settings.packerExtension = std::string(packer(name).extension);
    }

    // Packs files (name -> bytes) with the packer's own pack template into `archive`.
    void pack(std::string_view name, const std::string& archive,
              const std::vector<std::pair<std::string, std::string>>& files) {
        // The files to pack lie in a folder of their own, apart from temp/ and temp2/, which the
        // tests inspect for leftovers.
        std::string work = dir.path() + "packen/";
        ASSERT_TRUE(ensureDirectory(ui, work));
        // The packer runs once per file and adds to the same archive, so the entries go in by the
        // order of the list. Two files mean two runs on one archive.
        for (const auto& [file, bytes] : files) {
            writeFile(work + file, bytes);
            std::string command;
            ASSERT_TRUE(substituteCommand(packer(name).packCommand, archive, work + file, command));
            // On failure this leaves only pack(), not the calling test, which goes on and fails at
            // its own checks. The command is printed to show which run went wrong.
            ASSERT_EQ(runAndWait(ui, clock, command, true), 0) << command;
        }
        std::filesystem::remove_all(work);
    }

    // a/PUFFER (mail1) and b/PUFFER (mail2) packed by `packCommand` + archive + both paths,
    // run in the folder that holds a/ and b/.
    void packTwoFolders(const std::string& packCommand, const std::string& archive) {
        std::string work = dir.path() + "packen/";
        for (const char* folder : {"a/", "b/"}) {
            std::string sub = work + folder;
            ASSERT_TRUE(ensureDirectory(ui, sub));
        }
        writeFile(work + "a/PUFFER", mail1);
        writeFile(work + "b/PUFFER", mail2);
        // The paths are relative on purpose: the packer stores them as a/PUFFER and b/PUFFER, two
        // entries that differ in their folder alone.
        const std::string command = packCommand + " " + archive + " a/PUFFER b/PUFFER";
        // The last argument is the folder the command runs in. Without it the relative paths would
        // not be found.
        ASSERT_EQ(runAndWait(ui, clock, command, true, work), 0) << command;
        std::filesystem::remove_all(work);
    }

    // The two messages go to different places, this one to the public board /A and mail2 to the
    // private mailbox. A test can thus tell from two counts which of them arrived.
    const std::string mail1 = message({"EMP: /A", "ABS: x@y", "MID: m1"}, "eins\r\n");
    const std::string mail2 = message({"EMP: ich@box", "ABS: x@y", "MID: m2"}, "zwei\r\n");
};

// The first field becomes the end of the test's name, the second is the key that packer() looks
// up.
struct PackerRow {
    const char* name;
    const char* packer;
};

class ImportPacked : public Import, public testing::WithParamInterface<PackerRow> {};

// Follows an archive whose extension was lost in transfer: importBuffer has to see that it is no
// plain buffer, give it the packer's extension, unpack it, sort both files and clear up.
TEST_P(ImportPacked, ArchiveWithoutExtensionIsRenamedUnpackedAndSorted) {
    usePacker(GetParam().packer);
    const std::string archive =
        dir.path() + "temp/puffer" + std::string(packer(GetParam().packer).extension);
    std::string temp = dir.path() + "temp/";
    ASSERT_TRUE(ensureDirectory(ui, temp));
    pack(GetParam().packer, archive, {{"lora0.brt", mail1}, {"lora0.prv", mail2}});
    // Received without extension, as a ZModem transfer may name it.
    const std::string received = dir.path() + "temp/puffer";
    std::filesystem::rename(archive, received);

    // Set so that the checks below can ask for the archive to be gone after a sort without errors.
    ctx.deleteBufferAfterSort = true;
    const ImportResult result = importBuffer(ctx, received);
    EXPECT_EQ(result.status, ImportStatus::Sorted) << protocol();
    // Each packed file counts as one buffer, and each holds one message with one recipient: two
    // buffers, two filings.
    EXPECT_EQ(result.buffers, 2);
    EXPECT_EQ(result.filings, 2);
    // The test never creates /A. A message with a single recipient creates its board during the
    // sort.
    const auto inA = filedByName("/A");
    ASSERT_EQ(inA.size(), 1u);
    EXPECT_EQ(inA[0].body, "eins\r\n");
    const auto pm = filed(BOARD_PRIVATE);
    ASSERT_EQ(pm.size(), 1u);
    EXPECT_EQ(pm[0].body, "zwei\r\n");
    // The file must be gone under the name it was received with as well as under the one with the
    // extension, whichever it had last.
    EXPECT_FALSE(fileExistsLong(received));
    EXPECT_FALSE(fileExistsLong(archive));
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "temp2/").empty());
    EXPECT_TRUE(fileExistsLong(ctx.boardListPath));
}

INSTANTIATE_TEST_SUITE_P(Rows, ImportPacked,
                         testing::Values(PackerRow{"Zip", "ZIP"}, PackerRow{"Lha", "LHA"},
                                         PackerRow{"Arj", "ARJ"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Packs b.prv before a.brt, so the order in the archive is the reverse of the name order. Only
// sorting by name puts "erster" in front of "zweiter" on the board.
TEST_F(Import, UnpackedFilesAreSortedInNameOrder) {
    usePacker("ZIP");
    const std::string archive = dir.path() + "p.zip";
    pack("ZIP", archive,
         {{"b.prv", message({"EMP: /A", "MID: zweiter"}, "b")},
          {"a.brt", message({"EMP: /A", "MID: erster"}, "a")}});
    importBuffer(ctx, archive);
    const auto inA = filedByName("/A");
    ASSERT_EQ(inA.size(), 2u);
    EXPECT_EQ(inA[0].record.messageId, "erster");
    EXPECT_EQ(inA[1].record.messageId, "zweiter");
}

// A file the user picked must not be renamed or changed, unlike a received one. The test imports
// it twice, first keeping it and then with deletion asked for.
TEST_F(Import, FileChosenByTheUserIsUnpackedFromACopy) {
    usePacker("ZIP");
    const std::string archive = dir.path() + "p.zip";
    pack("ZIP", archive, {{"lora0.brt", mail1}});
    // The name has a blank and an extension that is not the packer's, so the unpack command cannot
    // simply be run on it under an expected name.
    const std::string chosen = dir.path() + "mein puffer.dat";
    std::filesystem::rename(archive, chosen);
    const ImportResult result = importBuffer(ctx, chosen, BufferOrigin::ChosenByUser);
    EXPECT_EQ(result.status, ImportStatus::Sorted);
    EXPECT_EQ(filedByName("/A").size(), 1u);
    // Deletion has not been asked for yet, so the chosen file stays, no renamed twin appears
    // beside it, and the working copy in temp/ is gone.
    EXPECT_TRUE(fileExistsLong(chosen));
    EXPECT_FALSE(fileExistsLong(dir.path() + "mein puffer.ZIP"));
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "temp/").empty());

    // Sorted again: the board holds the message already.
    ctx.deleteBufferAfterSort = true;
    // Message m1 is on /A from the first import, so it is counted as a duplicate and not filed
    // again.
    EXPECT_EQ(importBuffer(ctx, chosen, BufferOrigin::ChosenByUser).duplicates, 1);
    // A buffer that held nothing but duplicates still counts as sorted, so the deletion asked for
    // takes place.
    EXPECT_FALSE(fileExistsLong(chosen));
    EXPECT_EQ(filedByName("/A").size(), 1u);
}

// One bad file inside an archive decides the result for the whole archive, but not for its
// neighbours: the good messages are filed and the archive is kept although deletion was asked for.
TEST_F(Import, DefectiveBufferInsideKeepsTheArchive) {
    usePacker("ZIP");
    const std::string archive = dir.path() + "p.zip";
    // After the complete mail1 comes a header with a recipient but no MID and no LEN. The sort
    // files mail1 first and then meets the defect.
    pack("ZIP", archive, {{"a.brt", mail1 + "EMP: /A\r\n\r\n"}, {"b.prv", mail2}});
    ctx.deleteBufferAfterSort = true;
    const ImportResult result = importBuffer(ctx, archive);
    EXPECT_EQ(result.status, ImportStatus::Defective);
    EXPECT_TRUE(fileExistsLong(archive));
    // The message in front of the defect stays filed.
    EXPECT_EQ(filedByName("/A").size(), 1u);
    EXPECT_EQ(filed(BOARD_PRIVATE).size(), 1u);  // the next file is still sorted
    // What the defective file held is in the archive that stays.
    EXPECT_TRUE(listFilesBelow(dir.path() + "temp2/").empty());
    // The protocol has to tell the user which file still holds the unsorted rest, by its full
    // path.
    EXPECT_NE(protocol().find("bleibt erhalten: " + archive), std::string::npos) << protocol();
    // The removed entry is named as part of the archive, not as a file that stays.
    EXPECT_NE(protocol().find(std::string(kDefectiveBufferText) + ": a.brt aus " + archive),
              std::string::npos)
        << protocol();
    EXPECT_EQ(protocol().find("bleibt erhalten: " + dir.path() + "temp2/"), std::string::npos)
        << protocol();
}

// Archives made by the packers themselves, as a box makes them: one buffer of the same
// name in each of two folders.
struct FoldersRow {
    const char* name;
    const char* packer;
    // Program and options only. packTwoFolders() appends the archive and the two paths.
    const char* packCommand;
};

class SameNameInTwoFolders : public Import, public testing::WithParamInterface<FoldersRow> {};

// Both entries are called PUFFER. If unpacking dropped the folders, one would overwrite the other,
// and either /A or the private mailbox would stay empty.
TEST_P(SameNameInTwoFolders, EveryEntryIsSorted) {
    usePacker(GetParam().packer);
    const std::string archive = dir.path() + "puffer" + ctx.settings.packerExtension;
    packTwoFolders(GetParam().packCommand, archive);

    ctx.deleteBufferAfterSort = true;
    const ImportResult result = importBuffer(ctx, archive);
    EXPECT_EQ(result.status, ImportStatus::Sorted) << protocol();
    EXPECT_EQ(result.buffers, 2);
    EXPECT_EQ(filedByName("/A").size(), 1u);
    EXPECT_EQ(filed(BOARD_PRIVATE).size(), 1u);
    EXPECT_FALSE(fileExistsLong(archive));
    // is_empty throws for a path that does not exist, so this also demands that the folder temp2/
    // itself is still there.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "temp2/"));
}

INSTANTIATE_TEST_SUITE_P(Rows, SameNameInTwoFolders,
                         testing::Values(FoldersRow{"Zip", "ZIP", "zip -q"},
                                         FoldersRow{"Lha", "LHA", "lha aq"},
                                         FoldersRow{"Arj", "ARJ", "arj a -y"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A data directory set up before keeps the templates that unpacked into one folder.
TEST_F(Import, EarlierFlatTemplateUnpacksWithFolders) {
    // With -j unzip drops the folder names and with -o it overwrites without asking. Followed to
    // the letter, this template would leave just one of the two PUFFER files, yet both messages
    // are expected below.
    ctx.settings.unpackCommand = "unzip -o -j -qq $A -d";
    ctx.settings.packerExtension = ".ZIP";
    const std::string archive = dir.path() + "puffer.ZIP";
    packTwoFolders("zip -q", archive);
    EXPECT_EQ(importBuffer(ctx, archive).status, ImportStatus::Sorted) << protocol();
    EXPECT_EQ(filedByName("/A").size(), 1u);
    EXPECT_EQ(filed(BOARD_PRIVATE).size(), 1u);
}

// Two entries of one path (a hand-made archive): the second may not replace the first.
TEST_F(Import, ZipEntryOverAnotherFailsAndKeepsTheArchive) {
    usePacker("ZIP");
    const std::string archive = dir.path() + "puffer.ZIP";
    packTwoFolders("zip -q", archive);
    std::string bytes = readFile(archive);
    // The name stands in the entry's own header and again in the directory at the end of the zip,
    // so each place is changed. Swapping one letter keeps the length and with it the offsets in
    // the archive. The search resumes at the changed spot, which no longer matches, and so moves
    // on.
    for (std::size_t at = bytes.find("b/PUFFER"); at != std::string::npos;
         at = bytes.find("b/PUFFER", at))
        bytes[at] = 'a';
    writeFile(archive, bytes);

    ctx.deleteBufferAfterSort = true;
    const ImportResult result = importBuffer(ctx, archive);
    // The clash has to end as a failure to unpack. Taking the second file would lose the first one
    // without notice.
    EXPECT_EQ(result.status, ImportStatus::UnpackFailed);
    EXPECT_TRUE(fileExistsLong(archive));
    // What had been unpacked before the clash is removed too.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "temp2/"));
}

// An archive may close a folder to everyone (mode 000); unzip gives it that mode at its
// end. What is in it is sorted all the same, and nothing stays behind.
TEST_F(Import, FolderClosedByTheArchiveIsSortedAndCleared) {
    // File modes do not hold back root, so the case could not arise and the test would prove
    // nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root enters any folder";
    usePacker("ZIP");
    std::string work = dir.path() + "packen/";
    std::string folder = work + "zu/";
    ASSERT_TRUE(ensureDirectory(ui, folder));
    writeFile(folder + "PUFFER", mail1);
    const std::string archive = dir.path() + "zu.ZIP";
    // The folder's entry first, with the closed mode; its file after it.
    std::filesystem::permissions(folder, std::filesystem::perms::none);
    // Without -r zip stores just the entry of the folder, here with mode 000, and does not look
    // inside.
    ASSERT_EQ(runAndWait(ui, clock, "zip -q " + archive + " zu", true, work), 0);
    // Opened again so that zip can read the file in it and remove_all can clear the folder. The
    // mode already stored in the archive is not affected.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    ASSERT_EQ(runAndWait(ui, clock, "zip -q " + archive + " zu/PUFFER", true, work), 0);
    std::filesystem::remove_all(work);

    EXPECT_EQ(importBuffer(ctx, archive).status, ImportStatus::Sorted) << protocol();
    EXPECT_EQ(filedByName("/A").size(), 1u);
    // Clearing temp2/ needs access to the closed folder as well, so the importer has to get past
    // the mode twice: for reading and for removing.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "temp2/"));
}

// A zip bomb made by zip: a small archive that unpacks to far more than it may.
TEST_F(Import, ZipBombIsStoppedKeptAndLeavesNothing) {
    usePacker("ZIP");
    // Lowers the floor to 1 MiB. With the normal floor of 256 MiB the 32 MiB file made here would
    // be within bounds.
    ctx.settings.unpackFloorBytes = std::int64_t{1} << 20;
    std::string work = dir.path() + "packen/";
    ASSERT_TRUE(ensureDirectory(ui, work));
    const std::size_t unpacked = std::size_t{32} << 20;
    // A run of equal bytes packs extremely well, which gives the small archive the test needs.
    writeFile(work + "PUFFER", std::string(unpacked, '\0'));
    const std::string archive = dir.path() + "bombe.ZIP";
    ASSERT_EQ(runAndWait(ui, clock, "zip -q -j " + archive + " " + work + "PUFFER", true), 0);
    std::filesystem::remove_all(work);
    // The limit follows from the archive zip really made. An archive of 40 KiB, for example, may
    // unpack to 64 times that, 2.5 MiB.
    const std::int64_t limit = unpackLimit(fileLength(archive), ctx.settings.unpackFloorBytes);
    // Checks the setup itself: if the content fitted under the limit, nothing would have to be
    // stopped.
    ASSERT_LT(limit, static_cast<std::int64_t>(unpacked));

    ctx.deleteBufferAfterSort = true;
    const ImportResult result = importBuffer(ctx, archive);
    // Too much output counts as a defective archive, not as a failed unpack command, and no part
    // of it is sorted.
    EXPECT_EQ(result.status, ImportStatus::Defective);
    EXPECT_EQ(result.buffers, 0);
    EXPECT_TRUE(fileExistsLong(archive));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "temp2/"));
    // The protocol names the limit in bytes, so the figure has to be the same one unpackLimit()
    // gives here.
    EXPECT_NE(protocol().find("mehr als " + std::to_string(limit) + " Bytes"), std::string::npos)
        << protocol();
    // Comparing the whole list also shows that the user sees one box, not several.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{std::string(kDefectiveBufferText)}));
}

TEST(UnpackLimit, SixtyFourTimesThePackedSizeButAtLeastTheFloor) {
    // 1 MiB times 64 is 64 MiB, less than the floor, so the floor of 256 MiB applies.
    EXPECT_EQ(unpackLimit(1 << 20, kUnpackFloorBytes), kUnpackFloorBytes);
    // 16 MiB times 64 is 1 GiB, above the floor, so the product applies. The two rules meet at 4
    // MiB.
    EXPECT_EQ(unpackLimit(std::int64_t{16} << 20, kUnpackFloorBytes), std::int64_t{1} << 30);
    EXPECT_EQ(kUnpackFloorBytes, std::int64_t{256} << 20);
}

struct FailRow {
    const char* name;
    const char* packer;
    std::string unpackCommand;  // empty: the packer's own
};

class UnpackFails : public Import, public testing::WithParamInterface<FailRow> {};

// Four different causes have to lead to one outcome: the status UnpackFailed, the file kept
// despite the wish to delete it, and a protocol entry with its path.
TEST_P(UnpackFails, KeepsTheFileAndLogsIt) {
    usePacker(GetParam().packer);
    if (!GetParam().unpackCommand.empty())
        ctx.settings.unpackCommand = GetParam().unpackCommand;
    // The length 14 is given explicitly and counts the two control bytes and the text after them.
    // The name carries the packer's extension, so the file passes for an archive.
    const std::string path = writeBuffer("kaputt" + ctx.settings.packerExtension,
                                         std::string("\x01\x02 kein Archiv", 14));
    ctx.deleteBufferAfterSort = true;
    const ImportResult result = importBuffer(ctx, path);
    EXPECT_EQ(result.status, ImportStatus::UnpackFailed);
    EXPECT_TRUE(fileExistsLong(path));
    EXPECT_NE(protocol().find("Entpacken fehlgeschlagen"), std::string::npos);
    EXPECT_NE(protocol().find(path), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnpackFails,
    testing::Values(FailRow{"ZipExitStatus", "ZIP", ""},
                    // lha ends with status 0 on garbage: nothing unpacked is the failure.
                    FailRow{"LhaNothingUnpacked", "LHA", ""}, FailRow{"ArjExitStatus", "ARJ", ""},
                    FailRow{"ProgramMissing", "ZIP", "kein-solches-programm $A"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlainRow {
    const char* name;
    // The content of the file, which may be longer than the part that is examined.
    std::string head;
    bool plain;
};

class PlainTest : public Import, public testing::WithParamInterface<PlainRow> {};

// The rows mark out the rule: a file is plain if it is longer than twenty bytes and its first
// twenty lie between 9 and 127. In ByteEight the eighth byte is \b, so it fails. In
// LateBinaryIsIgnored the \x01 is byte 21 and does not count. TwentyBytesOnly has harmless bytes
// but is one byte too short.
TEST_P(PlainTest, FirstTwentyBytesDecide) {
    const std::string path = writeBuffer("puffer", GetParam().head);
    EXPECT_EQ(looksLikePlainBuffer(path), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlainTest,
    testing::Values(PlainRow{"Text", "EMP: /A\r\nMID: m\tx\r\nLEN: 0\r\n", true},
                    PlainRow{"ByteNine", std::string(20, '\t') + "x", true},
                    PlainRow{"Byte127", std::string(20, '\x7f') + "x", true},
                    PlainRow{"ByteEight", "EMP: /A\b\r\nMID: mmmmmmmmmm", false},
                    PlainRow{"Byte128", "EMP: /A\x80\r\nMID: mmmmmmmmmm", false},
                    PlainRow{"LateBinaryIsIgnored", std::string(20, 'a') + "\x01", true},
                    PlainRow{"TwentyBytesOnly", std::string(20, 'a'), false},
                    PlainRow{"ZipMagic", "PK\x03\x04" + std::string(30, 'a'), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The name has no extension, so the content decides. mail1 is plain text of more than twenty bytes
// and goes straight to the sort.
TEST_F(Import, PlainBufferWithoutExtensionIsSortedWithoutUnpacking) {
    usePacker("ZIP");
    ctx.settings.unpackCommand = "false $A";  // would fail if it ran
    const std::string path = writeBuffer("puffer", mail1);
    ctx.deleteBufferAfterSort = true;
    const ImportResult result = importBuffer(ctx, path);
    EXPECT_EQ(result.status, ImportStatus::Sorted);
    EXPECT_EQ(filedByName("/A").size(), 1u);
    EXPECT_FALSE(fileExistsLong(path));
    // A file recognised as plain must not have been renamed as if it were an archive.
    EXPECT_FALSE(fileExistsLong(dir.path() + "puffer.ZIP"));
}

// No usePacker() here, so there is no command to run and even a name ending in .zip is read as a
// buffer.
TEST_F(Import, WithoutUnpackCommandEveryFileIsPlain) {
    const std::string path = writeBuffer("puffer.zip", mail1);
    EXPECT_EQ(importBuffer(ctx, path).status, ImportStatus::Sorted);
    EXPECT_EQ(filedByName("/A").size(), 1u);
    EXPECT_TRUE(fileExistsLong(path));
}

// Tries a name without and one with an extension, as only the first kind would need its content
// examined. Neither may bring up a box.
TEST_F(Import, MissingFileDoesNothing) {
    usePacker("ZIP");
    EXPECT_EQ(importBuffer(ctx, dir.path() + "fehlt").status, ImportStatus::Missing);
    EXPECT_EQ(importBuffer(ctx, dir.path() + "fehlt.zip").status, ImportStatus::Missing);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(Import, ReceivedNameClashReplacesTheOldArchive) {
    usePacker("ZIP");
    std::string temp = dir.path() + "temp/";
    ASSERT_TRUE(ensureDirectory(ui, temp));
    // An older file sits where the received one will be renamed to. Its three bytes are no
    // archive, so the import can succeed only if the new file takes its place.
    writeBuffer("temp/puffer.ZIP", "alt");
    const std::string archive = dir.path() + "neu.zip";
    pack("ZIP", archive, {{"a.brt", mail1}});
    const std::string received = dir.path() + "temp/puffer";
    std::filesystem::rename(archive, received);
    EXPECT_EQ(importBuffer(ctx, received).status, ImportStatus::Sorted);
    EXPECT_EQ(filedByName("/A").size(), 1u);
    EXPECT_TRUE(fileExistsLong(dir.path() + "temp/puffer.ZIP"));  // not asked to delete
}

struct ExtensionRow {
    const char* name;
    std::string path, extension, expected;
};

class PackerExtension : public testing::TestWithParam<ExtensionRow> {};

// Only a dot in the last part of the path counts: /d.x/puffer becomes /d.x/puffer.LZH and keeps
// its folder name. Of several dots the last one is cut, so /d/a.b.c becomes /d/a.b.ARJ. An
// extension given without a dot gets one.
TEST_P(PackerExtension, ReplacesTheLastDotPart) {
    EXPECT_EQ(withPackerExtension(GetParam().path, GetParam().extension), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PackerExtension,
    testing::Values(ExtensionRow{"Replaced", "/d/lora.prv", ".ZIP", "/d/lora.ZIP"},
                    ExtensionRow{"Appended", "/d/puffer", ".ZIP", "/d/puffer.ZIP"},
                    ExtensionRow{"DotInDirectory", "/d.x/puffer", ".LZH", "/d.x/puffer.LZH"},
                    ExtensionRow{"LastDotOnly", "/d/a.b.c", ".ARJ", "/d/a.b.ARJ"},
                    ExtensionRow{"ExtensionWithoutDot", "/d/a.b", "ZIP", "/d/a.ZIP"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv::test
