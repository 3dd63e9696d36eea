// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/board_rows.h"

#include <gtest/gtest.h>

#include "view/columns.h"

namespace lv {
namespace {

// Checks the text rows for the board list, both one level at a time and as a whole tree, and the
// column helpers they are built from. A small table is filled with the special boards and the
// boards of the test, turned into rows, and compared character by character. Arrival times on
// either side of the reference date decide the new mark: "-" in the level view, "*" in the tree.
// The row-to-board lists are checked too, since they tie a row to its board or group.
constexpr PackedTimestamp REF = packTimestamp(2026, 12, 1, 0, 0, 0);
constexpr PackedTimestamp OLD = packTimestamp(2026, 11, 1, 0, 0, 0);
constexpr PackedTimestamp RECENT = packTimestamp(2026, 12, 5, 0, 0, 0);

// The special boards take the indexes 0 to 2, so the first board passed in gets index 3. They are
// given an old arrival so that they carry no new mark.
BoardTable table(std::initializer_list<std::pair<const char*, PackedTimestamp>> boards) {
    BoardTable t;
    makeSpecialBoards(t);
    for (Board& b : t.boards) {
        b.lastArrival = OLD;
    }
    for (auto [name, arrival] : boards) {
        Board b;
        b.name = name;
        b.lastArrival = arrival;
        b.comment = "c";
        t.boards.push_back(b);
    }
    return t;
}

// Widths count characters, not bytes: "Ä" is two bytes in UTF-8 but fills one column, so width 3
// adds two blanks. padLeft does not cut a text that is too long, while fitText does.
TEST(Columns, FitAndPadCountCharacters) {
    struct Row {
        const char* name;
        std::string got;
        std::string expected;
    } rows[] = {
        {"cut", fitText("abcdef", 3), "abc"},
        {"pad", fitText("ab", 4), "ab  "},
        {"umlaut counts once", fitText("Äbc", 2), "Äb"},
        {"umlaut padding", fitText("Ä", 3), "Ä  "},
        {"zero width", fitText("abc", 0), ""},
        {"negative width", fitText("abc", -4), ""},
        {"padLeft", padLeft("12", 4), "  12"},
        {"padLeft too long", padLeft("12345", 4), "12345"},
        {"padLeft umlaut", padLeft("ü", 3), "  ü"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.got, r.expected) << r.name;
    }
}

TEST(BoardRows, ComponentsBelowAPath) {
    // A trailing slash in the result means that further levels follow; "/TEST" without one is the
    // board itself. A board outside the path gives an empty string.
    EXPECT_EQ(boardComponent("/Z-NETZ/ALT/TEST", "/"), "/Z-NETZ/");
    EXPECT_EQ(boardComponent("/Z-NETZ/ALT/TEST", "/Z-NETZ/ALT/"), "/TEST");
    EXPECT_EQ(boardComponent("/Z-NETZ/ALT/TEST", "/Z-NETZ/"), "/ALT/");
    EXPECT_EQ(boardComponent("/ANDERES/X", "/Z-NETZ/"), "");
}

TEST(BoardRows, HierarchyTopShowsSpecialBoardsAndOneGroupRow) {
    BoardTable t = table({{"/Z-NETZ/ALT/A", OLD}, {"/Z-NETZ/ALT/B", RECENT}, {"/Z-NETZ/NEU", OLD}});
    BoardRows r = boardLevelRows(t, "/", REF);
    // Three special boards and one row for the group that the three other boards share.
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_EQ(r.rows[2], "  " + fitText(">> ausgehende Nachrichten", 40) + "Msgs:    0 Neu:    0 ");
    // The group takes the newest arrival of all its boards: /Z-NETZ/ALT/B is recent.
    EXPECT_EQ(r.rows[3], "- /Z-NETZ/");
    // A group row has no board of its own and carries -1; its path is in rowGroup instead.
    EXPECT_EQ(r.rowBoard, (std::vector<int>{0, 1, 2, -1}));
    EXPECT_EQ(r.rowGroup[3], "/Z-NETZ/");
}

TEST(BoardRows, HierarchyBelowAGroup) {
    BoardTable t = table({{"/Z-NETZ/ALT/A", OLD}, {"/Z-NETZ/ALT/B", OLD}, {"/Z-NETZ/NEU", OLD}});
    // Index 5 is /Z-NETZ/NEU: three special boards, then the third of the list.
    t.boards[5].messageCount = 12;
    t.boards[5].newCount = 3;
    BoardRows r = boardLevelRows(t, "/Z-NETZ/", REF);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0], "  /ALT/");
    // New messages give the mark even when the last arrival is old.
    EXPECT_EQ(r.rows[1], "- " + fitText("/NEU", 40) + "Msgs:   12 Neu:    3 c");
    EXPECT_EQ(r.rowBoard, (std::vector<int>{-1, 5}));
}

