// SPDX-License-Identifier: GPL-3.0-or-later
// lorivane-cli search, the real program over a store of three boards: header patterns
// and body texts across boards, bodies in both code pages, one board, and the refusals.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli_process.h"
#include "view/store_fixture.h"

namespace lv::test {
namespace {

// Runs the search command as a separate process over a store written beforehand, and compares its
// text and JSON output with lines built from the same table that filled the store. A row names the
// arguments, the exit status and the hits; a hit is a position, a board index from 0 and a message
// number from 1 within that board. The test turns each position back into the stored message to
// form the expected line. Settings, messages and board list must be on disk before the program
// starts, since it shares no memory with the test.
struct Hit {
    int board;
    int number;
};

struct SearchRow {
    const char* name;
    std::vector<std::string> args;  // after "search"
    int status;
    std::vector<Hit> hits;  // board 0..2 of the fixture, message number
};

// TestWithParam supplies the row, StoreFixture the app and the helpers that fill the store.
struct SearchCommand : ::testing::TestWithParam<SearchRow>, StoreFixture {};

// Without this GoogleTest would print a row as raw bytes in its failure messages.
void PrintTo(const SearchRow& row, std::ostream* os) {
    *os << row.name;
}

TEST_P(SearchCommand, PrintsEveryHitInBoardAndFileOrder) {
    const SearchRow& row = GetParam();
    ASSERT_TRUE(saveSettings(app.settings, app.dataPath));
    // The values returned by addBoard are kept because they index app.boards.boards; the tables
    // use 0 to 2 and are translated through this array. A braced list is evaluated from left to
    // right, so /A is added first.
    const int boards[] = {addBoard("/A"), addBoard("/B"), addBoard("/C")};
    struct Stored {
        int board;
        MessageFields fields;
        std::string shownSubject;  // as the terminal gets it (UTF-8)
    };
    const Stored stored[] = {
        {0,
         {.id = "1@x",
          .reference = "",
          .subject = "Linux Frage",
          .sender = "hans@box.zer (Hans Meier)",
          .body = "Viele Gr\x81\xE1"
                  "e\r\n"},  // CP437
         "Linux Frage"},
        {0,
         {.id = "2@x",
          .reference = "",
          .subject = "Sonstiges",
          .sender = "anna@box.zer",
          .body = "nichts\r\n"},
         "Sonstiges"},
        {1,
         {.id = "3@x",
          .reference = "",
          .subject = "Re: linux",
          .sender = "anna@box.zer",
          .flags = FLAG_CHARSET_ISO1,
          .body = "GR\xDC\xDF"
                  "E\r\n"},
         "Re: linux"},
        // The letters of "grüße" in UTF-8 bytes read as CP437 are other characters.
        {2,
         {.id = "4@x",
          .reference = "",
          .subject = "K\x94ln",
          .sender = "otto@box.zer",
          .body = "gr\xC3\xBC\xC3\x9F"
                  "e\r\n"},
         "Köln"},
    };
    for (const Stored& s : stored) {
        addMessage(boards[s.board], s.fields);
    }
    ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));

    CliProcess p;
    p.args = {"--data", app.dataPath, "search"};
    p.args.insert(p.args.end(), row.args.begin(), row.args.end());
    const CliOutcome run = runCli(p);
    EXPECT_EQ(run.status, row.status) << run.err;
    std::string expected;
    // Starts as an empty array, not null, because a search without hits must print [].
    nlohmann::json expectedJson = nlohmann::json::array();
    for (const Hit& h : row.hits) {
        const Board& board = app.boards.boards[static_cast<std::size_t>(boards[h.board])];
        int number = 0;
        for (const Stored& s : stored) {
            // number advances only for messages of the wanted board, since && skips the increment
            // for others. For the hit {0, 2} the first stored message raises it to 1 and the
            // second to 2, which selects "Sonstiges".
            if (s.board == h.board && ++number == h.number) {
                expected += std::to_string(board.boardId) + "\t" + board.name + "\t" +
                            std::to_string(number) + "\t" + s.fields.sender + "\t" +
                            s.shownSubject + "\n";
                expectedJson.push_back({{"boardId", board.boardId},
                                        {"board", board.name},
                                        {"number", number},
                                        {"sender", s.fields.sender},
                                        {"subject", s.shownSubject}});
            }
        }
    }
    EXPECT_EQ(run.out, expected);
    // Refused arguments leave expected empty, so the output must be empty too and the reason goes
    // to the error stream. There is no JSON to compare in that case.
    if (row.status == 2) {
        EXPECT_NE(run.err, "");
        return;
    }
    p.args.push_back("--json");
    const CliOutcome json = runCli(p);
    EXPECT_EQ(json.status, row.status) << json.err;
    // With exceptions switched off, malformed output parses to a discarded value, which is unequal
    // to the expected array; the test then fails with the output shown instead of throwing.
    EXPECT_EQ(nlohmann::json::parse(json.out, nullptr, false), expectedJson) << json.out;
}

