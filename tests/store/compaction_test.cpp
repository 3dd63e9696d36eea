// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"
#include "store/store_bytes.h"
#include "store/store_files.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

using test::Contents;

// Checks that rewriting a board's index and body files removes the marked messages and keeps the
// rest in order, each with its own body. The fixture's tests file numbered messages in a temporary
// directory, load them into a shared list, mark records by number and compact; the files are then
// loaded afresh or compared byte by byte. One test lays out the files as they stand between the
// steps of a replacement and runs recovery on them. The last test forks a reader that keeps
// loading the board while the parent compacts and appends.
class Compaction : public ::testing::Test {
  protected:
    Compaction() {
        board.name = "/TEST";
        board.boardId = 9;
    }
    // Numbering starts at 1, so m1 is record 1 after a load, and the held m4 exists from a count
    // of 4 on. A failed ASSERT_TRUE leaves this helper, not the calling test.
    void fileMessages(const std::string& messageDir, int count) {
        for (int m = 1; m <= count; ++m) {
            const MessageFlags flags = m == 4 ? FLAG_HELD : 0;
            ASSERT_TRUE(appendMessage(messageDir, board,
                                      test::messageRecord("m" + std::to_string(m), 0, flags),
                                      body(m)));
        }
    }
    // Text and length both depend on m, so a body read from a wrong offset shows up. For one digit
    // the length is 6 + 3m: body(1) is "body 1bbb" with 9 bytes, body(2) has 12, body(3) has 15.
    static std::string body(int m) {
        return "body " + std::to_string(m) + std::string(m * 3, static_cast<char>('a' + m));
    }
    static Contents messages(std::initializer_list<int> numbers) {
        Contents out;
        for (int m : numbers) {
            out.emplace_back("m" + std::to_string(m), body(m));
        }
        return out;
    }
    // Reads with a ScriptedUi of its own, so boxes raised by this reading don't mix with those in
    // ui, which tests check.
    Contents contents(const std::string& messageDir) {
        ScriptedUi quiet;
        return test::boardContents(quiet, messageDir, board);
    }
    // The marks are record numbers from 1 in list order. The load's result is not looked at, so a
    // missing or damaged index still reaches compactCurrentBoard.
    CompactionResult compact(const std::string& messageDir, std::set<int> marks) {
        loadMessageList(ui, list, messageDir, board);
        list.deleteMark = std::move(marks);
        return compactCurrentBoard(ui, list, board);
    }
    // Name -> bytes of every file in the directory but the store's lock file.
    static std::map<std::string, std::string> filesIn(const std::string& d) {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(d)) {
            if (entry.path().filename() != store::STORE_LOCK_FILE) {
                out[entry.path().filename()] = test::readFile(entry.path());
            }
        }
        return out;
    }
    std::string inx(const std::string& d) const { return indexFilePath(d, board.boardId); }
    std::string dat(const std::string& d) const { return bodyFilePath(d, board.boardId); }

    test::TempDir dir;
    ScriptedUi ui;
    Board board;
    MessageList list;
};

TEST_F(Compaction, KeepsOrderAndClosesTheGaps) {
    fileMessages(dir.path(), 6);
    board.countsStale = false;
    // Record 4 is held: marked, it is removed all the same.
    EXPECT_EQ(compact(dir.path(), {2, 4, 5}), CompactionResult::Compacted);
    EXPECT_FALSE(list.loaded);
    EXPECT_TRUE(board.countsStale);
    EXPECT_EQ(contents(dir.path()), messages({1, 3, 6}));
    EXPECT_EQ(test::readFile(dat(dir.path())), body(1) + body(3) + body(6));
    MessageList again;
    loadMessageList(ui, again, dir.path(), board);
    // m3 is now record 2 and starts at 9; m6 is record 3 and starts at 9 + 15 = 24. The index must
    // take on the new offsets, or the kept records would point into the old layout.
    EXPECT_EQ(recordBodyOffset(again, 2), body(1).size());
    EXPECT_EQ(recordBodyOffset(again, 3), body(1).size() + body(3).size());
    EXPECT_TRUE(ui.boxes().empty());
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_TRUE(entry.path().extension() == ".inx" || entry.path().extension() == ".dat" ||
                    entry.path().filename() == store::STORE_LOCK_FILE)
            << entry.path();
    }
}

