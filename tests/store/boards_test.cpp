// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/boards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// The save order exactly as the file format has always produced it: passes of a bubble
// sort over boards 3 .. last until one makes no swap.
void literalBubbleSort(std::vector<Board>& boards) {
    // A leading '>' counts as a blank, and only the first one, so ">> A" compares as " > A". The
    // bytes are compared unsigned, because with a signed char 0xC4 would sort before ASCII instead
    // of after it.
    auto key = [](const std::string& name) {
        std::string k = name;
        if (!k.empty() && k[0] == '>') {
            k[0] = ' ';
        }
        return std::vector<unsigned char>(k.begin(), k.end());
    };
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Starting at FIRST_USER_BOARD leaves the special boards in place. Writing i + 1 < size
        // avoids size - 1, which would wrap around on an empty vector.
        for (std::size_t i = FIRST_USER_BOARD; i + 1 < boards.size(); ++i) {
            // The comparison is strict, so boards with equal keys are not swapped and keep their
            // order. With <= two equal neighbours would swap in each pass and the loop would not
            // end.
            if (key(boards[i + 1].name) < key(boards[i].name)) {
                std::swap(boards[i], boards[i + 1]);
                swapped = true;
            }
        }
    }
}

// Boards are pushed directly because createBoard refuses names such as "/A/" and replaces control
// bytes, while the sort has to cope with any name. Ids are handed out from 3 in the order of the
// names, so they record where each board started.
BoardTable tableOf(const std::vector<std::string>& names) {
    BoardTable table;
    makeSpecialBoards(table);
    for (const std::string& name : names) {
        Board board;
        board.name = name;
        board.boardId = table.nextBoardId++;
        table.boards.push_back(board);
    }
    return table;
}

// Orders are compared by id because names may repeat: two boards called "/A" changing places would
// not show in a list of names.
std::vector<std::uint32_t> idsOf(const std::vector<Board>& boards) {
    std::vector<std::uint32_t> ids;
    for (const Board& b : boards) {
        ids.push_back(b.boardId);
    }
    return ids;
}

TEST(BoardSort, SameOrderAsTheLiteralBubbleSort) {
    // Equal keys (">abc" and " abc", the two "/A") must keep their order as the bubble
    // sort keeps it; bytes above 0x7F sort after ASCII.
    const std::vector<std::string> names = {"/Z-NETZ/ALT/B",
                                            "/z-netz/alt/a",
                                            ">abc",
                                            " abc",
                                            "/A",
                                            ">> Archiv",
                                            "/A",
                                            "",
                                            ">",
                                            "/A/",
                                            "\xC4RGER",
                                            "/Z-NETZ/ALT/A",
                                            ">!",
                                            "!x",
                                            ">>",
                                            "/A/B",
                                            "~",
                                            ">> <liste@host.de>"};
    BoardTable fast = tableOf(names);
    // The copy has to be taken before sortBoards, which works in place; both sorts must start from
    // the same order.
    std::vector<Board> expected = fast.boards;
    literalBubbleSort(expected);
    sortBoards(fast);
    EXPECT_EQ(idsOf(fast.boards), idsOf(expected));
    // The empty name has an empty key and comes before ">", whose key is a single blank. That
    // blank is in turn a prefix of keys such as " abc", so ">" comes second.
    EXPECT_EQ(fast.boards[3].name, "");
    EXPECT_EQ(fast.boards[4].name, ">");
}

TEST(BoardSort, SameOrderOnRandomNames) {
    // The fixed seed gives the same names on each run, so a failure can be repeated.
    std::mt19937 random(4711);
    const std::string alphabet = "> /aAzZ!~\xE4";
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
        std::string name;
        // Lengths run from 0 to 4 over ten characters, so 400 names are bound to contain repeats,
        // and '>' beside ' ' adds different names with equal keys. These show whether the sort
        // keeps the order of equals.
        const int length = static_cast<int>(random() % 5);
        for (int j = 0; j < length; ++j) {
            name += alphabet[random() % alphabet.size()];
        }
        names.push_back(name);
    }
    BoardTable fast = tableOf(names);
    std::vector<Board> expected = fast.boards;
    literalBubbleSort(expected);
    sortBoards(fast);
    EXPECT_EQ(idsOf(fast.boards), idsOf(expected));
}

