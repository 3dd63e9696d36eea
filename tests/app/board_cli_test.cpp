// SPDX-License-Identifier: GPL-3.0-or-later
// lorivane-cli's archive, extract, newboard, editboard, delete, crunch and deleteboard over
// the same store the window works on.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>

#include "cli/board_commands.h"
#include "cli/cli_voice.h"
#include "store/board_edit.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// Runs board commands against a temporary message store and checks the exit status, the captured
// output and what then lies on disk. The fixture builds a board /T with message 1 (a@x) and the
// held message 2 (b@x), a list board, and one message in the main archive. Commands go through
// run(), which leaves just the latest command's text in the two temporary streams. Since saving
// sorts the board table, an index taken before a command may point elsewhere after it, so the
// tests look user boards up by name, while the fixed boards keep their index constants.
struct BoardCli : ::testing::Test, test::StoreFixture {
    int board = -1;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();

    void SetUp() override {
        board = addBoard("/T", 1);
        addBoard(">> LISTE <LISTE@HOST.DE>");
        addMessage(board, {"a@x", "", "Eins", "hans@box.zer", test::BEFORE});
        addMessage(board, {"b@x", "", "Zwei", "hans@box.zer", test::BEFORE, FLAG_HELD});
        addMessage(BOARD_ARCHIVE, {"c@x", "", "Drei"});
        PointData& p = app.settings.point;
        p.boxName = "BOX";
        p.domain = ".de";
        p.userName = "ANNA";
        p.mapsUserName = "MAPS";
        p.mapsDelSubject = "Bretter abbestellen";
        saveBoardList(app.box.boardList, app.boards);  // sorts: indices change
        board = *boardIndexByName(app.boards, "/T");
    }
    void TearDown() override {
        std::fclose(out);
        std::fclose(err);
    }
    // Returns the command's exit status. Both streams are emptied first, so text() afterwards
    // shows this command alone.
    int run(const std::string& command, const std::vector<std::string>& args) {
        std::rewind(out);
        std::rewind(err);
        // Rewinding is not enough: a shorter output would leave the tail of the previous one
        // behind it. Truncating without the rewind would make the next write start at the old
        // offset, behind a gap of zero bytes.
        ftruncate(fileno(out), 0);
        ftruncate(fileno(err), 0);
        return cliBoardCommand(app, command, args, out, err);
    }
    static std::string text(std::FILE* f) { return test::streamText(f); }
    // Every file of the data directory with its bytes.
    std::map<std::string, std::string> store() {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.path())) {
            if (e.is_regular_file()) {
                files[e.path().string()] = test::readFile(e.path().string());
            }
        }
        return files;
    }
    std::vector<std::string> ids(int index) {
        return idsOnDisk(app.box.messageDir, app.boards.boards[static_cast<std::size_t>(index)]);
    }
    // A command's save sorts the table, so boards are found by name afterwards.
    std::vector<std::string> ids(const std::string& name) {
        const std::optional<int> index = boardIndexByName(app.boards, name);
        // An unknown name yields a one-element marker instead of dereferencing an empty optional,
        // so the failed comparison names the missing board.
        return index ? ids(*index) : std::vector<std::string>{"(kein Brett " + name + ")"};
    }
};

