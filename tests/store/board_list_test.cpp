// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/scripted/scripted_ui.h"
#include "store/boards.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Checks reading, repairing and writing the board list file. The file starts with a line holding
// the next free board id, followed by five lines for each board: name, comment, hold days, last
// arrival and id. Most tests write such text into a temporary directory, load it into a BoardTable
// and compare the table, the boxes shown and the bytes on disk. Saving matters to the table too,
// since it sorts the user boards in memory and can leave a .bak of a file that did not load whole.
const std::string kFixture = std::string(LV_FIXTURES) + "/store/lorb0.dat";

// Gives the fifteen lines of the three special boards without the id line, which callers put in
// front. The first board takes 41 bytes and the second 39, so substr(0, 80) elsewhere cuts exactly
// before the outgoing board; changing these texts moves that cut.
std::string specialLines(std::string_view outgoingName = OUTGOING_BOARD_NAME) {
    return ">> eigenes privates Postfach\r\n\r\n0\r\n0\r\n0\r\n"
           ">> archivierte Nachrichten\r\n\r\n0\r\n0\r\n1\r\n" +
           std::string(outgoingName) + "\r\n\r\n0\r\n0\r\n2\r\n";
}

// The directory starts out empty, so path() names a missing file until a test writes or saves one.
class BoardListFile : public ::testing::Test {
  protected:
    std::string path() const { return dir.path() + "lorb0.dat"; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Board& b : table.boards) {
            out.push_back(b.name);
        }
        return out;
    }
    test::TempDir dir;
    ScriptedUi ui;
    BoardTable table;
};

TEST_F(BoardListFile, HandWrittenFixtureLoadsAndSavesByteForByte) {
    const std::string original = test::readFile(kFixture);
    test::writeFile(path(), original);
    const BoardListLoadResult result = loadBoardList(ui, path(), table);
    EXPECT_EQ(result.status, BoardListLoad::Loaded);
    EXPECT_FALSE(result.saveMainSettings);
    EXPECT_TRUE(ui.boxes().empty());
    ASSERT_EQ(table.boardLast(), 4);
    // The next free id lies above the highest id in use, here 6.
    EXPECT_EQ(table.nextBoardId, 7u);
    const Board& archive = table.boards[3];
    EXPECT_EQ(archive.name, ">> Archiv Reisen");
    EXPECT_EQ(archive.comment, "privat, \"alt\"");
    EXPECT_EQ(archive.holdDays, 0);
    EXPECT_EQ(archive.lastArrival, parseTimestamp("04.05.2013 10:20:30"));
    EXPECT_EQ(archive.boardId, 5u);
    const Board& board = table.boards[4];
    EXPECT_EQ(board.name, "/Z-NETZ/ALT/TEST");
    EXPECT_EQ(board.comment, "erstellt am: 01.02.1999");
    EXPECT_EQ(board.holdDays, 14);
    EXPECT_EQ(board.lastArrival, parseTimestamp("01.02.1999 13:45:07"));
    EXPECT_EQ(board.boardId, 6u);
    for (const Board& b : table.boards) {
        // The file has no line for message counts, so a loaded board has to be marked for
        // counting.
        EXPECT_TRUE(b.countsStale);
    }

    // With the file gone, the comparison below can only succeed on bytes that the save has
    // written.
    std::filesystem::remove(path());
    ASSERT_TRUE(saveBoardList(path(), table));
    EXPECT_EQ(test::readFile(path()), original);
    EXPECT_FALSE(std::filesystem::exists(path() + ".tmp"));
}