// "/B" starts at index 3 and moves to 4 behind "/A". Its message count has to move with it, or the
// count would be shown for the wrong board.
TEST(BoardSort, SpecialBoardsAndTransientFieldsTravel) {
    BoardTable table = tableOf({"/B", "/A"});
    table.boards[3].messageCount = 7;
    table.boards[3].countsStale = false;
    sortBoards(table);
    EXPECT_EQ(table.boards[0].name, PRIVATE_BOARD_NAME);
    EXPECT_EQ(table.boards[1].name, ARCHIVE_BOARD_NAME);
    EXPECT_EQ(table.boards[2].name, OUTGOING_BOARD_NAME);
    EXPECT_EQ(table.boards[4].name, "/B");
    EXPECT_EQ(table.boards[4].messageCount, 7);
    EXPECT_FALSE(table.boards[4].countsStale);
}

TEST(CreateBoard, TakesHoldTimeCommentAndTheNextId) {
    BoardTable table;
    makeSpecialBoards(table);
    // The time passed in only supplies the date in the comment; lastArrival stays 0 because no
    // message has arrived yet.
    const auto index =
        createBoard(table, "/Z-NETZ/NEU", DEFAULT_HOLD_DAYS, parseTimestamp("09.03.2026 10:11:12"));
    ASSERT_TRUE(index.has_value());
    const Board& board = table.boards[*index];
    EXPECT_EQ(*index, 3);
    EXPECT_EQ(board.name, "/Z-NETZ/NEU");
    EXPECT_EQ(board.comment, "erstellt am: 09.03.2026");
    EXPECT_EQ(board.holdDays, 14);
    EXPECT_EQ(board.lastArrival, 0u);
    EXPECT_EQ(board.boardId, 3u);
    EXPECT_TRUE(board.countsStale);
    EXPECT_EQ(table.nextBoardId, 4u);
}

TEST(CreateBoard, ControlBytesInTheNameBecomeBlanks) {
    BoardTable table;
    makeSpecialBoards(table);
    // Each control byte turns into one blank, so CR LF leaves two and the final 0x1F leaves one at
    // the end, which is not trimmed.
    const auto index = createBoard(table, "/A\r\nB\tC\x1F", 14, 0);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(table.boards[*index].name, "/A  B C ");
}

TEST(CreateBoard, ANameWithAnEmptyLevelNamesNoBoard) {
    struct Row {
        const char* name;
        bool created;
    } rows[] = {
        {"/", false},          {"/A/", false},   {"/A//B", false},
        {"//A", false},        {"/A/B/", false}, {"/A", true},
        {"/A/B", true},        {"/ ", true},     {">> Liste <a@b.de>", true},
        {">> http://x", true},
    };
    for (const Row& r : rows) {
        BoardTable table;
        makeSpecialBoards(table);
        // namesBoard and createBoard must give the same verdict, since callers may ask the first
        // before using the second.
        EXPECT_EQ(namesBoard(r.name), r.created) << r.name;
        EXPECT_EQ(createBoard(table, r.name, 14, 0).has_value(), r.created) << r.name;
        EXPECT_EQ(table.boardLast(), r.created ? FIRST_USER_BOARD : BOARD_OUTGOING) << r.name;
        // A refused name uses up no id.
        EXPECT_EQ(table.nextBoardId, r.created ? 4u : 3u) << r.name;
    }
}

TEST(CreateBoard, RefusedWhenTheTableIsFull) {
    BoardTable table;
    makeSpecialBoards(table);
    // The limit includes the three special boards, so MAX_BOARDS - 3 user boards fit.
    for (int i = FIRST_USER_BOARD; i < MAX_BOARDS; ++i) {
        ASSERT_TRUE(createBoard(table, "/B" + std::to_string(i), 14, 0).has_value());
    }
    EXPECT_EQ(table.boardLast(), MAX_BOARDS - 1);
    EXPECT_FALSE(createBoard(table, "/ONE/TOO/MANY", 14, 0).has_value());
    EXPECT_EQ(table.boardLast(), MAX_BOARDS - 1);
}

TEST(BoardIndexByName, ExactCaseSensitiveAmongUserBoards) {
    BoardTable table = tableOf({"/Z-NETZ/A", "/z-netz/a"});
    EXPECT_EQ(boardIndexByName(table, "/Z-NETZ/A"), 3);
    EXPECT_EQ(boardIndexByName(table, "/z-netz/a"), 4);
    EXPECT_FALSE(boardIndexByName(table, "/Z-NETZ/a").has_value());
    // Special boards are outside this lookup even under their exact name; createBoardIfMissing is
    // the one that finds them.
    EXPECT_FALSE(boardIndexByName(table, PRIVATE_BOARD_NAME).has_value());
    EXPECT_FALSE(boardIndexByName(table, OUTGOING_BOARD_NAME).has_value());
}

