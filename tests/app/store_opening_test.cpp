// Opening a box's store in the program that holds the data directory's lock (start-up,
// box switch, lorivane-cli's writing commands): what an interrupted sort left is put
// right before anything uses the store.

#include <gtest/gtest.h>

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
    // `saveBoardList` is false, as when the program is killed before the end).
    SortResult sort(BoardTable& boards, const std::string& bytes, bool saveList = true) {
        const std::string path = app.dataPath + "puffer";
        test::writeFile(path, bytes);
        SortContext ctx(app.ui, app.clock, boards);
        prepareSort(app, ctx);
        ctx.suppressBoardSave = !saveList;
        return sortBuffer(ctx, path);
    }

    // Message ids and bodies of the named board as the program shows them.
    std::vector<std::string> shown(const std::string& name) {
        const auto index = boardIndexByName(app.boards, name);
        if (!index) {
            return {"(kein Brett " + name + ")"};
        }
        MessageList list;
        loadMessageList(ui, list, app.box.messageDir,
                        app.boards.boards[static_cast<std::size_t>(*index)]);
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

}  // namespace
}  // namespace lv
