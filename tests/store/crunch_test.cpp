// SPDX-License-Identifier: GPL-3.0-or-later
// The crunch of a board far bigger than the blocks its files are read in.

#include "store/crunch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/scripted/scripted_ui.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stol(line.substr(key.size() + 1));
        }
    }
    return -1;
}

// Starts a new peak of the resident set at its present size.
bool resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Expired messages go and held ones stay, every kept message keeps its body in its
// place, and the crunch's memory grows by a few of its blocks, not by the board: the
// index here is more than ten times the block.
TEST(Crunch, StreamsABigBoardWithinAFewBlocksOfMemory) {
    test::TempDir dir;
    Board board;
    board.name = "/GROSS";
    board.boardId = 7;
    board.holdDays = 10;
    const PackedTimestamp now = packTimestamp(2026, 12, 28, 12, 0, 0);
    const PackedTimestamp old = packTimestamp(2026, 11, 1, 12, 0, 0);
    const PackedTimestamp recent = packTimestamp(2026, 12, 27, 12, 0, 0);
    const int count = 300000;
    std::vector<int> keptMessages;
    int expired = 0;
    {
        AppendSessionPtr session = openAppendSession(dir.path());
        for (int m = 0; m < count; ++m) {
            IndexRecord r;
            r.recipients = {board.name};
            r.sender = "absender" + std::to_string(m % 100) + "@box.zer";
            r.messageId = "m" + std::to_string(m);
            r.subject = "Ein Betreff, lang genug für einen großen Index, Nummer " +
                        std::to_string(m) + std::string(60, '.');
            const bool oldOne = m % 3 == 0;
            const bool held = oldOne && m % 9 == 0;
            r.arrival = oldOne ? old : recent;
            r.flags = held ? FLAG_HELD : 0;
            if (oldOne && !held) {
                ++expired;
            } else {
                keptMessages.push_back(m);
            }
            ASSERT_TRUE(appendMessage(*session, board, r,
                                      "Text " + std::to_string(m) + std::string(m % 97, 'x')));
        }
        ASSERT_TRUE(closeAppendSession(std::move(session)));
    }
    const auto indexBytes = std::filesystem::file_size(indexFilePath(dir.path(), board.boardId));
    ASSERT_GT(indexBytes, 50u << 20);

    ScriptedUi ui;
    MessageList list;
    ASSERT_TRUE(resetPeakMemory());
    const long before = statusKb("VmRSS");
    EXPECT_EQ(crunchBoard(ui, list, dir.path(), board, now), expired);
    const long growthKb = statusKb("VmHWM") - before;
    EXPECT_LT(growthKb, 48 * 1024) << "index of " << indexBytes << " bytes";
    EXPECT_TRUE(ui.boxes().empty());

    ASSERT_EQ(loadMessageList(ui, list, dir.path(), board), MessageListLoad::Loaded);
    ASSERT_EQ(recordCount(list), static_cast<int>(keptMessages.size()));
    for (int n = 1; n <= recordCount(list); ++n) {
        const int m = keptMessages[static_cast<std::size_t>(n - 1)];
        ASSERT_EQ(recordField(list, n, SLOT_MESSAGE_ID), "m" + std::to_string(m));
        std::string body;
        ASSERT_TRUE(readMessageBody(list, n, body));
        ASSERT_EQ(body, "Text " + std::to_string(m) + std::string(m % 97, 'x')) << n;
    }
}

// A damaged index is shown as a load shows it and left as it is, whether its hold time
// would remove something or not.
TEST(Crunch, LeavesADamagedIndexAsItIs) {
    const PackedTimestamp now = packTimestamp(2026, 12, 28, 12, 0, 0);
    const PackedTimestamp old = packTimestamp(2026, 11, 1, 12, 0, 0);
    const struct {
        const char* name;
        std::string tail;  // bytes after the two whole entries
        int holdDays;
        std::vector<std::string> boxes;
    } rows[] = {
        {"TooLongWithExpired", "\xFF\xFFrest", 10, {"Fehler in /KAPUTT", "Ein Fehler trat auf"}},
        {"CutOffWithExpired",
         std::string("\x30\x00", 2) + "abc",
         10,
         {"Ladefehler", "Ein Fehler trat auf"}},
        {"CutOffNothingExpires", std::string("\x30\x00", 2) + "abc", 0, {"Ladefehler"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        test::TempDir dir;
        Board board;
        board.name = "/KAPUTT";
        board.boardId = 8;
        board.holdDays = r.holdDays;
        for (const char* id : {"m1", "m2"}) {
            IndexRecord record;
            record.messageId = id;
            record.arrival = old;
            ASSERT_TRUE(appendMessage(dir.path(), board, record, std::string("Text ") + id));
        }
        const std::string index = indexFilePath(dir.path(), board.boardId);
        const std::string damaged = test::readFile(index) + r.tail;
        test::writeFile(index, damaged);
        const std::string bodies = test::readFile(bodyFilePath(dir.path(), board.boardId));
        ScriptedUi ui;
        MessageList list;
        EXPECT_EQ(crunchBoard(ui, list, dir.path(), board, now), 0);
        std::vector<std::string> shown;
        for (const auto& box : ui.boxes()) {
            shown.push_back(box.text);
        }
        EXPECT_EQ(shown, r.boxes);
        EXPECT_EQ(test::readFile(index), damaged);
        EXPECT_EQ(test::readFile(bodyFilePath(dir.path(), board.boardId)), bodies);
    }
}

}  // namespace
}  // namespace lv