// The umlauts in the arguments are UTF-8 and must match stored bytes of either code page: "GRÜßE"
// finds "Gr\x81\xE1e" in /A and "GR\xDC\xDFE" in /B, but not the UTF-8 bytes in /C. Finding
// nothing is still status 0; status 2 is kept for an unknown board, an unknown option or a missing
// value.
INSTANTIATE_TEST_SUITE_P(
    Rows, SearchCommand,
    ::testing::Values(
        SearchRow{"SubjectAcrossBoards", {"--subject", "*LINUX*"}, 0, {{0, 1}, {1, 1}}},
        SearchRow{"SenderAndSubject", {"--sender", "anna*", "--subject", "re:*"}, 0, {{1, 1}}},
        SearchRow{"SubjectInTheDosCodePage", {"--subject", "köln"}, 0, {{2, 1}}},
        SearchRow{"SharpSIsNoDoubleS", {"--body", "grüsse"}, 0, {}},
        SearchRow{"BodyInEitherCodePageAnyCase", {"--body", "GRÜßE"}, 0, {{0, 1}, {1, 1}}},
        SearchRow{"BodyAndSender", {"--body", "grüße", "--sender", "hans*"}, 0, {{0, 1}}},
        SearchRow{"BodyOfEveryMessage", {"--body", "\r\n"}, 0, {{0, 1}, {0, 2}, {1, 1}, {2, 1}}},
        SearchRow{"OneBoard", {"--board", "/B", "--subject", "*linux*"}, 0, {{1, 1}}},
        SearchRow{"NoHit", {"--subject", "*nirgends*", "--body", "x"}, 0, {}},
        SearchRow{"UnknownBoard", {"--board", "/NIX"}, 2, {}},
        SearchRow{"UnknownOption", {"--subjekt", "x"}, 2, {}},
        SearchRow{"MissingValue", {"--body"}, 2, {}}),
    [](const ::testing::TestParamInfo<SearchRow>& info) { return std::string(info.param.name); });

// A board whose index ends in a damaged entry gives the hits before the damage, the
// boards after it are searched all the same, and the status tells that a board was not
// read whole.
struct SearchOverDamage : ::testing::Test, StoreFixture {};

TEST_F(SearchOverDamage, GoesOnPastADamagedIndex) {
    ASSERT_TRUE(saveSettings(app.settings, app.dataPath));
    const int a = addBoard("/A");
    const int b = addBoard("/B");
    addMessage(a, {.id = "1@x", .reference = "", .subject = "Linux eins"});
    addMessage(b, {.id = "2@x", .reference = "", .subject = "Linux zwei"});
    ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    const Board& damaged = app.boards.boards[static_cast<std::size_t>(a)];
    const std::string index = indexFilePath(app.box.messageDir, damaged.boardId);
    // The old content is read completely before writeFile is called, so the valid entry stays in
    // front and six bytes that form no entry follow it.
    writeFile(index, readFile(index) + "\xFF\xFFrest");
    CliProcess p;
    p.args = {"--data", app.dataPath, "search", "--subject", "linux*"};
    const CliOutcome run = runCli(p);
    // Status 1 differs from both a complete search (0) and refused arguments (2), although hits
    // were printed.
    EXPECT_EQ(run.status, 1);
    const Board& whole = app.boards.boards[static_cast<std::size_t>(b)];
    // The sender is the default of MessageFields, as neither message sets one.
    EXPECT_EQ(run.out, std::to_string(damaged.boardId) +
                           "\t/A\t1\thans@box.zer (Hans Meier)\tLinux eins\n" +
                           std::to_string(whole.boardId) +
                           "\t/B\t1\thans@box.zer (Hans Meier)\tLinux zwei\n");
    EXPECT_NE(run.err.find("/A"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lv::test