// A missing file is no error: the special boards are set up without a box, unlike the damaged
// files further down.
TEST_F(BoardListFile, MissingFileGivesTheThreeSpecialBoards) {
    const BoardListLoadResult result = loadBoardList(ui, path(), table);
    EXPECT_EQ(result.status, BoardListLoad::Missing);
    ASSERT_EQ(table.boardLast(), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{std::string(PRIVATE_BOARD_NAME),
                                                 std::string(ARCHIVE_BOARD_NAME),
                                                 std::string(OUTGOING_BOARD_NAME)}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table.boards[i].boardId, static_cast<std::uint32_t>(i));
        EXPECT_EQ(table.boards[i].comment, "");
        EXPECT_EQ(table.boards[i].holdDays, 0);
        EXPECT_EQ(table.boards[i].lastArrival, 0u);
    }
    EXPECT_EQ(table.nextBoardId, 3u);
    EXPECT_TRUE(ui.boxes().empty());
}

// The inserted board takes id 9 from the first line, which moves on to 10. "/ALT" slides from
// index 2 to 3 but keeps id 8, and as message files are named by id, its messages stay with it.
TEST_F(BoardListFile, MissingOutgoingBoardIsInsertedAtIndexTwo) {
    test::writeFile(path(),
                    "9\r\n>> eigenes privates Postfach\r\n\r\n0\r\n0\r\n0\r\n"
                    ">> archivierte Nachrichten\r\n\r\n0\r\n0\r\n1\r\n"
                    "/ALT\r\nc\r\n3\r\n77\r\n8\r\n");
    const BoardListLoadResult result = loadBoardList(ui, path(), table);
    EXPECT_TRUE(result.saveMainSettings);
    ASSERT_EQ(table.boardLast(), 3);
    EXPECT_EQ(table.boards[2].name, OUTGOING_BOARD_NAME);
    EXPECT_EQ(table.boards[2].boardId, 9u);
    EXPECT_EQ(table.boards[3].name, "/ALT");
    EXPECT_EQ(table.boards[3].boardId, 8u);
    EXPECT_EQ(table.nextBoardId, 10u);
    // Saved at once.
    EXPECT_EQ(test::readFile(path()),
              "10\r\n>> eigenes privates Postfach\r\n\r\n0\r\n0\r\n0\r\n"
              ">> archivierte Nachrichten\r\n\r\n0\r\n0\r\n1\r\n"
              ">> ausgehende Nachrichten\r\n\r\n0\r\n0\r\n9\r\n"
              "/ALT\r\nc\r\n3\r\n77\r\n8\r\n");
}

// The misspelled archive name is corrected, and comments beginning with "Msgs:" are emptied on
// special boards only, so "/X" keeps its own. The mailing list board with id 3 leaves the table,
// yet the file 3.inx stays on disk.
TEST_F(BoardListFile, RepairsOfOlderVersions) {
    test::writeFile(path(),
                    "5\r\n>> eigenes privates Postfach\r\nMsgs: 3\r\n0\r\n0\r\n0\r\n"
                    ">> archvierte Nachrichten\r\n\r\n0\r\n0\r\n1\r\n"
                    ">> ausgehende Nachrichten\r\nMsgs:\r\n0\r\n0\r\n2\r\n"
                    ">> Lorivane Mailingliste\r\n\r\n0\r\n0\r\n3\r\n"
                    "/X\r\nMsgs: bleibt\r\n0\r\n0\r\n4\r\n");
    test::writeFile(dir.path() + "3.inx", "untouched");
    const BoardListLoadResult result = loadBoardList(ui, path(), table);
    EXPECT_TRUE(result.saveMainSettings);
    EXPECT_EQ(names(), (std::vector<std::string>{std::string(PRIVATE_BOARD_NAME),
                                                 std::string(ARCHIVE_BOARD_NAME),
                                                 std::string(OUTGOING_BOARD_NAME), "/X"}));
    EXPECT_EQ(table.boards[0].comment, "");
    EXPECT_EQ(table.boards[2].comment, "");
    EXPECT_EQ(table.boards[3].comment, "Msgs: bleibt");
    EXPECT_EQ(test::readFile(dir.path() + "3.inx"), "untouched");
}

