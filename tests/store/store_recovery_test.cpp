// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"
#include "store/store_bytes.h"
#include "store/store_files.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

using test::Contents;

// Checks that opening the store repairs a board whose filing was interrupted. One board is filled
// step by step and its files are kept as byte strings at three stages; the rows then combine and
// cut these strings into the states an interruption can leave. Each state is written to a new
// directory together with a filing note, recovered, loaded and filed into again. The body text
// differs in content and length for each message, so a body read from a wrong position shows up.
std::string body(int m) {
    return "body " + std::to_string(m) + std::string(static_cast<std::size_t>(m * 5), 'x');
}

Contents messages(int first, int last) {
    Contents out;
    for (int m = first; m <= last; ++m) {
        out.emplace_back("m" + std::to_string(m), body(m));
    }
    return out;
}

// The files of board 9 as they grow: m1..m3 filed before a sort, m4..m6 by it.
struct SortedBoard {
    // The order matters: each call files on from where the last one stopped, so the three
    // snapshots are beginnings of the same two files.
    SortedBoard() {
        board.name = "/TEST";
        board.boardId = 9;
        fileUpTo(3, indexBefore, bodiesBefore);
        fileUpTo(5, indexTo5, bodiesTo5);
        fileUpTo(6, index, bodies);
    }
    void fileUpTo(int last, std::string& indexNow, std::string& bodiesNow) {
        for (; filed < last; ++filed) {
            EXPECT_TRUE(appendMessage(dir.path(), board,
                                      test::messageRecord("m" + std::to_string(filed + 1)),
                                      body(filed + 1)));
        }
        indexNow = test::readFile(indexFilePath(dir.path(), 9));
        bodiesNow = test::readFile(bodyFilePath(dir.path(), 9));
    }
    test::TempDir dir;
    Board board;
    int filed = 0;
    std::string indexBefore, bodiesBefore, indexTo5, bodiesTo5, index, bodies;
};

// A sort killed while it wrote (or stopped by a full disk): the note names the board and
// where its files ended before. Opening the store cuts the board back to its last
// complete record, index and bodies in step, and filing goes on from there.
TEST(StoreRecovery, BoardsInTheFilingNoteAreCutBackToTheirLastCompleteRecord) {
    const SortedBoard files;
    const std::string& all = files.index;
    const std::string& bodies = files.bodies;
    // Size of the last index entry, length word included. Cutting half of it off leaves a whole
    // length word with part of a record behind it.
    const std::size_t entry6 = all.size() - files.indexTo5.size();

    const struct {
        const char* name;
        std::string index, bodies;
        Contents kept;
        std::string bodiesAfter;
    } rows[] = {
        {"LengthWordCut", all.substr(0, files.indexTo5.size() + 1), bodies, messages(1, 5),
         files.bodiesTo5},
        {"RecordCut", all.substr(0, all.size() - entry6 / 2), bodies, messages(1, 5),
         files.bodiesTo5},
        {"BodyOfTheLastEntryCut", all, bodies.substr(0, bodies.size() - 3), messages(1, 5),
         files.bodiesTo5},
        {"BodiesWithoutEntries", files.indexTo5, bodies, messages(1, 5), files.bodiesTo5},
        {"NothingWrittenYet", files.indexBefore, bodies.substr(0, files.bodiesBefore.size() + 4),
         messages(1, 3), files.bodiesBefore},
        {"Complete", all, bodies, messages(1, 6), bodies},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        const std::string d = dir.path();
        test::writeFile(indexFilePath(d, 9), row.index);
        test::writeFile(bodyFilePath(d, 9), row.bodies);
        // A note line holds a board id and the sizes its index and body files had before. Around
        // the line that counts stand a board without files here, a second line for board 9 with
        // zero sizes, and a last line cut short. None of them may change the outcome for board 9.
        test::writeFile(d + store::FILING_NOTE_FILE,
                        "12 0 0\n9 " + std::to_string(files.indexBefore.size()) + " " +
                            std::to_string(files.bodiesBefore.size()) + "\n9 0 0\n4 1");
        BoardTable table;
        makeSpecialBoards(table);
        table.boards.push_back(files.board);
        table.nextBoardId = 13;
        EXPECT_FALSE(recoverStore(d, table));
        EXPECT_FALSE(std::filesystem::exists(d + store::FILING_NOTE_FILE));
        ScriptedUi ui;
        EXPECT_EQ(test::boardContents(ui, d, files.board), row.kept);
        EXPECT_TRUE(ui.boxes().empty());
        // Body bytes that no entry refers to would not show in a load, so the file itself is
        // compared.
        EXPECT_EQ(test::readFile(bodyFilePath(d, 9)), row.bodiesAfter);
        Board board = files.board;
        // Filing once more shows that index and bodies end in step: m7 must come back with its own
        // body, behind the records kept.
        ASSERT_TRUE(appendMessage(d, board, test::messageRecord("m7"), body(7)));
        Contents more = row.kept;
        more.emplace_back("m7", body(7));
        EXPECT_EQ(test::boardContents(ui, d, board), more);
    }
}

}  // namespace
}  // namespace lv