// All rows share one store, which works because no refusal may alter it. The delete row with 1 and
// 7 shows that one bad number stops the whole command: message 1 exists and is not held, yet it
// must stay.
TEST_F(BoardCli, RefusalsChangeNothingAndExitWithTwo) {
    struct Row {
        const char* command;
        std::vector<std::string> args;
        // Searched for as a part of the error text, so a row may give just the telling piece of
        // it.
        std::string message;
    } rows[] = {
        {"archive", {"/NIX", "1"}, "Brett /NIX nicht gefunden"},
        {"archive", {"/T", "9"}, "keine Nachricht 9"},
        {"archive", {"/T", "x"}, "keine Nachricht x"},
        {"archive", {"1", "1"}, "Aus dem Hauptarchiv wird nicht archiviert"},
        {"archive", {"/T", "1", "/T"}, "/T ist kein Archivbrett"},
        {"archive", {"/T", "1", ">> LISTE <LISTE@HOST.DE>"}, "ist kein Archivbrett"},
        {"archive", {"/T", "1", "/NIX"}, "Brett /NIX nicht gefunden"},
        {"extract", {"/T", "0", tmp.path() + "x"}, "keine Nachricht 0"},
        {"extract", {"/T", "1", tmp.path()}, "ist kein Dateiname"},
        {"newboard", {""}, "Der Brettname darf nicht leer sein"},
        {"newboard", {"/t"}, "Ein Brett /T gibt es schon"},
        {"newboard", {"/A//B"}, "bezeichnet kein Brett"},
        {"newboard", {"/NEU", "--hold", "-1"}, std::string(HOLD_DAYS_REFUSAL)},
        {"newboard", {"/NEU", "--hold", "zwei"}, std::string(HOLD_DAYS_REFUSAL)},
        {"newboard", {"/NEU", "--hold"}, "--hold braucht einen Wert"},
        {"newboard", {"/NEU", "--name", "/X"}, "unbekannte Angabe --name"},
        {"editboard", {"0", "--name", "/POST"}, "Der Name dieses Bretts ist fest"},
        {"editboard", {"/T", "--hold", "-5"}, std::string(HOLD_DAYS_REFUSAL)},
        {"editboard", {"/T", "--name", ">> liste <liste@host.de>"}, "gibt es schon"},
        {"delete", {"/T", "1", "7"}, "keine Nachricht 7"},
        {"delete", {"/T"}, "BRETT N... erwartet"},
        {"crunch", {"/NIX"}, "Brett /NIX nicht gefunden"},
        {"deleteboard", {"2"}, "Die festen Bretter bleiben"},
        {"deleteboard", {"/T", "--alles"}, "BRETT [--unsubscribe] erwartet"},
    };
    const auto before = store();
    // The table in memory is compared as well as the files, since a refused edit could change it
    // without saving. Each entry joins name and hold days, so /T with one day becomes "/T1".
    const std::vector<std::string> table = [this] {
        std::vector<std::string> names;
        for (const Board& b : app.boards.boards)
            names.push_back(b.name + std::to_string(b.holdDays));
        return names;
    }();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.command) + " " + (r.args.empty() ? "" : r.args[0]));
        EXPECT_EQ(run(r.command, r.args), CLI_USAGE);
        EXPECT_NE(text(err).find(r.message), std::string::npos) << text(err);
        EXPECT_EQ(text(out), "");
        EXPECT_EQ(store(), before);
        std::vector<std::string> names;
        for (const Board& b : app.boards.boards)
            names.push_back(b.name + std::to_string(b.holdDays));
        EXPECT_EQ(names, table);
    }
}

// Archiving copies: a@x stays message 1 of /T, which is why b@x can still be addressed as number 2
// by the later command.
TEST_F(BoardCli, ArchiveIntoTheMainArchiveOrANamedArchiveBoard) {
    ASSERT_EQ(run("archive", {"/T", "1"}), 0) << text(err);
    EXPECT_EQ(ids(BOARD_ARCHIVE), (std::vector<std::string>{"c@x", "a@x"}));
    addBoard(">> PRIVAT");
    // The main archive is refused as a source even when a valid archive board is named as the
    // target.
    ASSERT_EQ(run("archive", {"1", "1", ">> PRIVAT"}), CLI_USAGE);
    ASSERT_EQ(run("archive", {"/T", "2", ">> PRIVAT"}), 0) << text(err);
    EXPECT_EQ(ids(">> PRIVAT"), (std::vector<std::string>{"b@x"}));
    // The board list keeps the new last arrival.
    BoardTable saved;
    loadBoardList(ui, app.box.boardList, saved);
    // The table was read back from disk, so a non-zero value shows that the archive command saved
    // the list itself.
    EXPECT_NE(
        saved.boards[static_cast<std::size_t>(*boardIndexByName(saved, ">> PRIVAT"))].lastArrival,
        0u);
}