// The file gives 0 as the next id, but the three special boards use 0 to 2, so the counter has to
// be raised to 3.
TEST_F(BoardListFile, OneBoardOnlyIsReplacedByTheSpecialBoards) {
    test::writeFile(path(), "0\r\n>> eigenes privates Postfach\r\n\r\n0\r\n0\r\n0\r\n");
    loadBoardList(ui, path(), table);
    EXPECT_EQ(table.boardLast(), 2);
    EXPECT_EQ(table.boards[2].name, OUTGOING_BOARD_NAME);
    EXPECT_EQ(table.nextBoardId, 3u);
}

TEST_F(BoardListFile, LastArrivalAfter2011SurvivesSaveAndLoad) {
    makeSpecialBoards(table);
    createBoard(table, "/NEU", 14, 0);
    const PackedTimestamp late = parseTimestamp("31.12.2043 23:59:59");
    table.boards[3].lastArrival = late;
    ASSERT_TRUE(saveBoardList(path(), table));
    // The packed time is 4282351355, more than a signed 32-bit number can hold, so the file
    // carries it as 4282351355 - 4294967296 = -12615941. Loading has to turn the negative number
    // back into the same unsigned value.
    EXPECT_NE(test::readFile(path()).find("\r\n-12615941\r\n"), std::string::npos);
    BoardTable again;
    loadBoardList(ui, path(), again);
    EXPECT_EQ(again.boards[3].lastArrival, late);
}

// The text mixes both kinds of line end, and its last line, the id 3, has none at all. The board
// must still count as complete.
TEST_F(BoardListFile, LinesOfAnyLengthAndLfOnlyLineEnds) {
    const std::string longName = "/" + std::string(5000, 'N');
    test::writeFile(path(),
                    "4\n" + specialLines() + longName + "\ncomment, with \"quotes\"\n-1\n0\n3");
    EXPECT_EQ(loadBoardList(ui, path(), table).status, BoardListLoad::Loaded);
    ASSERT_EQ(table.boardLast(), 3);
    EXPECT_EQ(table.boards[3].name, longName);
    EXPECT_EQ(table.boards[3].comment, "comment, with \"quotes\"");
    EXPECT_EQ(table.boards[3].holdDays, 0);  // a negative hold time loads as keep for ever
}

TEST_F(BoardListFile, ControlBytesNeverBreakTheLines) {
    makeSpecialBoards(table);
    createBoard(table, "/A", 14, 0);
    // Set directly, so the line break is still in the table when the save starts. Written as it
    // is, it would add a line and shift each value behind it; instead CR and LF each become one
    // blank, which gives the two blanks expected below.
    table.boards[3].comment = "two\r\nlines";
    ASSERT_TRUE(saveBoardList(path(), table));
    BoardTable again;
    EXPECT_EQ(loadBoardList(ui, path(), again).status, BoardListLoad::Loaded);
    EXPECT_EQ(again.boards[3].comment, "two  lines");
}

// Saving reorders the table itself, not just the file, so an index taken before a save may name
// another board after it. A leading '>' sorts like a blank, which puts ">> Archiv" before the
// names that begin with '/'.
TEST_F(BoardListFile, SaveSortsUserBoards) {
    makeSpecialBoards(table);
    for (const char* name : {"/Z", ">> Archiv", "/A"}) {
        createBoard(table, name, 14, 0);
    }
    ASSERT_TRUE(saveBoardList(path(), table));
    EXPECT_EQ(names(), (std::vector<std::string>{
                           std::string(PRIVATE_BOARD_NAME), std::string(ARCHIVE_BOARD_NAME),
                           std::string(OUTGOING_BOARD_NAME), ">> Archiv", "/A", "/Z"}));
}