TEST_F(Compaction, HeldMessagesSurviveACrunch) {
    fileMessages(dir.path(), 5);
    // Loaded by hand, because compact() would load again and put its own marks in place of those
    // set by markExpiredMessages.
    loadMessageList(ui, list, dir.path(), board);
    // Everything has expired; only record 4 is held.
    EXPECT_EQ(markExpiredMessages(list, 7, parseTimestamp("01.01.2030 00:00:00")), 4);
    EXPECT_EQ(compactCurrentBoard(ui, list, board), CompactionResult::Compacted);
    EXPECT_EQ(contents(dir.path()), messages({4}));
}

TEST_F(Compaction, RemovingEveryRecordDeletesBothFiles) {
    fileMessages(dir.path(), 3);
    EXPECT_EQ(compact(dir.path(), {1, 2, 3}), CompactionResult::Compacted);
    EXPECT_FALSE(std::filesystem::exists(inx(dir.path())));
    EXPECT_FALSE(std::filesystem::exists(dat(dir.path())));
}

TEST_F(Compaction, NothingMarkedRewritesTheSameFiles) {
    fileMessages(dir.path(), 3);
    const std::string index = test::readFile(inx(dir.path()));
    const std::string bodies = test::readFile(dat(dir.path()));
    EXPECT_EQ(compact(dir.path(), {}), CompactionResult::Compacted);
    EXPECT_EQ(test::readFile(inx(dir.path())), index);
    EXPECT_EQ(test::readFile(dat(dir.path())), bodies);
}

TEST_F(Compaction, BoardWithoutIndex) {
    test::writeFile(dat(dir.path()), "orphan");
    EXPECT_EQ(compact(dir.path(), {1}), CompactionResult::NoFiles);
    EXPECT_FALSE(std::filesystem::exists(dat(dir.path())));
}

TEST_F(Compaction, FollowsTheListOrderAfterSorting) {
    fileMessages(dir.path(), 5);
    loadMessageList(ui, list, dir.path(), board);
    // The list becomes m5, m4, m3, m2, m1, so mark 2 means m4, and the new files follow this order
    // rather than the one on disk.
    std::reverse(list.nodes.begin(), list.nodes.end());
    list.messageListDirty = true;
    list.deleteMark = {2};  // m4 in the reversed order
    EXPECT_EQ(compactCurrentBoard(ui, list, board), CompactionResult::Compacted);
    EXPECT_EQ(contents(dir.path()), messages({5, 3, 2, 1}));
}

TEST_F(Compaction, ShortBodyFileKeepsWhatWasThere) {
    fileMessages(dir.path(), 2);
    const std::string bodies = test::readFile(dat(dir.path()));
    // The bodies shrink from 9 + 12 = 21 bytes to 18, so record 2 still claims 12 bytes but has 9.
    // The compaction succeeds and keeps "body 2ccc".
    test::writeFile(dat(dir.path()), bodies.substr(0, bodies.size() - 3));
    EXPECT_EQ(compact(dir.path(), {}), CompactionResult::Compacted);
    const Contents kept = contents(dir.path());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].second, body(2).substr(0, body(2).size() - 3));
}

TEST_F(Compaction, DamagedIndexIsNotCompacted) {
    fileMessages(dir.path(), 3);
    const std::string index = test::readFile(inx(dir.path())) +
                              "\xFF\xFF"
                              "rest";
    test::writeFile(inx(dir.path()), index);
    const std::string bodies = test::readFile(dat(dir.path()));
    EXPECT_EQ(compact(dir.path(), {1}), CompactionResult::Failed);
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].text, "Fehler in /TEST");
    EXPECT_EQ(ui.boxes()[1].text, "Ein Fehler trat auf");
    EXPECT_EQ(ui.boxes()[1].title, "Meldung");
    EXPECT_EQ(test::readFile(inx(dir.path())), index);
    EXPECT_EQ(test::readFile(dat(dir.path())), bodies);
}