TEST(BoardRows, WholeTreeBlanksRepeatedComponents) {
    BoardTable t = table({{"/Z-NETZ/ALT/A", RECENT}, {"/Z-NETZ/ALT/B", OLD}, {"/Z-NETZ/NEU", OLD}});
    BoardRows r = boardTreeRows(t, REF);
    ASSERT_EQ(r.rows.size(), 6u);
    EXPECT_EQ(r.rows[3], "* " + fitText(" -Z-NETZ-ALT-A", 53) + "Msg:    0 Neu:   0");
    // The blanks are as wide as the part shared with the row above: " -Z-NETZ-ALT" has 12
    // characters. For /Z-NETZ/NEU just " -Z-NETZ" is shared, which makes 8.
    EXPECT_EQ(r.rows[4], "  " + fitText("            -B", 53) + "Msg:    0 Neu:   0");
    EXPECT_EQ(r.rows[5], "  " + fitText("        -NEU", 53) + "Msg:    0 Neu:   0");
    EXPECT_EQ(r.rows[2].substr(0, 27), "  >> ausgehende Nachrichten");
    EXPECT_EQ(r.rowBoard, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(BoardRows, WholeTreeProvidesElevenPositions) {
    // The same path twice: the second row would be blank throughout if every position were
    // remembered.
    BoardTable t = table({{"/a/b/c/d/e/f/g/h/i/j/k/l", OLD}, {"/a/b/c/d/e/f/g/h/i/j/k/l", OLD}});
    BoardRows r = boardTreeRows(t, REF);
    // Position 11 and beyond are never remembered, so they show again.
    EXPECT_EQ(r.rows[4].substr(2, 53), fitText(std::string(21, ' ') + "-k-l", 53));
}

TEST(BoardRows, NameColumnGivesWayWhenTheRowIsNarrow) {
    BoardTable t = table({{"/Z-NETZ/ALT/A", RECENT}});
    struct Row {
        const char* name;
        int rowChars;
        int treeName;  // the tree row's name column
        int levelName;
    } rows[] = {
        {"wide", ANY_ROW_WIDTH, 53, 40},
        {"the tree's whole row fits", 73, 53, 40},
        {"a little narrower", 72, 52, 40},
        {"the level row fits", 62, 42, 40},
        {"narrow", 50, 30, 28},
        {"never below ten", 5, 10, 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const BoardRows tree = boardTreeRows(t, REF, r.rowChars);
        EXPECT_EQ(tree.rows[3],
                  "* " + fitText(" -Z-NETZ-ALT-A", r.treeName) + "Msg:    0 Neu:   0");
        const BoardRows level = boardLevelRows(t, "/Z-NETZ/ALT/", REF, r.rowChars);
        // The comparison stops before the board's comment, which follows the counts.
        EXPECT_EQ(level.rows[0].substr(0, 2 + r.levelName + 20),
                  "- " + fitText("/A", r.levelName) + "Msgs:    0 Neu:    0");
    }
}

TEST(BoardRows, ReferenceDateZeroKeepsLastArrival) {
    // Zero stays zero instead of going one below.
    EXPECT_EQ(beforeReference(0), 0u);
    EXPECT_EQ(beforeReference(REF), REF - 1);
}

}  // namespace
}  // namespace lv