TEST_F(BoardCli, ExtractWritesTheBodyAsStoredAndPrintsThePath) {
    IndexRecord r;
    r.flags = FLAG_BINARY;
    r.recipients = {"/T"};
    r.messageId = "bin@x";
    r.subject = "daten.bin";
    r.commentLength = 4;
    // Becomes message 3, after the two from SetUp. The length 7 is given because the body contains
    // a zero byte, at which a plain C string would end. The first 4 bytes are the comment "Komm",
    // so the extracted file must hold the remaining 3.
    appendMessage(app.box.messageDir, app.boards.boards[static_cast<std::size_t>(board)], r,
                  std::string("Komm\0\x81\xff", 7));
    // Message 4 is text with bytes above 0x7F, which must come out unconverted. The literal is
    // split because the "e" would otherwise be read as another hex digit of \xe1.
    addMessage(board, {"t@x", "", "Text", "hans@box.zer", test::AFTER, 0,
                       "Gr\x81\xe1"
                       "e\r\n"});
    const std::string target = tmp.path() + "aus/daten.bin";
    std::filesystem::create_directories(tmp.path() + "aus");
    // The same target is extracted twice. The second run finds daten.bin taken, writes daten0.bin
    // beside it and prints that name, so an existing file is not overwritten.
    for (const char* expected : {"daten.bin", "daten0.bin"}) {
        ASSERT_EQ(run("extract", {"/T", "3", target}), 0) << text(err);
        EXPECT_EQ(text(out), tmp.path() + "aus/" + expected + "\n");
        EXPECT_EQ(test::readFile(tmp.path() + "aus/" + expected), std::string("\0\x81\xff", 3));
    }
    ASSERT_EQ(run("extract", {"/T", "4", tmp.path() + "aus/text.txt"}), 0);
    EXPECT_EQ(test::readFile(tmp.path() + "aus/text.txt"),
              "Gr\x81\xe1"
              "e\r\n");
    // A directory that is not there: the write fails, nothing is left.
    EXPECT_EQ(run("extract", {"/T", "4", tmp.path() + "fehlt/x"}), 1);
    // The missing directory must not be created on the way to the failure either. The status is 1
    // here, unlike CLI_USAGE for refused arguments.
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "fehlt"));
}

// A write that fails half-way (the file size limit): status 1, and neither the file nor
// what was written beside it is left.
TEST_F(BoardCli, ExtractThatFailsHalfWayLeavesNothing) {
    // 8192 bytes against the limit of 4096 set below, so the write starts normally and fails part
    // of the way through.
    addMessage(board, {"g@x", "", "Gross", "hans@box.zer", test::AFTER, 0, std::string(8192, 'y')});
    const std::string dir = tmp.path() + "aus/";
    std::filesystem::create_directories(dir);
    // Runs in the child process of EXPECT_EXIT, because the size limit and the ignored signal
    // apply to a whole process and would disturb the other tests. Without SIG_IGN, SIGXFSZ would
    // kill the child at the limit; ignored, it lets the write return an error that the command can
    // handle.
    const auto extractUnderLimit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int status = run("extract", {"/T", "3", dir + "gross.txt"});
        // The child reports through stderr, which EXPECT_EXIT matches against its pattern; left=0
        // means the directory is empty.
        std::fprintf(stderr, "status=%d left=%d\n", status, std::filesystem::is_empty(dir) ? 0 : 1);
        // Ends the child at once, without exit handlers. The exit code is a constant 0, as the
        // command's own status is already in the printed line.
        std::_Exit(0);
    };
    EXPECT_EXIT(extractUnderLimit(), ::testing::ExitedWithCode(0), "status=1 left=0");
}