// A lookup comes after each change so that an outdated index would show. The sort turns /C, /A, /B
// into /A, /B, /C at 3 to 5, and deleting index 3 then moves "/C" to 4.
TEST(BoardIndexByName, FollowsCreationDeletionSortingAndRenames) {
    test::TempDir dir;
    BoardTable table = tableOf({"/C", "/A"});
    EXPECT_EQ(boardIndexByName(table, "/A"), 4);
    createBoard(table, "/B", 14, 0);
    EXPECT_EQ(boardIndexByName(table, "/B"), 5);
    sortBoards(table);
    EXPECT_EQ(boardIndexByName(table, "/A"), 3);
    EXPECT_EQ(boardIndexByName(table, "/C"), 5);
    deleteBoard(table, dir.path(), 3);
    EXPECT_EQ(boardIndexByName(table, "/C"), 4);
    EXPECT_FALSE(boardIndexByName(table, "/A").has_value());
    table.boards[4].name = "/D";
    // The name was written straight into the table, past the functions that change boards, so the
    // lookup has to be told. Code that renames a board this way needs the same call.
    invalidateBoardLookup(table);
    EXPECT_EQ(boardIndexByName(table, "/D"), 4);
    EXPECT_FALSE(boardIndexByName(table, "/C").has_value());
}

TEST(DeleteBoard, SpecialBoardsAreKept) {
    test::TempDir dir;
    BoardTable table = tableOf({"/A"});
    // The first three are special boards; 4 lies just behind the last board and -1 before the
    // first.
    for (int index : {0, 1, 2, 4, -1}) {
        EXPECT_FALSE(deleteBoard(table, dir.path(), index)) << index;
    }
    EXPECT_EQ(table.boardLast(), 3);
}

// tableOf gives "/A" id 3 and "/B" id 4. After the deletion "/B" sits at index 3 but still owns
// the files of id 4, which is why those must survive.
TEST(DeleteBoard, RemovesTheFilesAndMovesLaterBoardsDown) {
    test::TempDir dir;
    BoardTable table = tableOf({"/A", "/B"});
    test::writeFile(indexFilePath(dir.path(), 3), "x");
    test::writeFile(bodyFilePath(dir.path(), 3), "y");
    test::writeFile(indexFilePath(dir.path(), 4), "keep");
    ASSERT_TRUE(deleteBoard(table, dir.path(), 3));
    EXPECT_EQ(table.boardLast(), 3);
    EXPECT_EQ(table.boards[3].name, "/B");
    EXPECT_FALSE(std::filesystem::exists(indexFilePath(dir.path(), 3)));
    EXPECT_FALSE(std::filesystem::exists(bodyFilePath(dir.path(), 3)));
    EXPECT_EQ(test::readFile(indexFilePath(dir.path(), 4)), "keep");
}

class DeleteFromList : public ::testing::Test {
  protected:
    void SetUp() override {
        // The ten boards take indices 3 to 12, and the rows in the tests below refer to these
        // positions: "/B/X" is 9, "/B/Y" is 10, the list is 11 and ">> Archiv" is 12.
        table = tableOf({"/A/1", "/A/2", "/A/3/X", "/A/4", "/A/5", "/AB", "/B/X", "/B/Y",
                         ">> <liste@host.de>", ">> Archiv"});
        paths = {dir.path(), dir.path(), dir.path() + "lorb0.dat"};
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = FIRST_USER_BOARD; i <= table.boardLast(); ++i) {
            out.push_back(table.boards[i].name);
        }
        return out;
    }
    test::TempDir dir;
    BoardTable table;
    BoardDeletionPaths paths;
    ScriptedUi ui;
};

TEST_F(DeleteFromList, GroupRowAndALaterBoardRow) {
    // Answers are queued in the order of the questions: first whether to delete, then whether to
    // unsubscribe as well.
    ui.answerYesNo(true);
    ui.answerYesNo(false);
    // /B/X is at index 9 when the selection is made; the group's five boards go first.
    const std::vector<BoardListRow> rows = {{BoardListRow::Kind::Group, -1, "/A/"},
                                            {BoardListRow::Kind::Board, 9, ""},
                                            {BoardListRow::Kind::Board, 4, ""}};
    const BoardDeletionResult result = deleteBoardsFromList(ui, table, rows, paths);
    EXPECT_TRUE(result.asked);
    // Five boards lie under "/A/" and "/B/X" makes six. The row with index 4 is "/A/2", already
    // part of the group, and counts once.
    EXPECT_EQ(result.deleted, 6);
    // The rest is in sorted order rather than in that of SetUp, because the deletion also saves
    // the board list.
    EXPECT_EQ(names(),
              (std::vector<std::string>{">> <liste@host.de>", ">> Archiv", "/AB", "/B/Y"}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "result.lst"));
    EXPECT_TRUE(std::filesystem::exists(paths.boardListPath));
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].text, "Wirklich löschen?");
    EXPECT_EQ(ui.boxes()[0].title, "Sicherheitsabfrage");
    EXPECT_EQ(ui.boxes()[1].text, "Bretter auch abbestellen?");
}

