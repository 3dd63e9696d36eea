// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a box's store in the program that holds the data directory's lock (start-up,
// box switch, lorivane-cli's writing commands): what an interrupted sort left is put
// right before anything uses the store.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/sort_settings.h"
#include "store/store_files.h"
#include "support/temp_dir.h"
#include "system/services.h"
#include "view/store_fixture.h"
#include "zconnect/sort.h"

namespace lv {
namespace {

std::string zcMessage(const std::string& board, const std::string& id, const std::string& body) {
    return "EMP: " + board + "\r\nABS: hans@box.zer\r\nBET: Betreff " + id + "\r\nMID: " + id +
           "\r\nEDA: 20261210093000W+1\r\nLEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct StoreOpening : ::testing::Test, test::StoreFixture {
    StoreOpening() { EXPECT_TRUE(app.lock.acquire(app.dataPath)); }

    // Sorts a buffer into `boards` as the program does (the board list saved unless
    // `saveBoardList` is false, as when the program is killed before the end). `adjust`
    // may change the sort before it starts.
    SortResult sort(BoardTable& boards, const std::string& bytes, bool saveList = true,
                    const std::function<void(SortContext&)>& adjust = {}) {
        const std::string path = app.dataPath + "puffer";
        test::writeFile(path, bytes);
        SortContext ctx(app.ui, app.clock, boards);
        prepareSort(app, ctx);
        ctx.suppressBoardSave = !saveList;
        if (adjust) {
            adjust(ctx);
        }
        return sortBuffer(ctx, path);
    }

    // Message ids and bodies of the named board as the program shows them.
    std::vector<std::string> shown(const std::string& name) {
        const auto index = boardIndexByName(app.boards, name);
        if (!index) {
            return {"(kein Brett " + name + ")"};
        }
        return shownAt(*index);
    }
    std::vector<std::string> shownAt(int index) {
        MessageList list;
        loadMessageList(ui, list, app.box.messageDir,
                        app.boards.boards[static_cast<std::size_t>(index)]);
        std::vector<std::string> out;
        for (int n = 1; n <= recordCount(list); ++n) {
            std::string body;
            readMessageBody(list, n, body);
            out.push_back(recordField(list, n, SLOT_MESSAGE_ID) + ":" + body);
        }
        return out;
    }
};

// A sort killed in the middle of a write left half an index entry and bodies without
// entries behind the board's last complete record; its note names the board. The next
// start cuts the board back, and the next sort's messages can be reached.
TEST_F(StoreOpening, StartUpCutsBackTheBoardsAnInterruptedSortWasWriting) {
    loadBoards(app);
    ASSERT_EQ(
        sort(app.boards, zcMessage("/B", "m1", "eins") + zcMessage("/B", "m2", "zwei")).status,
        SortStatus::Sorted);
    const auto b = boardIndexByName(app.boards, "/B");
    ASSERT_TRUE(b);
    const std::uint32_t id = app.boards.boards[static_cast<std::size_t>(*b)].boardId;
    const std::string index = indexFilePath(app.box.messageDir, id);
    const std::string bodies = bodyFilePath(app.box.messageDir, id);
    const std::string note = app.box.messageDir + store::FILING_NOTE_FILE;
    test::writeFile(note, std::to_string(id) + " " + std::to_string(test::readFile(index).size()) +
                              " " + std::to_string(test::readFile(bodies).size()) + "\n");
    test::writeFile(index, test::readFile(index) + test::readFile(index).substr(0, 30));
    test::writeFile(bodies, test::readFile(bodies) + "drei, nur zur H");

    loadBoards(app);
    EXPECT_FALSE(fileExistsLong(note));
    ASSERT_EQ(sort(app.boards, zcMessage("/B", "m3", "drei")).status, SortStatus::Sorted);
    EXPECT_EQ(shown("/B"), (std::vector<std::string>{"m1:eins", "m2:zwei", "m3:drei"}));
    EXPECT_TRUE(ui.boxes().empty()) << ui.boxes()[0].text;
}

// The sort files into boards it made, and the program ends before the board list is
// saved: the files of those boards exist, the list does not name them. A board made
// after the next start must not get their ids and show their messages.
TEST_F(StoreOpening, BoardsOfASortWhoseListWasNeverSavedLendNoFilesToNewBoards) {
    loadBoards(app);
    ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    BoardTable lost = app.boards;
    ASSERT_EQ(
        sort(lost,
             zcMessage("/ALT/EINS", "a1", "alt eins") + zcMessage("/ALT/ZWEI", "a2", "alt zwei"),
             false)
            .status,
        SortStatus::Sorted);

    loadBoards(app);
    ASSERT_EQ(sort(app.boards, zcMessage("/NEU/EINS", "n1", "neu eins") +
                                   zcMessage("/NEU/ZWEI", "n2", "neu zwei"))
                  .status,
              SortStatus::Sorted);
    EXPECT_EQ(shown("/NEU/EINS"), (std::vector<std::string>{"n1:neu eins"}));
    EXPECT_EQ(shown("/NEU/ZWEI"), (std::vector<std::string>{"n2:neu zwei"}));
    // The next start after that hands out no id twice either.
    loadBoards(app);
    EXPECT_EQ(shown("/NEU/ZWEI"), (std::vector<std::string>{"n2:neu zwei"}));
}

// --- killed sorts -------------------------------------------------------------------------

// What the program exits with where the kill table ends it.
constexpr int KILLED = 77;

// A moment of a sort to kill at: a step of the sort, the routing of a message (before
// anything is written), the middle of a write (the first write that takes a file beyond
// a size limit kills the program, SIGXFSZ), or none (the sort runs through).
struct SortKill {
    const char* name;
    std::optional<SortStep> step;
    const char* whileRouting;  // the message id being routed
    rlim_t fileSizeLimit;
    // What the kill leaves: the saved board list names the new boards; the filing note.
    bool listSaved;
    bool noteLeft;
};

// The board list the sort writes is far below this, the body file of /NEU/EINS beyond it.
constexpr rlim_t BODY_FILE_LIMIT = 2048;

const SortKill SORT_KILLS[] = {
    {"WhileRoutingTheThirdMessage", std::nullopt, "m3", 0, false, false},
    {"BeforeTheNewBoardsAreSaved", SortStep::BoardsCreated, nullptr, 0, false, false},
    {"WhileTheBoardListIsWritten", std::nullopt, nullptr, 64, false, false},
    {"AfterTheNewBoardsAreSaved", SortStep::BoardListSaved, nullptr, 0, true, false},
    {"WhileABodyFileIsWritten", std::nullopt, nullptr, BODY_FILE_LIMIT, true, true},
    {"AfterEveryFilingIsWritten", SortStep::Filed, nullptr, 0, true, true},
    {"AfterTheFilingNoteIsRemoved", SortStep::FilingClosed, nullptr, 0, true, false},
    {"AfterTheFinalSave", SortStep::Finished, nullptr, 0, true, false},
    {"NotKilled", std::nullopt, nullptr, 0, true, false},
};

void PrintTo(const SortKill& row, std::ostream* os) {
    *os << row.name;
}

std::string privateMail(const std::string& id, const std::string& body) {
    return "EMP: punkt@box.zer\r\nEMP: zweit@box.zer\r\nABS: hans@box.zer\r\nMID: " + id +
           "\r\nEDA: 20261210093000W+1\r\nLEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string crosspost(const std::string& id, const std::string& body) {
    return "EMP: /ALT\r\nEMP: /NEU/ZWEI\r\nABS: hans@box.zer\r\nMID: " + id +
           "\r\nEDA: 20261210093000W+1\r\nLEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct KilledSort : StoreOpening, ::testing::WithParamInterface<SortKill> {};

// The program is killed at one moment of a sort, starts again (the opening pass) and sorts
// the same buffer again, as after a kill it does (by hand, from temp/unsortiert/, a box
// that sends it once more). Afterwards every message is filed exactly once into each of
// its boards, a crosspost once into each, private mail to two addressees once, and no
// file under msgs0/ is left that no board names.
TEST_P(KilledSort, EveryMessageEndsUpFiledOnceAndEveryFileNamed) {
    const SortKill& row = GetParam();
    loadBoards(app);
    ASSERT_TRUE(createBoard(app.boards, "/ALT", 0, 0));
    ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    // The box sent its first message twice in the same buffer.
    const std::string zwei(2 * BODY_FILE_LIMIT, 'z');
    const std::string buffer = zcMessage("/ALT", "m1", "eins") +
                               zcMessage("/NEU/EINS", "m2", zwei) + crosspost("m3", "drei") +
                               privateMail("m4", "vier") + zcMessage("/ALT", "m1", "eins");
    auto crossposts = [](SortContext& ctx) { ctx.settings.createCrossposts = true; };
    auto killed = [&row](int status) {
        if (row.fileSizeLimit != 0) {
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
        }
        return WIFEXITED(status) &&
               WEXITSTATUS(status) == (row.step || row.whileRouting ? KILLED : 0);
    };
    // The program, run to the row's moment.
    auto program = [&] {
        sort(app.boards, buffer, true, [&](SortContext& ctx) {
            crossposts(ctx);
            // From here on: the buffer is written.
            if (row.fileSizeLimit != 0) {
                const rlimit limit{row.fileSizeLimit, row.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ctx.stepReached = [&row](SortStep step) {
                if (row.step == step) {
                    _exit(KILLED);
                }
            };
            if (row.whileRouting != nullptr) {
                ctx.reactions = [&row](const RecipientFiling& filing) {
                    if (filing.header.messageId == row.whileRouting) {
                        _exit(KILLED);
                    }
                };
            }
        });
        _exit(0);
    };
    EXPECT_EXIT(program(), killed, "");
    EXPECT_EQ(test::readFile(app.box.boardList).find("/NEU/EINS\r\n") != std::string::npos,
              row.listSaved);
    EXPECT_EQ(fileExistsLong(app.box.messageDir + store::FILING_NOTE_FILE), row.noteLeft);

    // The program starts again, and the buffer is sorted again.
    loadBoards(app);
    const SortResult again = sort(app.boards, buffer, true, crossposts);
    ASSERT_EQ(again.status, SortStatus::Sorted);

    EXPECT_EQ(shown("/ALT"), (std::vector<std::string>{"m1:eins", "m3:drei"}));
    EXPECT_EQ(shown("/NEU/EINS"), (std::vector<std::string>{"m2:" + zwei}));
    EXPECT_EQ(shown("/NEU/ZWEI"), (std::vector<std::string>{"m3:drei"}));
    EXPECT_EQ(shownAt(BOARD_PRIVATE), (std::vector<std::string>{"m4:vier"}));
    // Filed this time and left out as held already add up to the filings of the buffer.
    EXPECT_EQ(again.filings + again.duplicates, 7);
    EXPECT_TRUE(unnamedBoardFiles(app.box.messageDir, app.boards).empty());
    EXPECT_TRUE(checkStore(app.box.messageDir, app.boards).empty());
    for (const Board& b : app.boards.boards) {
        EXPECT_FALSE(b.name.starts_with(ORPHAN_BOARD_PREFIX)) << b.name;
    }
    EXPECT_TRUE(ui.boxes().empty()) << ui.boxes()[0].text;
}

INSTANTIATE_TEST_SUITE_P(Rows, KilledSort, ::testing::ValuesIn(SORT_KILLS),
                         [](const ::testing::TestParamInfo<SortKill>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lv
