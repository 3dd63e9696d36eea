// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of the board edit dialog, a group's hold time and creating a board by name.

#include <gtest/gtest.h>

#include "store/board_edit.h"

namespace lv {
namespace {

// Checks the functions behind the board edit dialog: parsing its text fields, judging a new name,
// and changing or creating boards in a BoardTable. The parsers answer nullopt for input to refuse,
// while an empty field is valid and means 0. The table tests first make the three special boards,
// so the first board they create has index 3.
constexpr PackedTimestamp TODAY = packTimestamp(2026, 12, 24, 0, 0, 0);

// The leading number counts and the text behind it is ignored, so "12 Tage" gives 12 and text
// without a number gives 0. Negative values and those above 32767 are refused, but "-0" is simply
// 0.
TEST(BoardEdit, HoldDaysOfTheField) {
    struct Row {
        const char* text;
        std::optional<int> expected;
    } rows[] = {
        {"30", 30},
        {"", 0},
        {"  ", 0},
        {"abc", 0},
        {"12 Tage", 12},
        {"0", 0},
        {"-1", std::nullopt},
        {"-30", std::nullopt},
        {"-0", 0},
        {"32767", 32767},
        {"32768", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(parseHoldDays(r.text), r.expected) << '"' << r.text << '"';
    }
}

TEST(BoardEdit, LastArrivalOfTheField) {
    EXPECT_EQ(parseLastArrival(""), PackedTimestamp{0});
    EXPECT_EQ(parseLastArrival("24.12.2026 18:30:00"), packTimestamp(2026, 12, 24, 18, 30, 0));
    EXPECT_EQ(parseLastArrival("24.12.2026"), std::nullopt);
    EXPECT_EQ(parseLastArrival("32.12.2026 18:30:00"), std::nullopt);
    EXPECT_EQ(parseLastArrival("gestern"), std::nullopt);
}

TEST(BoardEdit, NameRefusals) {
    BoardTable table;
    makeSpecialBoards(table);
    const int linux = *createBoard(table, "/Z-NETZ/LINUX", 0, TODAY);
    createBoard(table, ">> PRIVAT", 0, TODAY);
    struct Row {
        const char* name;
        const char* entered;
        bool refused;
    } rows[] = {
        {"Empty", "", true},
        {"Blanks", "   ", true},
        {"TakenByAnother", ">> PRIVAT", true},
        {"ItsOwnName", "/Z-NETZ/LINUX", false},
        {"EmptyLevel", "/Z-NETZ//LINUX", true},
        {"SlashAlone", "/", true},
        {"EndsInSlash", "/Z-NETZ/", true},
        {"New", "/Z-NETZ/NEU", false},
        {"ListBoard", ">> LISTE <LISTE@HOST.DE>", false},
    };
    for (const Row& r : rows) {
        // The refusal is a text, and an empty one means the name is accepted. The index of the
        // edited board is passed along so that its own name does not count as taken.
        EXPECT_EQ(!boardNameRefusal(table, linux, r.entered).empty(), r.refused) << r.name;
    }
    EXPECT_EQ(boardNameFromText(">> Privat"), ">> PRIVAT");
    EXPECT_EQ(boardNameFromText("/ärger\tx"), "/\x8eRGER X");
}

// The boards get indices 3 to 6, and only "/Z-NETZ/ALT/A" and "/Z-NETZ/ALT/B/C" begin with the
// group path. Its closing '/' keeps out "/Z-NETZ/ALTE" and the board "/Z-NETZ/ALT" itself; a path
// without it, or "/" alone, changes nothing.
TEST(BoardEdit, GroupHoldTimeReachesExactlyTheBoardsBelowTheGroup) {
    BoardTable table;
    makeSpecialBoards(table);
    for (const char* name : {"/Z-NETZ/ALT/A", "/Z-NETZ/ALT/B/C", "/Z-NETZ/ALTE", "/Z-NETZ/ALT"}) {
        createBoard(table, name, 7, TODAY);
    }
    EXPECT_EQ(setGroupHoldDays(table, "/Z-NETZ/ALT/", 30), 2);
    EXPECT_EQ(table.boards[3].holdDays, 30);
    EXPECT_EQ(table.boards[4].holdDays, 30);
    EXPECT_EQ(table.boards[5].holdDays, 7);
    EXPECT_EQ(table.boards[6].holdDays, 7);
    EXPECT_EQ(setGroupHoldDays(table, "/", 1), 0);
    EXPECT_EQ(setGroupHoldDays(table, "/Z-NETZ", 1), 0);
}

TEST(BoardEdit, CreateBoardIfMissingLooksAtEveryBoardCaseSensitively) {
    BoardTable table;
    makeSpecialBoards(table);
    // The search includes the special boards, so the archive board is found at index 1 and no
    // second one is made.
    EXPECT_EQ(createBoardIfMissing(table, std::string(ARCHIVE_BOARD_NAME), 14, TODAY), 1);
    EXPECT_EQ(table.boardLast(), 2);
    const std::optional<int> made = createBoardIfMissing(table, "/MAPS/NEU", 14, TODAY);
    ASSERT_EQ(made, 3);
    EXPECT_EQ(table.boards[3].holdDays, 14);
    EXPECT_EQ(table.boards[3].comment, "erstellt am: 24.12.2026");
    EXPECT_EQ(table.boards[3].boardId, 3u);
    EXPECT_EQ(createBoardIfMissing(table, "/MAPS/NEU", 14, TODAY), 3);
    EXPECT_EQ(createBoardIfMissing(table, "/maps/neu", 14, TODAY), 4);
    EXPECT_EQ(table.nextBoardId, 5u);
    EXPECT_EQ(createBoardIfMissing(table, "/MAPS/", 14, TODAY), std::nullopt);
}

}  // namespace
}  // namespace lv
