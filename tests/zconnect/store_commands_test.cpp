// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/store_commands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "app/sort_settings.h"
#include "cli/cli_app.h"
#include "sort_fixture.h"
#include "support/file_modes.h"
#include "system/frame.h"
#include "system/services.h"
#include "zconnect/command.h"

namespace lv::test {
namespace {

// Collects what a command prints.
class Capture {
  public:
    // The member order matters: data_ and size_ are declared before file_, so their initialisers
    // run before open_memstream stores their addresses. With file_ first, a later reset to null
    // and zero could overwrite what the stream had set.
    Capture() : file_(open_memstream(&data_, &size_)) {}
    ~Capture() {
        // Closing comes first because the stream still writes through data_ and size_ until then.
        // The buffer that open_memstream allocates belongs to the caller, hence the free.
        std::fclose(file_);
        std::free(data_);
    }
    std::FILE* file() { return file_; }
    // data_ and size_ are only valid after a flush or close. Nothing is reset, so each call
    // returns everything printed since construction.
    std::string text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// Gives each test a store context on the fixture's directory, with both output streams held in
// memory. The constructor body may use out and err although they are declared after cli, since all
// members exist by then.
class Cli : public SortFixture {
  protected:
    Cli() : cli(ui, clock) {
        cli.dataPath = dir.path();
        cli.out = out.file();
        cli.err = err.file();
        cli.referenceDate = 1;
    }
    // Imports a buffer that must succeed and, because the last argument is true, must be gone
    // afterwards. A failed ASSERT leaves only this helper, so the calling test would still run on.
    void import(const std::string& bytes) {
        ASSERT_EQ(cliImport(cli, writeBuffer("puffer", bytes), true), CLI_OK) << err.text();
        EXPECT_FALSE(fileExistsLong(dir.path() + "puffer"));
    }
    StoreCliContext cli;
    Capture out, err;
};

// lorivane-cli import of archives a box packs: every buffer in every folder is sorted; a
// bomb is refused and kept.
TEST_F(Cli, ImportOfPackedBuffersWithFoldersAndOfABomb) {
    cli.settings.unpackCommand = std::string(kPackers[0].unpackCommand);
    cli.settings.packerExtension = std::string(kPackers[0].extension);
    // The floor is 1 MiB. The 32 MiB of equal bytes below exceed it 32 times over yet pack very
    // small, while the two real messages stay far under it.
    cli.settings.unpackFloorBytes = std::int64_t{1} << 20;
    std::string work = dir.path() + "packen/";
    for (const char* folder : {"a/", "b/", "c/"}) {
        std::string sub = work + folder;
        ASSERT_TRUE(ensureDirectory(ui, sub));
    }
    writeFile(work + "a/PUFFER", message({"EMP: /A", "MID: m1"}, "a"));
    writeFile(work + "b/PUFFER", message({"EMP: /B", "MID: m2"}, "b"));
    writeFile(work + "c/PUFFER", std::string(std::size_t{32} << 20, 'x'));
    const std::string packed = dir.path() + "puffer.zip";
    const std::string bomb = dir.path() + "bombe.zip";
    // The entry names are relative to work, so the archive keeps its folders. Both files are
    // called PUFFER, and the count of 2 below shows that neither replaces the other.
    ASSERT_EQ(runAndWait(ui, clock, "zip -q " + packed + " a/PUFFER b/PUFFER", true, work), 0);
    ASSERT_EQ(runAndWait(ui, clock, "zip -q " + bomb + " c/PUFFER", true, work), 0);

    ASSERT_EQ(cliImport(cli, packed, true), CLI_OK) << err.text();
    EXPECT_EQ(out.text(), "Nachrichten: 2, abgelegt: 2, doppelt: 0\n");
    EXPECT_FALSE(fileExistsLong(packed));
    EXPECT_EQ(cliImport(cli, bomb, true), CLI_FAILED);
    EXPECT_TRUE(fileExistsLong(bomb));
    // Checked after both imports, so neither the successful unpacking nor the refused one may
    // leave files behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "temp2/"));
}

TEST_F(Cli, ImportThenBoardsListAndShow) {
    import(message({"EMP: /Gr\x81n", "ABS: x@y (Herr \x84)", "MID: m1",
                    "BET: Gr\x81\xe1"
                    "e",
                    "EDA: 19990201134507W+1"},
                   "Text\r\n\x81\r\n") +
           message({"EMP: /GR\x81N", "EMP: ich@box", "ABS: z@y", "MID: m2", "BET: zwei"}, "2"));
    // Two messages give three filings: m1 goes to one board, while m2 has two EMP lines and is
    // filed under each of them.
    EXPECT_EQ(out.text(), "Nachrichten: 2, abgelegt: 3, doppelt: 0\n");

    Capture boardsOut;
    // Each command gets its own Capture, because text() accumulates and would otherwise still
    // contain the import's summary.
    cli.out = boardsOut.file();
    ASSERT_EQ(cliBoards(cli), CLI_OK);
    const std::string boardsText = boardsOut.text();
    const std::string first = boardsText.substr(0, boardsText.find('\n'));
    const std::string pmPrefix = "0\t>> eigenes privates Postfach\t1\t1\t0\t";
    ASSERT_EQ(first.substr(0, pmPrefix.size()), pmPrefix);
    // The last column is only required to parse to something other than 0, so the test does not
    // depend on an exact time.
    EXPECT_NE(parseTimestamp(first.substr(pmPrefix.size())), 0u) << first;
    EXPECT_NE(boardsText.find("\n1\t>> archivierte Nachrichten\t0\t0\t0\t-\n"), std::string::npos);
    // The spellings /Gr\x81n and /GR\x81N meet in one board holding 2 messages. Byte 0x81 in the
    // buffer is printed as the UTF-8 pair C3 BC.
    EXPECT_NE(boardsText.find("3\t/GR\xc3\xbcN\t2\t2\t14\t"), std::string::npos) << boardsText;

    Capture listOut;
    cli.out = listOut.file();
    ASSERT_EQ(cliList(cli, "/GRüN"), CLI_OK);
    const std::string listText = listOut.text();
    EXPECT_NE(listText.find("1\t0000\t"), std::string::npos);
    // The literal is split before the e because a hex escape takes every hex digit that follows:
    // \x9fe would be read as one escape.
    EXPECT_NE(listText.find("\tx@y (Herr \xc3\xa4)\tGr\xc3\xbc\xc3\x9f"
                            "e\n"),
              std::string::npos)
        << listText;
    EXPECT_NE(listText.find("\n2\t0000\t"), std::string::npos);

    Capture showOut;
    cli.out = showOut.file();
    // Here the board is given by its number from the listing, whereas cliList above was given its
    // name.
    ASSERT_EQ(cliShow(cli, "3", "1"), CLI_OK);
    const std::string shownText = showOut.text();
    EXPECT_EQ(shownText.substr(0, shownText.find('\n')), "EMP: /Gr\xc3\xbcn");
    EXPECT_NE(shownText.find("\nMID: m1\n"), std::string::npos);
    EXPECT_NE(shownText.find("\nEDA: 19990201134507W+1\n"), std::string::npos);
    // The body is Text, CR LF, one byte 0x81, CR LF: 4 + 2 + 1 + 2 = 9 bytes.
    EXPECT_NE(shownText.find("\nLEN: 9\n"), std::string::npos);
    // The first empty line ends the headers. They are converted to UTF-8, but the body must come
    // out byte for byte, with 0x81 and its CR LF unchanged.
    EXPECT_EQ(shownText.substr(shownText.find("\n\n") + 2), "Text\r\n\x81\r\n");

    // Without --raw: the reading view's lines, header block and body in UTF-8.
    Capture viewOut;
    cli.out = viewOut.file();
    ASSERT_EQ(cliShowView(cli, "3", "1", 640), CLI_OK);
    // Unlike the raw output, the body is converted as well and loses its CRs. The date shows the
    // digits of EDA as they stand, without applying the W+1 suffix.
    EXPECT_EQ(viewOut.text(),
              " Betreff:      Gr\xc3\xbc\xc3\x9f"
              "e\n"
              " Absender:     x@y (Herr \xc3\xa4)\n"
              " Datum:        01.02.1999 13:45:07\n"
              " MsgID:        m1\n"
              " L\xc3\xa4nge:        9\n"
              " Flags:        ungelesen\n"
              " Route:        \n " +
                  std::string(78, '=') +
                  "\n"
                  " Text\n"
                  " \xc3\xbc\n");
}

struct NotFoundRow {
    const char* name;
    std::string board, number;
};

class CliNotFound : public Cli, public testing::WithParamInterface<NotFoundRow> {};

// A board or message that is not there is a fault of the command line.
TEST_P(CliNotFound, IsRefusedWithANotice) {
    import(message({"EMP: /A", "MID: m1"}, "x"));
    // The board /A holds exactly one message, so 0 and 2 test both sides of the only valid number,
    // and 1x shows that trailing characters are not ignored.
    EXPECT_EQ(cliShow(cli, GetParam().board, GetParam().number), CLI_USAGE);
    EXPECT_FALSE(err.text().empty());
}

// The name field becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, CliNotFound,
                         testing::Values(NotFoundRow{"UnknownName", "/B", "1"},
                                         NotFoundRow{"IdNotGiven", "99", "1"},
                                         NotFoundRow{"NameInOtherCase", "/a", "1"},
                                         NotFoundRow{"NumberZero", "/A", "0"},
                                         NotFoundRow{"NumberTooLarge", "/A", "2"},
                                         NotFoundRow{"NumberNotANumber", "/A", "1x"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, DefectiveImportFailsAndKeepsTheFile) {
    // The extra CR LF after a complete message is the defect. The message before it is still filed
    // and counted, but the import fails and keeps the file even though removal was requested.
    const std::string path = writeBuffer("puffer", message({"EMP: /A", "MID: m1"}, "x") + "\r\n");
    EXPECT_EQ(cliImport(cli, path, true), CLI_FAILED);
    EXPECT_TRUE(fileExistsLong(path));
    EXPECT_EQ(out.text(), "Nachrichten: 1, abgelegt: 1, doppelt: 0\n");
}

TEST_F(Cli, ControlBytesInHeadersReachNoTerminal) {
    import(message({"EMP: /A", "ABS: x@y\x1b[2J", "MID: m1", "BET: a\tb\rc"}, "x"));
    Capture listOut;
    cli.out = listOut.file();
    ASSERT_EQ(cliList(cli, "/A"), CLI_OK);
    const std::string text = listOut.text();
    // ESC, tab and CR each become one space, while the harmless rest [2J stays. Tabs and line ends
    // in the output therefore only separate columns and rows.
    EXPECT_NE(text.find("\tx@y [2J\ta b c\n"), std::string::npos) << text;
}

TEST_F(Cli, WhatImportCreatesInAnOpenDataDirectoryIsPrivate) {
    // The user's umask lets others read; the data directory was made beforehand 0755.
    UmaskFor userMask(022);
    const std::string data = dir.path() + "data/";
    makeDirectory(data, 0755);
    // The second message has no MID: the first is filed, the defect goes to the protocol.
    const std::string buffer =
        writeBuffer("puffer", message({"EMP: /A", "MID: m1"}, "x") + message({"EMP: /A"}, "y"));

    App app(ui, clock);
    CliOptions options;
    options.dataDir = data;
    // Must run before the context is filled, since the data path, box number and sort settings are
    // taken from the opened app.
    ASSERT_TRUE(openCliApp(app, options, true));
    StoreCliContext store(ui, clock);
    store.dataPath = app.dataPath;
    store.boxNumber = app.settings.activeBox;
    store.settings = sortSettingsFor(app);
    store.out = out.file();
    store.err = err.file();
    EXPECT_EQ(cliImport(store, buffer, false), CLI_FAILED);

    EXPECT_EQ(out.text(), "Nachrichten: 1, abgelegt: 1, doppelt: 0\n");
    ASSERT_TRUE(fileExistsLong(data + PROTOCOL_FILE));
    int entries = 0;
    // An empty list would also result from an empty directory, so the entry count below proves
    // that files were really examined.
    EXPECT_EQ(notPrivateBelow(data, entries), std::vector<std::string>{});
    EXPECT_GE(entries, 5);  // lock, board list, protocol, message directory and its files
    // The existing directory keeps the mode it was given; only what is created inside it has to be
    // private.
    EXPECT_EQ(modeOf(data), 0755);
}

struct NotRegularRow {
    const char* name;
    // Creates the object at path and returns 0 on success, as mkfifo and mkdir do. Lambdas without
    // captures convert to this pointer type.
    int (*make)(const char* path);
};

class CliImportRefuses : public Cli, public testing::WithParamInterface<NotRegularRow> {};

// A named pipe would block the sort for ever waiting for a writer: refused at once.
TEST_P(CliImportRefuses, WhatIsNotARegularFile) {
    const std::string path = dir.path() + "kein-puffer";
    ASSERT_EQ(GetParam().make(path.c_str()), 0);
    EXPECT_EQ(cliImport(cli, path, true), CLI_FAILED);
    EXPECT_EQ(err.text(), "lorivane-cli: " + path + " ist keine reguläre Datei\n");
    EXPECT_EQ(out.text(), "");
    EXPECT_TRUE(fileExistsLong(path));
    // The refusal has to come before any storing starts, so lorb0.dat must not have been created.
    EXPECT_FALSE(fileExistsLong(dir.path() + "lorb0.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CliImportRefuses,
    testing::Values(NotRegularRow{"NamedPipe", [](const char* p) { return mkfifo(p, 0600); }},
                    NotRegularRow{"Directory", [](const char* p) { return mkdir(p, 0700); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, ImportOfAMissingFileFails) {
    EXPECT_EQ(cliImport(cli, dir.path() + "fehlt", false), CLI_FAILED);
    EXPECT_NE(err.text().find("nicht gefunden"), std::string::npos);
}

}  // namespace
}  // namespace lv::test