// A kill at each point of the replacement: the files as they are then, loaded afresh.
TEST_F(Compaction, InterruptedAtAnyStepLeavesACompleteBoard) {
    test::TempDir scratch;
    fileMessages(dir.path(), 6);
    const std::string oldIndex = test::readFile(inx(dir.path()));
    const std::string oldBodies = test::readFile(dat(dir.path()));
    // Compacting a copy yields the exact bytes of the finished new files, while dir keeps the old
    // ones; the rows below mix the two.
    std::filesystem::copy_file(inx(dir.path()), inx(scratch.path()));
    std::filesystem::copy_file(dat(dir.path()), dat(scratch.path()));
    ASSERT_EQ(compact(scratch.path(), {2, 5}), CompactionResult::Compacted);
    const std::string newIndex = test::readFile(inx(scratch.path()));
    const std::string newBodies = test::readFile(dat(scratch.path()));
    // The rows hold references to these two, so they must outlive the table.
    const Contents before = messages({1, 2, 3, 4, 5, 6});
    const Contents after = messages({1, 3, 4, 6});

    struct Files {
        std::string index, bodies, pendingIndex, pendingBodies, partialIndex;
    };
    // Stands for a file that does not exist at that step; put() compares with it and writes
    // nothing.
    const std::string none = "\x01missing";
    // The outcome turns at the rename of the bodies. With both .new files complete the old board
    // still counts; once the .new bodies have taken their place, the old index no longer fits them
    // and the .new index has to be used. A .new.part index never counts.
    const struct {
        const char* name;
        Files files;
        const Contents& expected;
    } rows[] = {
        {"WritingBodies", {oldIndex, oldBodies, none, newBodies.substr(0, 9), none}, before},
        {"WritingIndex", {oldIndex, oldBodies, none, newBodies, newIndex.substr(0, 7)}, before},
        {"WritingBoth",
         {oldIndex, oldBodies, none, newBodies.substr(0, 9), newIndex.substr(0, 7)},
         before},
        {"BothWritten", {oldIndex, oldBodies, newIndex, newBodies, none}, before},
        {"BodiesRenamed", {oldIndex, newBodies, newIndex, none, none}, after},
        {"Done", {newIndex, newBodies, none, none, none}, after},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir state;
        auto put = [&](const std::string& path, const std::string& bytes) {
            if (bytes != none) {
                test::writeFile(path, bytes);
            }
        };
        put(inx(state.path()), row.files.index);
        put(dat(state.path()), row.files.bodies);
        put(inx(state.path()) + ".new", row.files.pendingIndex);
        put(dat(state.path()) + ".new", row.files.pendingBodies);
        put(inx(state.path()) + ".new.part", row.files.partialIndex);
        // A reader (lorivane-cli list beside the program) sees what the recovery will
        // leave, and changes nothing.
        const auto files = filesIn(state.path());
        EXPECT_EQ(contents(state.path()), row.expected);
        EXPECT_EQ(filesIn(state.path()), files);
        // The program that holds the lock opens the store.
        BoardTable table;
        makeSpecialBoards(table);
        table.boards.push_back(board);
        table.nextBoardId = board.boardId + 1;
        // False in each row, even where leftovers are cleared away or a pending index is put in
        // place, so the result does not tell whether files changed.
        EXPECT_FALSE(recoverStore(state.path(), table));
        EXPECT_EQ(contents(state.path()), row.expected);
        // The expected bytes come from the same directory, so this checks names: no .new or
        // .new.part file is left. The contents are checked just above.
        EXPECT_EQ(filesIn(state.path()), (std::map<std::string, std::string>{
                                             {inx(""), test::readFile(inx(state.path()))},
                                             {dat(""), test::readFile(dat(state.path()))}}));
        // Filing goes on from the recovered state.
        ASSERT_TRUE(appendMessage(state.path(), board, test::messageRecord("m7"), body(7)));
        Contents more = row.expected;
        more.emplace_back("m7", body(7));
        EXPECT_EQ(contents(state.path()), more);
    }
}

}  // namespace
}  // namespace lv

