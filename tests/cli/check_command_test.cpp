// SPDX-License-Identifier: GPL-3.0-or-later
// lorivane-cli check: every inconsistency of a store reported without a change, and
// check --repair putting right what the program's opening pass puts right.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "store/store_files.h"
#include "support/temp_dir.h"
#include "system/services.h"
#include "view/store_fixture.h"

namespace lv::test {
namespace {

// Damages a small store on disk in one known way per row, then runs the real command line program
// on it and compares its exit status and output. The store is built in the test process through
// the fixture, but the program is a separate process, so it sees only what has been saved. Each
// row goes through the same order: a clean check, the damage, a check that must leave every file
// as it was, a repair, and a second check of what the repair left. The board's id is known only at
// run time, so expected texts carry a placeholder that is filled in before comparing.
struct CliRun {
    int status = -1;
    std::string out;
};

// The program itself, as a script calls it.
CliRun runCli(const std::string& dataPath, const std::string& arguments) {
    // The shell splits arguments, so a caller quotes names itself, as the list call below does.
    // Standard error is dropped and out holds standard output alone.
    const std::string command = std::string(LV_BINARY_DIR) + "/src/cli/lorivane-cli --data '" +
                                dataPath + "' " + arguments + " 2>/dev/null";
    CliRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char chunk[512];
    // Reads to the end before pclose, which waits for the program; a program blocked on a full
    // pipe would otherwise not finish.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        run.out.append(chunk, n);
    }
    const int status = ::pclose(pipe);
    // A run that did not exit normally gives -1, the same as a pipe that could not be opened, so
    // neither passes for a status of 0 or 1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Every file below the directory with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& dir) {
    // Keyed by path, so comparing two of these maps shows added and removed files as well as
    // changed bytes. Empty directories and file times do not count.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files[entry.path().string()] = readFile(entry.path().string());
        }
    }
    return files;
}

// A store with one board /B of two messages, then the damage of the row.
struct Damage {
    const char* name;
    // Gets a copy of the board taken before the damage, so b stays valid when the row removes the
    // board from the list.
    std::function<void(StoreFixture& s, const Board& b)> arrange;
    const char* reported;          // the lines check prints (the id written as {id})
    bool repaired;                 // check --repair leaves no inconsistency
    const char* shownAfterRepair;  // a board the repair made, or ""
};

std::string withId(std::string text, std::uint32_t id) {
    // With id 7, "/VERWAIST/{id}" becomes "/VERWAIST/7". The loop ends because the digits put in
    // hold no new placeholder.
    for (auto at = text.find("{id}"); at != std::string::npos; at = text.find("{id}")) {
        text.replace(at, 4, std::to_string(id));
    }
    return text;
}

const Damage DAMAGES[] = {
    {"FilesNoBoardNames",
     [](StoreFixture& s, const Board&) {
         // The board list lost the board (a sort killed before it was saved).
         s.app.boards.boards.pop_back();
         ASSERT_TRUE(saveBoardList(s.app.box.boardList, s.app.boards));
     },
     "Dateien ohne Brett: {id}.inx/.dat", true, "/VERWAIST/{id}"},
    {"InterruptedFiling",
     [](StoreFixture& s, const Board& b) {
         // The note must be written while both files are still whole, since it records the sizes
         // to cut back to. The nine bytes added afterwards are the start of a third entry, hence
         // the report about entry 3 after two good ones.
         const std::string index = indexFilePath(s.app.box.messageDir, b.boardId);
         writeFile(
             s.app.box.messageDir + store::FILING_NOTE_FILE,
             std::to_string(b.boardId) + " " + std::to_string(readFile(index).size()) + " " +
                 std::to_string(readFile(bodyFilePath(s.app.box.messageDir, b.boardId)).size()) +
                 "\n");
         writeFile(index, readFile(index) + readFile(index).substr(0, 9));
     },
     "Einsortieren unterbrochen: filing.note\nIndex beschädigt bei Eintrag 3: /B ({id})", true, ""},
    {"BodyFileCut",
     [](StoreFixture& s, const Board& b) {
         // Five bytes cover "eins" but not all of "zwei", so entry 2 is the first without its
         // text. The lost bytes exist nowhere else, and a repair cannot bring them back.
         const std::string bodies = bodyFilePath(s.app.box.messageDir, b.boardId);
         writeFile(bodies, readFile(bodies).substr(0, 5));
     },
     "Text fehlt ab Eintrag 2: /B ({id})", false, ""},
};

void PrintTo(const Damage& row, std::ostream* os) {
    *os << row.name;
}

struct CheckCommand : ::testing::TestWithParam<Damage>, StoreFixture {};

TEST_P(CheckCommand, ReportsWithoutChangingAndRepairsAsTheOpeningDoes) {
    const Damage& row = GetParam();
    ASSERT_TRUE(saveSettings(app.settings, app.dataPath));
    const int b = addBoard("/B");
    addMessage(b, {.id = "m1", .body = "eins"});
    addMessage(b, {.id = "m2", .body = "zwei"});
    const Board board = app.boards.boards[static_cast<std::size_t>(b)];
    ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    // Shows that the store is sound at first, so that what is reported later comes from the row's
    // damage.
    const CliRun clean = runCli(app.dataPath, "check");
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(clean.out, "keine Unstimmigkeiten\n");

    row.arrange(*this, board);
    // Taken after the damage, so the comparison covers only what check itself does.
    const auto before = filesBelow(app.dataPath);
    const CliRun found = runCli(app.dataPath, "check");
    EXPECT_EQ(found.status, 1);
    EXPECT_EQ(found.out, withId(row.reported, board.boardId) + "\n");
    EXPECT_EQ(filesBelow(app.dataPath), before) << "check changed the data directory";

    const CliRun repaired = runCli(app.dataPath, "check --repair");
    EXPECT_EQ(repaired.status, row.repaired ? 0 : 1) << repaired.out;
    // Asks again in a new process, so the repair is judged by what it left on disk and not only by
    // its own exit status.
    EXPECT_EQ(runCli(app.dataPath, "check").status, row.repaired ? 0 : 1);
    if (*row.shownAfterRepair != '\0') {
        const std::string name = withId(row.shownAfterRepair, board.boardId);
        const CliRun list = runCli(app.dataPath, "list '" + name + "'");
        EXPECT_EQ(list.status, 0);
        // A line starting with 2 is the second message, so both messages can be reached under the
        // new board name.
        EXPECT_NE(list.out.find("\n2\t"), std::string::npos) << list.out;
        EXPECT_NE(readFile(app.dataPath + "lvlog.txt").find("eingehängt als " + name),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CheckCommand, ::testing::ValuesIn(DAMAGES),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lv::test