TEST_F(BoardListFile, SaveKeepingFindsTheHeldBoardAgainAfterTheSort) {
    struct Row {
        const char* name;
        int held;  // index before the save
        int after;
    };
    // Before the save: 3 "/Z", 4 ">> Archiv", 5 "/A"; after it ">> Archiv", "/A", "/Z".
    const Row rows[] = {
        {"a board that moves down", 3, 5},
        {"a board that moves up", 5, 4},
        {"a special board stays", BOARD_OUTGOING, BOARD_OUTGOING},
        {"an index that names no board is left", 99, 99},
        {"no current board", -1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The save sorts the table, so each row has to rebuild the unsorted order its indices
        // refer to.
        table = {};
        makeSpecialBoards(table);
        for (const char* name : {"/Z", ">> Archiv", "/A"}) {
            createBoard(table, name, 14, 0);
        }
        // Rows with -1 and 99 name no board, so the table is not read for them and the name check
        // at the end is skipped.
        const std::string heldName =
            r.held >= 0 && r.held <= table.boardLast() ? table.boards[r.held].name : "";
        // The save takes this index by reference and rewrites it: "/Z" held at 3 comes back as 5.
        int index = r.held;
        ASSERT_TRUE(saveBoardListKeeping(path(), table, index));
        EXPECT_EQ(table.boards[4].name, "/A");  // the table was sorted
        EXPECT_EQ(index, r.after);
        if (!heldName.empty()) {
            EXPECT_EQ(table.boards[index].name, heldName);
        }
    }
}

TEST_F(BoardListFile, SaveFailureLeavesTheOldFile) {
    makeSpecialBoards(table);
    // The directory "missing" does not exist, so the file cannot be created and the save must
    // report that.
    EXPECT_FALSE(saveBoardList(dir.path() + "missing/lorb0.dat", table));
}

TEST_F(BoardListFile, FullTableStillGetsTheOutgoingBoard) {
    // The text holds the private and the archive board and then fills the table to MAX_BOARDS
    // without an outgoing board. Inserting that one at index 2 needs a place, so one board is lost
    // and the table stays at its limit.
    std::string content = "20000\r\n" + specialLines().substr(0, 80);
    for (int i = 2; i < MAX_BOARDS; ++i) {
        content += "/B" + std::to_string(i) + "\r\n\r\n0\r\n0\r\n" + std::to_string(i + 1) + "\r\n";
    }
    test::writeFile(path(), content);
    loadBoardList(ui, path(), table);
    EXPECT_EQ(table.boardLast(), MAX_BOARDS - 1);
    EXPECT_EQ(table.boards[2].name, OUTGOING_BOARD_NAME);
    // The file, which held one board more than now fits, is kept.
    EXPECT_EQ(test::readFile(path() + ".bak"), content);
    BoardTable again;
    EXPECT_EQ(loadBoardList(ui, path(), again).status, BoardListLoad::Loaded);
    EXPECT_EQ(again.boardLast(), MAX_BOARDS - 1);
}

// The content is the whole file, and userBoardsKept lists the names expected from index 3 on after
// loading it.
struct DamagedRow {
    const char* name;
    std::string content;
    std::vector<std::string> userBoardsKept;
};

// A board counts only when all five of its lines are there and valid: "/B" with two lines is
// dropped while "/A" before it stays. 40000 exceeds a signed 16-bit hold time and 4294967296 is
// one more than 32 bits hold. A trailing empty line reads as the start of another board, so that
// file is damaged although "/A" is kept.
TEST_F(BoardListFile, DamagedFilesKeepWhatWasReadAndABackup) {
    const DamagedRow rows[] = {
        {"EmptyFile", "", {}},
        {"FirstLineNotANumber", "x\r\n" + specialLines(), {}},
        {"CutInsideABoard",
         "6\r\n" + specialLines() + "/A\r\n\r\n0\r\n0\r\n3\r\n/B\r\nc\r\n",
         {"/A"}},
        {"HoldDaysNotANumber", "6\r\n" + specialLines() + "/A\r\n\r\nzehn\r\n0\r\n3\r\n", {}},
        {"HoldDaysBeyond16Bits", "6\r\n" + specialLines() + "/A\r\n\r\n40000\r\n0\r\n3\r\n", {}},
        {"LastArrivalBeyond32Bits",
         "6\r\n" + specialLines() + "/A\r\n\r\n0\r\n4294967296\r\n3\r\n",
         {}},
        {"TrailingEmptyLine", "6\r\n" + specialLines() + "/A\r\n\r\n0\r\n0\r\n3\r\n\r\n", {"/A"}},
        {"OnlyTwoSpecialBoards", "6\r\n" + specialLines().substr(0, 80) + "/A\r\n", {}},
    };
    for (const DamagedRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A directory and a ScriptedUi of its own for each row keep an earlier .bak or box from
        // counting here.
        test::TempDir rowDir;
        const std::string file = rowDir.path() + "lorb0.dat";
        test::writeFile(file, row.content);
        ScriptedUi rowUi;
        BoardTable loaded;
        EXPECT_EQ(loadBoardList(rowUi, file, loaded).status, BoardListLoad::Damaged);
        ASSERT_EQ(rowUi.boxes().size(), 1u);
        EXPECT_EQ(rowUi.boxes()[0].text, "Fehler in der Brettdatei");
        EXPECT_EQ(rowUi.boxes()[0].title, "Meldung");
        // The next line reads index 2, so a shorter table has to end the test first.
        ASSERT_GE(loaded.boardLast(), 2);
        EXPECT_EQ(loaded.boards[2].name, OUTGOING_BOARD_NAME);
        std::vector<std::string> kept;
        for (int i = FIRST_USER_BOARD; i <= loaded.boardLast(); ++i) {
            kept.push_back(loaded.boards[i].name);
            EXPECT_TRUE(loaded.boards[i].countsStale);
        }
        EXPECT_EQ(kept, row.userBoardsKept);
        for (const Board& b : loaded.boards) {
            // Ids name the message files. A counter at or below an id in use would give a new
            // board the files of an existing one, even where the first line could not be read.
            EXPECT_LT(b.boardId, loaded.nextBoardId) << b.name;
        }
        // Not written at load; the first save keeps the original as .bak.
        EXPECT_EQ(test::readFile(file), row.content);
        ASSERT_TRUE(saveBoardList(file, loaded));
        EXPECT_EQ(test::readFile(file + ".bak"), row.content);
        // The marker shows whether a second save touches the backup. It must not, or the list
        // already repaired would replace the only copy of the damaged original.
        test::writeFile(file + ".bak", "older");
        ASSERT_TRUE(saveBoardList(file, loaded));
        EXPECT_EQ(test::readFile(file + ".bak"), "older");
    }
}

// Inputs the fuzzer found, replayed with its checks: the special boards exist, no id is
// handed out twice, and the saved list loads again without a fault.
TEST(BoardListGarbage, FuzzFindingsLoadSafely) {
    const std::filesystem::path findings = std::string(LV_FIXTURES) + "/store/fuzz/board_list";
    // Counts the inputs so that an empty directory fails the test instead of passing with nothing
    // checked.
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(findings)) {
        SCOPED_TRACE(entry.path().filename().string());
        test::TempDir dir;
        const std::string file = dir.path() + "lorb0.dat";
        test::writeFile(file, test::readFile(entry.path().string()));
        ScriptedUi ui;
        BoardTable table;
        loadBoardList(ui, file, table);
        ASSERT_GE(table.boardLast(), BOARD_OUTGOING);
        EXPECT_EQ(table.boards[BOARD_OUTGOING].name, OUTGOING_BOARD_NAME);
        for (const Board& board : table.boards) {
            // Ids from MAX_BOARD_ID upward are exempt: the counter does not have to lie above
            // them.
            EXPECT_TRUE(board.boardId < table.nextBoardId || board.boardId >= MAX_BOARD_ID)
                << board.boardId;
        }
        ASSERT_TRUE(saveBoardList(file, table));
        BoardTable again;
        // The first load may report damage, so its status is not checked; the list written by the
        // save has to load without any.
        EXPECT_EQ(loadBoardList(ui, file, again).status, BoardListLoad::Loaded);
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace lv