namespace lv {
namespace {

// A body that names its message, of a length of its own, so that a record paired with
// another message's body is seen.
std::string namedBody(int m) {
    return "body of r" + std::to_string(m) + std::string(static_cast<std::size_t>(m % 97), '.');
}

// Loads the board and reads every body, over and over, until `stop` reaches its end.
// Exits 0 when every record had its own body, 1 when one had another's, 2 when nothing
// was loaded.
[[noreturn]] void readUntilStopped(const std::string& messageDir, const Board& board, int stop) {
    ScriptedUi ui;
    int loads = 0;
    bool wrong = false;
    char byte = 0;
    // The pipe's read end does not block: while the parent holds the write end open, read gives -1
    // and another pass follows. Once the last write end is closed it gives 0, which ends the loop.
    while (!wrong && ::read(stop, &byte, 1) != 0) {
        MessageList list;
        loadMessageList(ui, list, messageDir, board);
        for (int n = 1; n <= recordCount(list); ++n) {
            std::string text;
            readMessageBody(list, n, text);
            const std::string id = recordField(list, n, SLOT_MESSAGE_ID);
            // The size test comes first because std::stoi throws on an empty number. "r12" gives
            // 12, whose body is then built anew and compared.
            wrong = wrong || id.size() < 2 || text != namedBody(std::stoi(id.substr(1)));
        }
        ++loads;
    }
    ::_exit(wrong ? 1 : loads == 0 ? 2 : 0);
}

// lorivane-cli list/show beside the program that compacts and files: a reader in another
// process never meets a record paired with another message's body, and never disturbs
// a compaction.
TEST(CompactionBesideReaders, EveryRecordTheReaderSeesHasItsOwnBody) {
    test::TempDir dir;
    const std::string d = dir.path();
    Board board;
    board.name = "/TEST";
    board.boardId = 7;
    int filedSoFar = 0;
    auto file = [&](int count) {
        AppendSessionPtr session = openAppendSession(d);
        for (int i = 0; i < count; ++i, ++filedSoFar) {
            appendMessage(*session, board, test::messageRecord("r" + std::to_string(filedSoFar)),
                          namedBody(filedSoFar));
        }
        ASSERT_TRUE(closeAppendSession(std::move(session)));
    };
    file(3000);
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    // The child has to close its copy of the write end, or its own read would never see the end of
    // the pipe.
    if (reader == 0) {
        ::close(stop[1]);
        // Ends the child with _exit, so it never runs on into the parent's half of the test.
        readUntilStopped(d, board, stop[0]);
    }
    ::close(stop[0]);
    ScriptedUi ui;
    int failed = 0;
    for (int round = 0; round < 40; ++round) {
        MessageList list;
        loadMessageList(ui, list, d, board);
        // Marks every third record, with the start moving from 1 to 2 to 3 by round. Of 3000
        // records 1000 go and file() adds 1000, so the board stays at 3000 while its records keep
        // changing places.
        for (int n = 1 + round % 3; n <= recordCount(list); n += 3) {
            list.deleteMark.insert(n);
        }
        // Counted instead of asserted, so a failed round does not return before the pipe is closed
        // and the reader is waited for.
        failed += compactCurrentBoard(ui, list, board) == CompactionResult::Compacted ? 0 : 1;
        file(1000);
    }
    ::close(stop[1]);
    int status = 0;
    // Waiting makes sense only after the write end is closed; before that the reader would go on
    // and this call would not return.
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_EQ(failed, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a record with another message's body";
}

}  // namespace
}  // namespace lv