TEST_F(BoardCli, NewBoardAndEditBoardStoreWhatTheDialogStores) {
    ASSERT_EQ(run("newboard", {">> Privat", "--hold", "30", "--comment", "Meins\r\n"}), 0)
        << text(err);
    // The name is stored and printed in upper case.
    EXPECT_EQ(text(out), ">> PRIVAT\n");
    BoardTable saved;
    loadBoardList(ui, app.box.boardList, saved);
    ASSERT_EQ(saved.boards[4].name, ">> PRIVAT");  // sorted before the path boards
    EXPECT_EQ(saved.boards[5].name, "/T");
    EXPECT_EQ(saved.boards[4].holdDays, 30);
    // Carriage return and line feed each become a space, so the comment stays on one line.
    EXPECT_EQ(saved.boards[4].comment, "Meins  ");

    // Three settings change in one command, and /T is found under its old name although the same
    // call renames it.
    ASSERT_EQ(run("editboard", {"/T", "--hold", "3", "--name", "/neu/t", "--comment", "c"}), 0)
        << text(err);
    ASSERT_EQ(run("editboard", {"1", "--hold", "365"}), 0);
    loadBoardList(ui, app.box.boardList, saved);
    // Looked up by name because the rename can move the board to another place in the sorted
    // table.
    const std::optional<int> renamed = boardIndexByName(saved, "/NEU/T");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(saved.boards[static_cast<std::size_t>(*renamed)].holdDays, 3);
    EXPECT_EQ(saved.boards[static_cast<std::size_t>(*renamed)].comment, "c");
    // A fixed board accepts new hold days, while its name stays as it was.
    EXPECT_EQ(saved.boards[BOARD_ARCHIVE].holdDays, 365);
    EXPECT_EQ(saved.boards[BOARD_ARCHIVE].name, ARCHIVE_BOARD_NAME);
}

TEST_F(BoardCli, DeleteAndCrunchKeepHeldMessages) {
    addMessage(board, {"d@x", "", "Neu"});
    // Number 3 is the new d@x, number 2 the held b@x. A held message is passed over without an
    // error: the status is 0 and the count says 1, not 2.
    ASSERT_EQ(run("delete", {"/T", "2", "3"}), 0) << text(err);
    EXPECT_EQ(text(out), "1 Nachricht gelöscht\n");
    EXPECT_EQ(ids("/T"), (std::vector<std::string>{"a@x", "b@x"}));
    // /T holds for one day: a@x has expired, b@x is held. The archive holds for ever.
    ASSERT_EQ(run("crunch", {}), 0) << text(err);
    EXPECT_EQ(text(out), "Insgesamt wurden <1> Nachrichten gelöscht\n");
    EXPECT_EQ(ids("/T"), (std::vector<std::string>{"b@x"}));
    EXPECT_EQ(ids(BOARD_ARCHIVE), (std::vector<std::string>{"c@x"}));
    // With a board named, crunch is limited to that board; the held message survives this second
    // run too.
    ASSERT_EQ(run("crunch", {"/T"}), 0);
    EXPECT_EQ(ids("/T"), (std::vector<std::string>{"b@x"}));
}

TEST_F(BoardCli, DeleteBoardQueuesTheUnsubscribeMessage) {
    addBoard("/U");
    ASSERT_EQ(run("deleteboard", {"/U"}), 0) << text(err);
    // Just this call asks for the cancellation. /U was deleted without the switch, so it must not
    // appear in the queued body.
    ASSERT_EQ(run("deleteboard", {"/T", "--unsubscribe"}), 0) << text(err);
    EXPECT_EQ(text(out), "1 Brett gelöscht\n");
    BoardTable saved;
    loadBoardList(ui, app.box.boardList, saved);
    EXPECT_FALSE(boardIndexByName(saved, "/T"));
    EXPECT_FALSE(boardIndexByName(saved, "/U"));
    MessageList list;
    loadMessageList(ui, list, app.box.messageDir, app.boards.boards[BOARD_OUTGOING]);
    // The request waits as a message on the outgoing board, and there is one of it for the two
    // deletions.
    ASSERT_EQ(recordCount(list), 1);
    EXPECT_EQ(recordField(list, 1, SLOT_SUBJECT), "Bretter abbestellen");
    std::string body;
    readMessageBody(list, 1, body);
    EXPECT_EQ(body, "/T\r\n");
}

}  // namespace
}  // namespace lv