TEST_F(DeleteFromList, UnsubscribeListLeavesOutLocalBoards) {
    ui.answerYesNo(true);
    ui.answerYesNo(true);
    const std::vector<BoardListRow> rows = {{BoardListRow::Kind::Board, 11, ""},
                                            {BoardListRow::Kind::Board, 10, ""},
                                            {BoardListRow::Kind::Group, -1, "/B/"}};
    const BoardDeletionResult result = deleteBoardsFromList(ui, table, rows, paths);
    EXPECT_EQ(result.deleted, 3);
    EXPECT_TRUE(result.unsubscribeReady);
    EXPECT_EQ(result.unsubscribeListPath, dir.path() + "result.lst");
    // The list board is deleted too but is local, so only the two names with '/' are written.
    // "/B/Y" was selected both by its row and by its group and still appears once.
    EXPECT_EQ(test::readFile(dir.path() + "result.lst"), "/B/Y\r\n/B/X\r\n");
}

TEST_F(DeleteFromList, OnlyLocalBoardsLeaveNothingToSend) {
    ui.answerYesNo(true);
    ui.answerYesNo(true);
    const BoardDeletionResult result =
        deleteBoardsFromList(ui, table, {{BoardListRow::Kind::Board, 12, ""}}, paths);
    EXPECT_EQ(result.deleted, 1);
    EXPECT_FALSE(result.unsubscribeReady);
    // The file is written even when it is empty, so callers have to go by unsubscribeReady and not
    // by whether the file exists.
    EXPECT_EQ(test::readFile(dir.path() + "result.lst"), "");
}

TEST_F(DeleteFromList, NoDeletesNothing) {
    ui.answerYesNo(false);
    const auto before = names();
    const BoardDeletionResult result =
        deleteBoardsFromList(ui, table, {{BoardListRow::Kind::Board, 3, ""}}, paths);
    // This is false although a box was shown: it turns true only once the first question is
    // answered with yes. After a no there is neither a second question nor a save.
    EXPECT_FALSE(result.asked);
    EXPECT_EQ(names(), before);
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(paths.boardListPath));
}

TEST_F(DeleteFromList, NoRowsAsksNothing) {
    EXPECT_EQ(deleteBoardsFromList(ui, table, {}, paths).deleted, 0);
    EXPECT_TRUE(ui.boxes().empty());
}

// A group row is its path and the boards under it; "/" alone is the whole tree, not a
// group, and a path without its closing '/' would take "/AB" with "/A".
TEST_F(DeleteFromList, AGroupRowTakesExactlyTheBoardsUnderIt) {
    sortBoards(table);  // as every save leaves it
    const auto before = names();
    for (const char* path : {"/", "/A", ""}) {
        ui.answerYesNo(true);
        ui.answerYesNo(false);
        EXPECT_EQ(
            deleteBoardsFromList(ui, table, {{BoardListRow::Kind::Group, -1, path}}, paths).deleted,
            0)
            << path;
        EXPECT_EQ(names(), before) << path;
    }
    // "/A/3/" matches "/A/3/X" alone, so a group deeper in the tree works like one at the top.
    ui.answerYesNo(true);
    ui.answerYesNo(false);
    EXPECT_EQ(
        deleteBoardsFromList(ui, table, {{BoardListRow::Kind::Group, -1, "/A/3/"}}, paths).deleted,
        1);
}

TEST_F(DeleteFromList, SpecialBoardRowsAreIgnored) {
    ui.answerYesNo(true);
    ui.answerYesNo(false);
    const BoardDeletionResult result = deleteBoardsFromList(
        ui, table, {{BoardListRow::Kind::Board, 1, ""}, {BoardListRow::Kind::Board, 2, ""}}, paths);
    // Even after a yes the special boards stay, and the last index is still 12.
    EXPECT_EQ(result.deleted, 0);
    EXPECT_EQ(table.boardLast(), 12);
}

}  // namespace
}  // namespace lv
