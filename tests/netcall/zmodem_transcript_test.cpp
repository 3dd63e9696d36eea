// SPDX-License-Identifier: GPL-3.0-or-later
// The ZModem receiver and sender against a scripted peer on the virtual clock: the
// peer's frames are queued, some released only once we have written a given frame,
// and what we wrote is checked.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "netcall/partial_files.h"
#include "netcall/status_window.h"
#include "netcall/zmodem_receive.h"
#include "netcall/zmodem_send.h"
#include "platform/scripted/scripted_ui.h"
#include "support/temp_dir.h"
#include "zconnect/command.h"
#include "zmodem_peer.h"

namespace lv {
namespace {

using namespace std::string_literals;
using test::readFile;
using test::RecordingScreen;
using test::ScriptLine;
using test::TempDir;
using test::writeFile;

// Frames as a peer sends them, built with the framing layer on a line of their own.
struct FrameMaker {
    ScriptLine line;
    VirtualClock clock;
    RecordingScreen screen;
    ZmodemState z{line, clock, screen, {}};
};

std::string hexHeader(int type, std::uint32_t position,
                      std::array<std::uint8_t, 4> flags = {0, 0, 0, 0}) {
    FrameMaker m;
    m.z.headerOut = flags;
    if (position != 0) {
        putPosition(m.z, position);
    }
    sendHexHeader(m.z, type);
    return m.line.written();
}

std::string binHeader(int type, std::uint32_t position, bool crc32 = true) {
    FrameMaker m;
    m.z.crc32Mode = crc32;
    putPosition(m.z, position);
    sendBinaryHeader(m.z, type);
    return m.line.written();
}

std::string subpacket(std::string_view data, std::uint8_t end, bool crc32 = true) {
    FrameMaker m;
    m.z.crc32Mode = crc32;
    m.z.frameEnd = end;
    sendSubpacket(m.z, data);
    return m.line.written();
}

std::string fileInfo(std::string_view name, std::size_t length) {
    return std::string(name) + '\0' + std::to_string(length) + " 0 100644" + '\0';
}

const std::string OUR_ZRINIT = hexHeader(ZRINIT, 0, {0, 0, 0, 0x23});

// --- receiver ------------------------------------------------------------------------

struct ReceiverRun {
    ScriptLine line;
    VirtualClock clock;
    RecordingScreen screen;
    std::function<bool()> keepAlive;
    TempDir dir;
    ReceiveOptions options;
    std::vector<std::string> names;
    std::uint8_t escape = 0;  // what the line needs escaped

    int run() {
        ZmodemState z(line, clock, screen, keepAlive);
        z.escape = escape;
        options.targetDir = dir.path();
        return zmodemReceive(z, options, &names);
    }
    // The sender's end of the batch once our ZRINIT after its ZEOF went out.
    void queueEnd() {
        line.queueAfter(OUR_ZRINIT, hexHeader(ZFIN, 0));
        line.queueAfter(hexHeader(ZFIN, 0), "OO");
    }
};

TEST(Receive, ZcrcqIsAnsweredWithZackAtTheNewPosition) {
    ReceiverRun r;
    r.line.queue(binHeader(ZFILE, 0) + subpacket(fileInfo("f.dat", 6), ZCRCW));
    r.line.queueAfter(hexHeader(ZRPOS, 0), binHeader(ZDATA, 0) + subpacket("ab", ZCRCQ) +
                                               subpacket("cd", ZCRCQ) + subpacket("ef", ZCRCE) +
                                               hexHeader(ZEOF, 6));
    r.queueEnd();
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(readFile(r.dir.path() + "f.dat"), "abcdef");
    const std::string& out = r.line.written();
    std::size_t first = out.find(hexHeader(ZACK, 2));
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.find(hexHeader(ZACK, 4), first), std::string::npos);
    EXPECT_EQ(r.line.count(hexHeader(ZACK, 6)), 0);
    EXPECT_TRUE(r.screen.everShown(ScreenLine::Status, "EOF empfangen!"));
    EXPECT_TRUE(r.screen.everShown(ScreenLine::Status, "Beende..."));
}

// A line that passes no control characters raw: our ZRINIT asks the sender to escape them.
TEST(Receive, ZrinitAsksForEscapedControlCharactersWhereTheLineNeedsIt) {
    ReceiverRun r;
    r.escape = ESCCTL;
    const std::string zrinit = hexHeader(ZRINIT, 0, {0, 0, 0, 0x63});
    r.line.queueAfter(zrinit, hexHeader(ZFIN, 0));
    r.line.queueAfter(hexHeader(ZFIN, 0), "OO");
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(r.line.written().substr(0, zrinit.size()), zrinit);
}

TEST(Receive, CrcSixteenSender) {
    ReceiverRun r;
    r.line.queue(binHeader(ZFILE, 0, false) + subpacket(fileInfo("f.dat", 3), ZCRCW, false));
    r.line.queueAfter(hexHeader(ZRPOS, 0), binHeader(ZDATA, 0, false) +
                                               subpacket("xyz", ZCRCE, false) + hexHeader(ZEOF, 3));
    r.queueEnd();
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(readFile(r.dir.path() + "f.dat"), "xyz");
    EXPECT_EQ(r.screen.shown(ScreenLine::BlockCheck).back(), "CRC-16");
}

struct ExistingRow {
    const char* name;
    std::string existing;
    std::uint32_t expectedStart;
};

class ExistingFile : public ::testing::TestWithParam<ExistingRow> {};

// A file already in the directory is continued when shorter than announced, received
// anew when longer.
TEST_P(ExistingFile, DecidesWhereToStart) {
    const ExistingRow& row = GetParam();
    const std::string content = "0123456789";
    ReceiverRun r;
    writeFile(r.dir.path() + "f.dat", row.existing);
    r.line.queue(binHeader(ZFILE, 0) + subpacket(fileInfo("f.dat", content.size()), ZCRCW));
    r.line.queueAfter(hexHeader(ZRPOS, row.expectedStart),
                      binHeader(ZDATA, row.expectedStart) +
                          subpacket(content.substr(row.expectedStart), ZCRCE) +
                          hexHeader(ZEOF, static_cast<std::uint32_t>(content.size())));
    r.queueEnd();
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(readFile(r.dir.path() + "f.dat"),
              row.expectedStart > 0 ? row.existing + content.substr(row.expectedStart) : content);
    EXPECT_TRUE(r.screen.everShown(ScreenLine::Status, "RESUME!"));
}

const ExistingRow EXISTING_ROWS[] = {
    {"shorter_continues", "0123", 4},
    {"longer_starts_again", "0123456789ABCDEF", 0},
};

INSTANTIATE_TEST_SUITE_P(Receive, ExistingFile, ::testing::ValuesIn(EXISTING_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// ZDATA for another position than ours is answered with ZRPOS at ours, its data unused.
TEST(Receive, ZdataAtAnotherPositionGetsZrpos) {
    ReceiverRun r;
    r.line.queue(binHeader(ZFILE, 0) + subpacket(fileInfo("f.dat", 3), ZCRCW));
    r.line.queueAfter(hexHeader(ZRPOS, 0), binHeader(ZDATA, 100) + subpacket("bad", ZCRCE));
    r.line.queueAfter(hexHeader(ZRPOS, 0),
                      binHeader(ZDATA, 0) + subpacket("abc", ZCRCE) + hexHeader(ZEOF, 3));
    r.queueEnd();
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(readFile(r.dir.path() + "f.dat"), "abc");
    EXPECT_EQ(r.line.count(hexHeader(ZRPOS, 0)), 2);
}

// ZEOF before all data arrived does not close the file: ZRPOS at our position instead.
TEST(Receive, EarlyZeofGetsZrpos) {
    ReceiverRun r;
    r.line.queue(binHeader(ZFILE, 0) + subpacket(fileInfo("f.dat", 6), ZCRCW));
    r.line.queueAfter(hexHeader(ZRPOS, 0),
                      binHeader(ZDATA, 0) + subpacket("abc", ZCRCE) + hexHeader(ZEOF, 6));
    r.line.queueAfter(hexHeader(ZRPOS, 3),
                      binHeader(ZDATA, 3) + subpacket("def", ZCRCE) + hexHeader(ZEOF, 6));
    r.queueEnd();
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(readFile(r.dir.path() + "f.dat"), "abcdef");
}

// File information whose CRC fails is not used: ZNAK, and the repeated ZFILE counts.
TEST(Receive, DamagedFileInformationIsNotUsed) {
    ReceiverRun r;
    std::string damaged = subpacket(fileInfo("wrong.dat", 3), ZCRCW);
    damaged[1] = 'X';
    r.line.queue(binHeader(ZFILE, 0) + damaged);
    r.line.queueAfter(hexHeader(ZNAK, 0),
                      binHeader(ZFILE, 0) + subpacket(fileInfo("f.dat", 3), ZCRCW));
    r.line.queueAfter(hexHeader(ZRPOS, 0),
                      binHeader(ZDATA, 0) + subpacket("abc", ZCRCE) + hexHeader(ZEOF, 3));
    r.queueEnd();
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(r.names, std::vector<std::string>{"f.dat"});
    EXPECT_FALSE(std::filesystem::exists(r.dir.path() + "wXong.dat"));
    EXPECT_FALSE(std::filesystem::exists(r.dir.path() + "wrong.dat"));
}

// A bad subpacket: "Fehler im Paket" and ZRPOS from the last good position.
TEST(Receive, BadSubpacketIsRequestedAgain) {
    ReceiverRun r;
    std::string bad = subpacket("def", ZCRCG);
    bad[0] = 'X';
    r.line.queue(binHeader(ZFILE, 0) + subpacket(fileInfo("f.dat", 6), ZCRCW));
    r.line.queueAfter(hexHeader(ZRPOS, 0), binHeader(ZDATA, 0) + subpacket("abc", ZCRCG) + bad);
    r.line.queueAfter(hexHeader(ZRPOS, 3),
                      binHeader(ZDATA, 3) + subpacket("def", ZCRCE) + hexHeader(ZEOF, 6));
    r.queueEnd();
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(readFile(r.dir.path() + "f.dat"), "abcdef");
    EXPECT_TRUE(r.screen.everShown(ScreenLine::Error, "Fehler im Paket"));
}

// ZSINIT is acknowledged; its subpacket (the attention string) is skipped by the hunt.
TEST(Receive, ZsinitIsAcknowledged) {
    ReceiverRun r;
    r.line.queue(binHeader(ZSINIT, 0) + subpacket("attention\0"s, ZCRCW));
    r.line.queueAfter(hexHeader(ZACK, 0),
                      binHeader(ZFILE, 0) + subpacket(fileInfo("f.dat", 1), ZCRCW));
    r.line.queueAfter(hexHeader(ZRPOS, 0),
                      binHeader(ZDATA, 0) + subpacket("x", ZCRCE) + hexHeader(ZEOF, 1));
    r.queueEnd();
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(readFile(r.dir.path() + "f.dat"), "x");
}

// A partial of f.dat in the resume directory when the box offers f.dat ("abc", date 0 as
// fileInfo gives it): continued only when its note names the same length and date, and
// the user wants it; the same file that comes again is not kept besides; a partial of
// another file is set aside, never continued.
struct PartialRow {
    const char* name;
    std::string partial;
    const char* note;  // the note beside it; nullptr: none
    std::string info;  // the file information offered
    bool attended;     // a question can be answered (Yes)
    bool asked;
    std::size_t resumedFrom;
    bool setAside;
};

const PartialRow PARTIAL_ROWS[] = {
    {"SameFileIsContinued", "ab", "3 0\n", "3 0 100644", true, true, 2, false},
    {"SameFileUnattendedComesWhole", "ab", "3 0\n", "3 0 100644", false, false, 0, false},
    {"SameFileAlreadyWholeComesAgain", "abc", "3 0\n", "3 0 100644", true, false, 0, false},
    {"OtherLengthIsSetAside", "ab", "5 0\n", "3 0 100644", true, false, 0, true},
    {"OtherDateIsSetAside", "ab", "3 1\n", "3 0 100644", true, false, 0, true},
    {"NoDateOfferedIsNeverContinued", "ab", "3 -\n", "3", true, false, 0, true},
    {"NoNoteIsSetAside", "ab", nullptr, "3 0 100644", true, false, 0, true},
    {"DamagedNoteIsSetAside", "ab", "3 0", "3 0 100644", true, false, 0, true},
};

class PartialInResume : public ::testing::TestWithParam<PartialRow> {};

TEST_P(PartialInResume, IsContinuedOnlyWithTheSameFile) {
    const PartialRow& row = GetParam();
    ReceiverRun r;
    TempDir resume;
    writeFile(resume.path() + "f.dat", row.partial);
    if (row.note != nullptr) {
        writeFile(resume.path() + "f.dat.info", row.note);
    }
    int asked = 0;
    std::vector<std::string> logged;
    r.options.resumeDir = resume.path();
    if (row.attended) {
        r.options.askYesNo = [&](std::string_view, std::string_view) {
            ++asked;
            return true;
        };
    }
    r.options.logLine = [&](std::string_view line) { logged.emplace_back(line); };
    const std::string content = "abc";
    const std::size_t from = row.resumedFrom;
    r.line.queue(binHeader(ZFILE, 0) + subpacket("f.dat"s + '\0' + row.info + '\0', ZCRCW));
    r.line.queueAfter(hexHeader(ZRPOS, static_cast<std::uint32_t>(from)),
                      binHeader(ZDATA, static_cast<std::uint32_t>(from)) +
                          subpacket(content.substr(from), ZCRCE) + hexHeader(ZEOF, 3));
    r.queueEnd();

    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(readFile(r.dir.path() + "f.dat"), content);
    EXPECT_EQ(asked, row.asked ? 1 : 0);
    EXPECT_EQ(r.screen.everShown(ScreenLine::Status, "RESUME!"), from > 0);
    // Nothing of f.dat stays in the resume directory: it came whole.
    EXPECT_EQ(listDirectoryFiles(resume.path()), std::vector<std::string>{});
    const std::string aside = resume.path() + ASIDE_DIR_NAME + "f.dat";
    if (row.setAside) {
        EXPECT_EQ(readFile(aside), row.partial);
        EXPECT_EQ(logged, std::vector<std::string>{
                              "Teil einer anderen Datei gleichen Namens beiseitegelegt: " + aside});
    } else {
        EXPECT_FALSE(std::filesystem::exists(aside));
        EXPECT_TRUE(logged.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Receive, PartialInResume, ::testing::ValuesIn(PARTIAL_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// While a file arrives its announcement waits in the resume directory, for its part to
// be continued should the call fail; the file is said to be whole the moment its
// announced length is written, even when its end never comes, and no longer whole when
// it grows beyond.
struct WholeRow {
    const char* name;
    std::vector<std::string> subpackets;
    std::vector<std::pair<bool, std::string>> told;  // whole, the file's bytes on disk then
    bool noteLeft;                                   // the announcement stays in resume
};

const WholeRow WHOLE_ROWS[] = {
    {"LastByteWithoutItsEnd", {"ab", "c"}, {{true, "abc"}}, false},
    {"GrowsBeyondItsLength", {"abc", "d"}, {{true, "abc"}, {false, "abc"}}, true},
    {"CutShort", {"ab"}, {}, true},
};

class WholeFile : public ::testing::TestWithParam<WholeRow> {};

TEST_P(WholeFile, IsSaidAtItsLastByte) {
    const WholeRow& row = GetParam();
    ReceiverRun r;
    TempDir resume;
    std::vector<std::pair<bool, std::string>> told;
    r.options.resumeDir = resume.path();
    r.options.fileWhole = [&](const std::string& name, bool whole) {
        EXPECT_EQ(name, "f.dat");
        told.emplace_back(whole, readFile(r.dir.path() + name));
    };
    std::string data;
    for (const std::string& part : row.subpackets) {
        data += subpacket(part, &part == &row.subpackets.back() ? ZCRCE : ZCRCG);
    }
    r.line.queue(binHeader(ZFILE, 0) + subpacket(fileInfo("f.dat", 3), ZCRCW));
    // The sender falls silent after the data: no end of file comes.
    r.line.queueAfter(hexHeader(ZRPOS, 0), binHeader(ZDATA, 0) + data);

    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(told, row.told);
    EXPECT_EQ(announcementOf(resume.path(), "f.dat").has_value(), row.noteLeft);
}

INSTANTIATE_TEST_SUITE_P(Receive, WholeFile, ::testing::ValuesIn(WHOLE_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// Names from the line become bare 8.3 names inside the target directory.
TEST(Receive, PathFromTheLineStaysInTheDirectory) {
    ReceiverRun r;
    r.line.queue(binHeader(ZFILE, 0) + subpacket(fileInfo("../../etc/passwd", 1), ZCRCW));
    r.line.queueAfter(hexHeader(ZRPOS, 0),
                      binHeader(ZDATA, 0) + subpacket("x", ZCRCE) + hexHeader(ZEOF, 1));
    r.queueEnd();
    EXPECT_EQ(r.run(), 0);
    ASSERT_EQ(r.names.size(), 1u);
    EXPECT_EQ(r.names[0], "_.___");
    EXPECT_EQ(readFile(r.dir.path() + "_.___"), "x");
}

struct NameRow {
    const char* announced;
    const char* reduced;
};

TEST(Receive, NamesReducedToEightDotThree) {
    const NameRow rows[] = {
        {"Box.Buffer.zip", "Box.Buf"},
        {"n-p_1+x", "n-p_1_x"},
        {"LONGFILENAME.TEXT", "LONGFILE.TEX"},
        {"/abs/path", "_abs_pat"},
        {"..", "_._"},
        {"", "_"},
        {"ausgang.zip", "ausgang.zip"},
        {"\xc3\xbcml.txt", "__ml.txt"},
    };
    for (const NameRow& row : rows) {
        EXPECT_EQ(reduceFileName(row.announced), row.reduced) << row.announced;
    }
}

// The length field as the sender gives it ("" for none) and how much it really sends.
struct BoundRow {
    const char* name;
    std::string lengthField;
    std::size_t sent;
    bool refused;
};

class ReceiveBound : public ::testing::TestWithParam<BoundRow> {};

// A file may grow a little beyond its announced length, never beyond the margin or the
// global limit: the data beyond is not written, the transfer is cancelled at once (the
// cancel is the last thing we send) and the protocol says why.
TEST_P(ReceiveBound, RefusesWhatOutgrowsTheLimit) {
    const BoundRow& row = GetParam();
    const std::string data = test::randomBytes(row.sent, 12);
    std::string frames = binHeader(ZDATA, 0);
    for (std::size_t at = 0; at < data.size(); at += SEND_BLOCK) {
        bool last = at + SEND_BLOCK >= data.size();
        frames += subpacket(data.substr(at, SEND_BLOCK), last ? ZCRCE : ZCRCG);
    }
    frames += hexHeader(ZEOF, static_cast<std::uint32_t>(data.size()));
    ReceiverRun r;
    std::vector<std::string> logged;
    r.options.logLine = [&](std::string_view line) { logged.emplace_back(line); };
    r.line.queue(binHeader(ZFILE, 0) +
                 subpacket("big.zip\0"s + row.lengthField + " 0 100644\0"s, ZCRCW));
    r.line.queueAfter(hexHeader(ZRPOS, 0), frames);
    r.queueEnd();
    const std::string cancel = std::string(10, '\x18') + std::string(10, '\b');

    EXPECT_EQ(r.run(), row.refused ? 1 : 0);
    const std::string path = r.dir.path() + "big.zip";
    if (!row.refused) {
        EXPECT_TRUE(readFile(path) == data);
        EXPECT_TRUE(logged.empty());
        EXPECT_EQ(r.line.count(cancel), 0);
        return;
    }
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Empfang abgebrochen: big.zip"), std::string::npos) << logged[0];
    EXPECT_TRUE(r.line.written().ends_with(cancel));
    EXPECT_TRUE(r.screen.everShown(ScreenLine::Error, "File zu gross"));
    std::uint64_t announced = row.lengthField.empty() ? 0 : std::stoull(row.lengthField);
    if (announced >= RECEIVE_FILE_LIMIT) {
        // Refused before its data: no file, not even asked for.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(r.line.count(hexHeader(ZRPOS, 0)), 0);
        return;
    }
    // What came within the limit stays, as the part of a failed receive.
    std::string kept = readFile(path);
    EXPECT_LE(kept.size(), announced + RECEIVE_SIZE_MARGIN);
    EXPECT_GT(kept.size() + SEND_BLOCK, announced + RECEIVE_SIZE_MARGIN);
    EXPECT_TRUE(kept == data.substr(0, kept.size()));
}

const BoundRow BOUND_ROWS[] = {
    {"grown_within_the_margin", "100", 1100, false},
    {"beyond_the_margin", "100", 100 + RECEIVE_SIZE_MARGIN + 5000, true},
    {"announced_beyond_the_limit", "3000000000", 2048, true},
    {"no_length_gets_the_global_limit", "", 5000, false},
};

INSTANTIATE_TEST_SUITE_P(Receive, ReceiveBound, ::testing::ValuesIn(BOUND_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Receive, LimitIsTheAnnouncedLengthPlusTheMarginWithinTheGlobalLimit) {
    EXPECT_EQ(receiveLimit(std::nullopt), RECEIVE_FILE_LIMIT);
    EXPECT_EQ(receiveLimit(0), RECEIVE_SIZE_MARGIN);
    EXPECT_EQ(receiveLimit(100), 100 + RECEIVE_SIZE_MARGIN);
    EXPECT_EQ(receiveLimit(RECEIVE_FILE_LIMIT - 1), RECEIVE_FILE_LIMIT);
    // Lengths far beyond 4 GB neither wrap nor overflow into a small limit.
    EXPECT_EQ(receiveLimit(std::uint64_t{5} << 32), RECEIVE_FILE_LIMIT);
    EXPECT_EQ(receiveLimit(UINT64_MAX), RECEIVE_FILE_LIMIT);
}

// Every wait ends: a sender that never speaks, endless noise, endless CAN, the close
// button, a line that drops.
struct EndlessRow {
    const char* name;
    std::string input;
    bool closeWhenDry;
    const char* expectedText;  // on the status or error line; empty: none checked
};

class EndlessInput : public ::testing::TestWithParam<EndlessRow> {};

TEST_P(EndlessInput, EndsAsFailure) {
    const EndlessRow& row = GetParam();
    ReceiverRun r;
    if (!row.input.empty()) {
        r.line.queue(row.input);
    }
    r.line.closeWhenDry = row.closeWhenDry;
    std::int64_t start = r.clock.nowMs();
    EXPECT_EQ(r.run(), 1);
    // Bounded in time as well: the longest way out is the sender's silence.
    EXPECT_LE(r.clock.nowMs() - start, (SENDER_WAIT_ATTEMPTS + 2) * HUNT_SILENCE_MS + 10'000);
    if (*row.expectedText != '\0') {
        EXPECT_TRUE(r.screen.everShown(ScreenLine::Status, row.expectedText) ||
                    r.screen.everShown(ScreenLine::Error, row.expectedText));
    }
}

const EndlessRow ENDLESS_ROWS[] = {
    {"silent_sender", "", false, "Warte auf Init"},
    {"noise", test::randomBytes(400000, 4), false, ""},
    {"pads", std::string(100000, '*'), false, ""},
    {"cans", std::string(100, '\x18'), false, "Userabbruch (Head)"},
    {"line_drops", "", true, ""},
    {"headers_that_do_not_belong",
     [] {
         std::string s;
         for (int i = 0; i < 100; ++i) {
             s += hexHeader(ZACK, 0);
         }
         return s;
     }(),
     false, ""},
};

INSTANTIATE_TEST_SUITE_P(Receive, EndlessInput, ::testing::ValuesIn(ENDLESS_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// The sender's ZFIN after the last file is damaged on the line: silence, then ZRINIT
// again, which the sender answers with its ZFIN once more.
TEST(Receive, LostZfinAfterTheLastFileIsAskedForAgain) {
    ReceiverRun r;
    std::string damagedZfin = hexHeader(ZFIN, 0);
    damagedZfin[6] ^= 1;
    r.line.queue(binHeader(ZFILE, 0) + subpacket(fileInfo("f.dat", 3), ZCRCW));
    r.line.queueAfter(hexHeader(ZRPOS, 0),
                      binHeader(ZDATA, 0) + subpacket("abc", ZCRCE) + hexHeader(ZEOF, 3));
    r.line.queueAfter(OUR_ZRINIT, damagedZfin);
    r.queueEnd();
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(readFile(r.dir.path() + "f.dat"), "abc");
    EXPECT_TRUE(r.screen.everShown(ScreenLine::Error, "ZFIN TIME"));
    EXPECT_TRUE(r.screen.everShown(ScreenLine::Status, "Beende..."));
}

TEST(Receive, SilentSenderGetsZrinitEveryFourSeconds) {
    ReceiverRun r;
    std::int64_t start = r.clock.nowMs();
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.line.count(OUR_ZRINIT), SENDER_WAIT_ATTEMPTS);
    EXPECT_GE(r.clock.nowMs() - start, SENDER_WAIT_ATTEMPTS * HUNT_SILENCE_MS);
}

TEST(Receive, CloseButtonStops) {
    ReceiverRun r;
    int polls = 0;
    r.keepAlive = [&] { return ++polls > 50; };
    EXPECT_EQ(r.run(), 1);
    EXPECT_TRUE(r.screen.everShown(ScreenLine::Status, "Sysopabbruch"));
}

// --- sender --------------------------------------------------------------------------

struct SenderRun {
    ScriptLine line;
    VirtualClock clock;
    RecordingScreen screen;
    TempDir dir;
    std::vector<std::string> skipped;

    std::string addFile(const std::string& name, const std::string& bytes) {
        writeFile(dir.path() + name, bytes);
        return dir.path() + name;
    }
    int run(const std::vector<std::string>& files) {
        ZmodemState z(line, clock, screen, {});
        return zmodemSendBatch(z, files, &skipped);
    }
    // A receiver that answers the usual way: ZRINIT (with `flags`) to ZRQINIT, ZRPOS 0
    // to the file information, ZRINIT to ZEOF at `length`, ZFIN to ZFIN.
    void queueReceiver(std::uint32_t length, std::uint8_t flags = 0x23) {
        line.queueAfter(hexHeader(ZRQINIT, 0), hexHeader(ZRINIT, 0, {0, 0, 0, flags}));
        line.queueAfter("\x18k"s, hexHeader(ZRPOS, 0));
        line.queueAfter(hexHeader(ZEOF, length), hexHeader(ZRINIT, 0, {0, 0, 0, flags}));
        line.queueAfter(hexHeader(ZFIN, 0), hexHeader(ZFIN, 0));
    }
};

struct Sent {
    int length;
    char end;
};

// The subpackets that follow the first ZDATA header in what the sender wrote.
std::vector<Sent> subpacketsAfterZdata(const std::string& written, bool crc32) {
    std::string header = binHeader(ZDATA, 0, crc32);
    std::size_t at = written.find(header);
    std::vector<Sent> sent;
    if (at == std::string::npos) {
        return sent;
    }
    FrameMaker m;
    m.line.queue(written.substr(at + header.size()));
    m.z.crc32Mode = crc32;
    do {
        receiveSubpacket(m.z);
        EXPECT_TRUE(m.z.subpacketOk);
        sent.push_back({m.z.subpacketLength, static_cast<char>(m.z.frameEnd)});
    } while (m.z.subpacketOk && (m.z.frameEnd == ZCRCG || m.z.frameEnd == ZCRCQ));
    return sent;
}

TEST(Send, StartsWithRzAndZrqinit) {
    SenderRun s;
    std::string file = s.addFile("a.bin", "abc");
    const timespec dated[2] = {{1'766'404'800, 0}, {1'766'404'800, 0}};  // 22.12.2025 12:00 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), dated, 0), 0);
    s.queueReceiver(3);
    EXPECT_EQ(s.run({file}), 0);
    EXPECT_EQ(s.line.written().substr(0, 3), "rz\r");
    EXPECT_EQ(s.line.written().substr(3, hexHeader(ZRQINIT, 0).size()), hexHeader(ZRQINIT, 0));
    // The length, the date in octal seconds, and no mode after it.
    EXPECT_NE(s.line.written().find(subpacket("a.bin\0"
                                              "3 15122231300\0"s,
                                              ZCRCW)),
              std::string::npos);
    EXPECT_EQ(s.line.written().substr(s.line.written().size() - 2), "OO");
}

TEST(Send, EmptyFileGoesStraightToZeof) {
    SenderRun s;
    std::string file = s.addFile("empty", "");
    s.queueReceiver(0);
    EXPECT_EQ(s.run({file}), 0);
    EXPECT_EQ(s.line.written().find(binHeader(ZDATA, 0)), std::string::npos);
    EXPECT_EQ(s.line.count(hexHeader(ZEOF, 0)), 1);
}

struct SplitRow {
    const char* name;
    std::size_t size;
    std::vector<Sent> expected;
};

class SendSplit : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SendSplit, SubpacketsAndFrameEnds) {
    const SplitRow& row = GetParam();
    SenderRun s;
    std::string file = s.addFile("a.bin", test::randomBytes(row.size, 5));
    s.queueReceiver(static_cast<std::uint32_t>(row.size));
    EXPECT_EQ(s.run({file}), 0);
    std::vector<Sent> sent = subpacketsAfterZdata(s.line.written(), true);
    ASSERT_EQ(sent.size(), row.expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].length, row.expected[i].length) << i;
        EXPECT_EQ(sent[i].end, row.expected[i].end) << i;
    }
}

const SplitRow SPLIT_ROWS[] = {
    {"one_byte", 1, {{1, 'h'}}},
    {"exactly_1024", 1024, {{1024, 'h'}}},
    {"size_2500", 2500, {{1024, 'i'}, {1024, 'i'}, {452, 'h'}}},
};

INSTANTIATE_TEST_SUITE_P(Send, SendSplit, ::testing::ValuesIn(SPLIT_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// A scripted line that lets subpackets share writes and counts the writes.
class GatheringLine final : public Line {
  public:
    GatheringLine(ScriptLine& script, int gather) : script_(script), gather_(gather) {}
    bool write(std::string_view bytes) override {
        ++writes;
        largest = std::max(largest, bytes.size());
        return script_.write(bytes);
    }
    int read(char* buffer, int max) override { return script_.read(buffer, max); }
    bool carrier() override { return script_.carrier(); }
    int writeGather() override { return gather_; }
    int writes = 0;
    std::size_t largest = 0;

  private:
    ScriptLine& script_;
    int gather_;
};

// Gathering changes how the bytes are cut into writes, never the bytes.
TEST(Send, GatheredSubpacketsAreTheSameBytesInFewerWrites) {
    const std::string data = test::randomBytes(40'000, 8);
    std::string alone;
    int writesAlone = 0;
    for (int gather : {0, 4096, 32 * 1024}) {
        SCOPED_TRACE(gather);
        SenderRun s;
        std::string file = s.addFile("a.bin", data);
        s.queueReceiver(static_cast<std::uint32_t>(data.size()));
        GatheringLine line(s.line, gather);
        ZmodemState z(line, s.clock, s.screen, {});
        EXPECT_EQ(zmodemSendBatch(z, {file}), 0);
        if (gather == 0) {
            alone = s.line.written();
            writesAlone = line.writes;
            continue;
        }
        EXPECT_EQ(s.line.written(), alone);
        EXPECT_LT(line.writes, writesAlone);
        // At most one subpacket beyond the limit: escaped data, frame end and CRC.
        EXPECT_LE(line.largest, static_cast<std::size_t>(gather) + 2 * SEND_BLOCK + 10);
    }
}

TEST(Send, ReceiverWithoutCrc32GetsCrc16) {
    SenderRun s;
    std::string file = s.addFile("a.bin", test::randomBytes(1500, 6));
    s.queueReceiver(1500, CANFDX | CANOVIO);
    EXPECT_EQ(s.run({file}), 0);
    EXPECT_NE(s.line.written().find("*\x18"
                                    "A\x04"s),
              std::string::npos);
    EXPECT_EQ(s.line.written().find("*\x18"
                                    "C"s),
              std::string::npos);
    std::vector<Sent> sent = subpacketsAfterZdata(s.line.written(), false);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].length, 476);
}

TEST(Send, SkippedFile) {
    SenderRun s;
    std::string file = s.addFile("a.bin", "data");
    s.line.queueAfter(hexHeader(ZRQINIT, 0), hexHeader(ZRINIT, 0, {0, 0, 0, 0x23}));
    s.line.queueAfter("\x18k"s, hexHeader(ZSKIP, 0));
    s.line.queueAfter(hexHeader(ZRQINIT, 0), hexHeader(ZRINIT, 0, {0, 0, 0, 0x23}));
    EXPECT_EQ(s.run({file}), 0);
    EXPECT_EQ(s.skipped, std::vector<std::string>{file});
    EXPECT_EQ(s.line.written().find(binHeader(ZDATA, 0)), std::string::npos);
}

TEST(Send, NoAnswerEndsAfterSixTimeouts) {
    SenderRun s;
    std::string file = s.addFile("a.bin", "data");
    EXPECT_EQ(s.run({file}), 1);
    EXPECT_EQ(s.line.count(hexHeader(ZRQINIT, 0)), START_TIMEOUTS);
    EXPECT_EQ(s.screen.shown(ScreenLine::Error).back(),
              "Timeout " + std::to_string(START_TIMEOUTS - 1));
}

// A ZRPOS in the middle of the stream: a new ZDATA header from that position at once,
// without ending the running frame first; the first subpacket after it asks for a ZACK,
// which confirms the restart. The receiver's repeat of its request, sent before the
// restart reached it, restarts nothing.
TEST(Send, ZrposInTheStreamRestartsFromThere) {
    SenderRun s;
    std::string data;
    for (char c = 'a'; c < 'f'; ++c) {
        data += std::string(1024, c);
    }
    std::string file = s.addFile("a.bin", data);
    s.line.queueAfter(hexHeader(ZRQINIT, 0), hexHeader(ZRINIT, 0, {0, 0, 0, 0x23}));
    s.line.queueAfter("\x18k"s, hexHeader(ZRPOS, 0));
    s.line.queueAfter(std::string(1024, 'b'), hexHeader(ZRPOS, 1024));
    s.line.queueAfter(binHeader(ZDATA, 1024), hexHeader(ZRPOS, 1024));
    s.line.queueAfter(subpacket(std::string(1024, 'b'), ZCRCQ), hexHeader(ZACK, 2048));
    s.line.queueAfter(hexHeader(ZEOF, 5120), hexHeader(ZRINIT, 0, {0, 0, 0, 0x23}));
    s.line.queueAfter(hexHeader(ZFIN, 0), hexHeader(ZFIN, 0));
    EXPECT_EQ(s.run({file}), 0);
    const std::string& out = s.line.written();
    std::size_t again = out.find(binHeader(ZDATA, 1024));
    ASSERT_NE(again, std::string::npos);
    // What precedes the new header is a subpacket ended with ZCRCG, not ZCRCE.
    EXPECT_EQ(out.rfind("\x18h"s, again), std::string::npos);
    EXPECT_EQ(out.substr(again + binHeader(ZDATA, 1024).size(), 1024), std::string(1024, 'b'));
    EXPECT_EQ(out.find(subpacket(std::string(1024, 'b'), ZCRCQ), again),
              again + binHeader(ZDATA, 1024).size());
    EXPECT_TRUE(s.screen.everShown(ScreenLine::Status, "ZRPOS: 1024"));
    EXPECT_EQ(s.line.count(binHeader(ZDATA, 1024)), 1);
}

// The receiver's ZRINIT comes unasked and again for our ZRQINIT. The file information
// goes out once when the ZRPOS for it follows the second ZRINIT at once, and again when
// the receiver asks with ZRINIT and then stays silent (the first was lost).
struct RepeatedZrinitRow {
    const char* name;
    bool answerFollows;
    int offers;
};

class RepeatedZrinit : public ::testing::TestWithParam<RepeatedZrinitRow> {};

TEST_P(RepeatedZrinit, FileInformationOfferedOnlyWhenAskedAgain) {
    const RepeatedZrinitRow& row = GetParam();
    SenderRun s;
    const std::string data = test::randomBytes(3000, 9);
    std::string file = s.addFile("a.bin", data);
    const std::string zrinit = hexHeader(ZRINIT, 0, {0, 0, 0, 0x23});
    s.line.queue(zrinit);
    if (row.answerFollows) {
        s.line.queueAfter(hexHeader(ZRQINIT, 0), zrinit);
        s.line.queueAfter("\x18k"s, hexHeader(ZRPOS, 0));
    } else {
        s.line.queueAfter("\x18k"s, zrinit);
        s.line.queueAfter("\x18k"s, hexHeader(ZRPOS, 0));
    }
    s.line.queueAfter(hexHeader(ZEOF, 3000), zrinit);
    s.line.queueAfter(hexHeader(ZFIN, 0), hexHeader(ZFIN, 0));
    EXPECT_EQ(s.run({file}), 0);
    EXPECT_EQ(s.line.count(fileInfo("a.bin", 3000).substr(0, 10)), row.offers);
    EXPECT_EQ(s.line.count(binHeader(ZDATA, 0)), 1);
}

const RepeatedZrinitRow REPEATED_ZRINIT_ROWS[] = {
    {"answer_follows", true, 1},
    {"receiver_asks_again", false, 2},
};

INSTANTIATE_TEST_SUITE_P(Send, RepeatedZrinit, ::testing::ValuesIn(REPEATED_ZRINIT_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Send, MissingFileGetsZferr) {
    SenderRun s;
    s.line.queueAfter(hexHeader(ZRQINIT, 0), hexHeader(ZRINIT, 0, {0, 0, 0, 0x23}));
    EXPECT_EQ(s.run({s.dir.path() + "missing"}), 1);
    EXPECT_NE(s.line.written().find(binHeader(ZFERR, 0)), std::string::npos);
}

// A receiver that gives a buffer size in its ZRINIT (ZP0, ZP1) gets frames of at most
// that much, each ended with ZCRCW; the next frame starts only after its ZACK, with a
// ZDATA header of its own. Unanswered, nothing beyond the buffer goes out: the sender
// starts the frame again until it gives up.
struct BufferRow {
    const char* name;
    bool answered;
};

class ReceiverBuffer : public ::testing::TestWithParam<BufferRow> {};

TEST_P(ReceiverBuffer, GetsFramesOfItsSize) {
    constexpr std::uint32_t BUFFER = 3000;  // not a multiple of the subpacket size
    constexpr std::uint8_t FLAGS = 0x23;
    const std::array<std::uint8_t, 4> zrinit = {BUFFER & 0xFF, BUFFER >> 8, 0, FLAGS};
    // Letters only, so that what went out can be found in the raw stream.
    std::string data = test::randomBytes(7000, 9);
    for (char& c : data) {
        c = static_cast<char>('a' + static_cast<std::uint8_t>(c) % 26);
    }
    SenderRun s;
    std::string file = s.addFile("a.bin", data);
    s.line.queueAfter(hexHeader(ZRQINIT, 0), hexHeader(ZRINIT, 0, zrinit));
    s.line.queueAfter("\x18k"s, hexHeader(ZRPOS, 0));
    if (GetParam().answered) {
        s.line.queueAfter(subpacket(data.substr(2048, 952), ZCRCW), hexHeader(ZACK, 3000));
        s.line.queueAfter(subpacket(data.substr(5048, 952), ZCRCW), hexHeader(ZACK, 6000));
        s.line.queueAfter(hexHeader(ZEOF, 7000), hexHeader(ZRINIT, 0, zrinit));
        s.line.queueAfter(hexHeader(ZFIN, 0), hexHeader(ZFIN, 0));
    }
    const int failed = s.run({file});
    const std::string& out = s.line.written();
    if (!GetParam().answered) {
        EXPECT_EQ(failed, 1);
        EXPECT_GT(s.line.count(binHeader(ZDATA, 0)), 1);
        EXPECT_EQ(out.find(binHeader(ZDATA, BUFFER)), std::string::npos);
        EXPECT_EQ(out.find(data.substr(BUFFER, 100)), std::string::npos);
        return;
    }
    EXPECT_EQ(failed, 0) << out.size();
    const std::vector<std::vector<Sent>> expected = {
        {{1024, 'i'}, {1024, 'i'}, {952, 'k'}},
        {{1024, 'i'}, {1024, 'i'}, {952, 'k'}},
        {{1000, 'h'}},
    };
    std::size_t previous = 0;
    for (std::uint32_t frame = 0; frame < expected.size(); ++frame) {
        SCOPED_TRACE(frame);
        const std::string header = binHeader(ZDATA, frame * BUFFER);
        const std::size_t at = out.find(header);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GE(at, previous);
        previous = at;
        FrameMaker m;
        m.line.queue(out.substr(at + header.size()));
        m.z.crc32Mode = true;
        std::string got;
        for (const Sent& want : expected[frame]) {
            receiveSubpacket(m.z);
            ASSERT_TRUE(m.z.subpacketOk);
            EXPECT_EQ(m.z.subpacketLength, want.length);
            EXPECT_EQ(static_cast<char>(m.z.frameEnd), want.end);
            got.append(m.z.subpacketBuffer.data(), static_cast<std::size_t>(m.z.subpacketLength));
        }
        EXPECT_TRUE(got == data.substr(frame * BUFFER, got.size()));
    }
    EXPECT_EQ(s.line.count(binHeader(ZDATA, 0)), 1);
}

INSTANTIATE_TEST_SUITE_P(Send, ReceiverBuffer,
                         ::testing::Values(BufferRow{"acknowledged", true},
                                           BufferRow{"never_acknowledged", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the sender on a line that takes its bytes slowly --------------------------------

enum class LineKind { Socket, Pty };

// Our end and the peer's end of a line with small buffers, as a slow modem's are; the
// pty stands for a serial port (a terminal, with a transmit queue of its own).
struct LinePair {
    int ours = -1;
    int peer = -1;
    explicit LinePair(LineKind kind) {
        if (kind == LineKind::Socket) {
            int fds[2];
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
            for (int fd : fds) {
                int size = 4096;
                setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            }
            ours = fds[0];
            peer = fds[1];
        } else {
            peer = posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(peer, 0);
            EXPECT_EQ(grantpt(peer), 0);
            EXPECT_EQ(unlockpt(peer), 0);
            ours = open(ptsname(peer), O_RDWR | O_NOCTTY);
            termios raw{};
            tcgetattr(ours, &raw);
            cfmakeraw(&raw);
            tcsetattr(ours, TCSANOW, &raw);
        }
        fcntl(peer, F_SETFL, fcntl(peer, F_GETFL) | O_NONBLOCK);
    }
    ~LinePair() {
        close(ours);
        close(peer);
    }
    LinePair(const LinePair&) = delete;
    LinePair& operator=(const LinePair&) = delete;
};

// The virtual clock and, inside its idle steps, a receiver that reads a few bytes per
// step, answers each ZRQINIT with ZRINIT and each file information with ZRPOS 0, and
// presses the status window's close button once it holds `closeAfter` bytes.
class SlowReceiver final : public Clock {
  public:
    static constexpr std::size_t BYTES_PER_STEP = 256;

    SlowReceiver(int fd, ScriptedUi& ui, std::size_t closeAfter)
        : fd_(fd), ui_(ui), closeAfter_(closeAfter) {}
    std::int64_t nowMs() override { return now_; }
    void idle(int ms) override {
        now_ += ms > 0 ? ms : 1;
        take(BYTES_PER_STEP);
        answer(hexHeader(ZRQINIT, 0), hexHeader(ZRINIT, 0, {0, 0, 0, 0x23}), inits_);
        answer("\x18k"s, hexHeader(ZRPOS, 0), files_);
        if (got.size() >= closeAfter_) {
            ui_.closeStatusAfterPolls(0);
        }
    }
    // Everything still on its way, once the sender has finished.
    void drain() { take(SIZE_MAX); }

    std::string got;

  private:
    void take(std::size_t most) {
        char buffer[4096];
        while (most > 0) {
            ssize_t n = read(fd_, buffer, std::min(most, sizeof buffer));
            if (n <= 0) {
                return;
            }
            got.append(buffer, static_cast<std::size_t>(n));
            most -= static_cast<std::size_t>(n);
        }
    }
    void answer(const std::string& trigger, const std::string& reply, int& answered) {
        for (; answered < test::countOf(got, trigger); ++answered) {
            EXPECT_EQ(write(fd_, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
        }
    }

    int fd_;
    ScriptedUi& ui_;
    std::size_t closeAfter_;
    std::int64_t now_ = 1'000'000;
    int inits_ = 0;
    int files_ = 0;
};

struct FullLineRow {
    const char* name;
    LineKind kind;
    std::vector<std::size_t> files;
    std::size_t closeAfter;
    bool wholeFileSent;  // the close came during the write that ends the file
};

class SenderOnAFullLine : public ::testing::TestWithParam<FullLineRow> {};

// While the line takes its bytes slowly the window is still served every few tens of
// milliseconds, and the close button, pressed in the middle of a write, ends the running
// frame with ZCRCE and then sends ZABORT - on the last file as on any other.
TEST_P(SenderOnAFullLine, ServesTheWindowAndEndsTheFrameOnClose) {
    const FullLineRow& row = GetParam();
    LinePair pair(row.kind);
    ScriptedUi ui;
    SlowReceiver peer(pair.peer, ui, row.closeAfter);
    RecordingScreen screen;
    TempDir dir;
    std::vector<std::string> paths;
    for (std::size_t size : row.files) {
        paths.push_back(dir.path() + "f" + std::to_string(paths.size()));
        writeFile(paths.back(), test::randomBytes(size, 40));
    }
    std::vector<std::int64_t> polls;
    FdLine line(pair.ours);
    ZmodemState z(line, peer, screen, [&] {
        polls.push_back(peer.nowMs());
        ui.processEvents();
        return statusWindowClosed(ui);
    });

    EXPECT_EQ(zmodemSendBatch(z, paths), 1);
    peer.drain();

    ASSERT_GE(polls.size(), 2u);
    std::int64_t longestGap = 0;
    for (std::size_t i = 1; i < polls.size(); ++i) {
        longestGap = std::max(longestGap, polls[i] - polls[i - 1]);
    }
    EXPECT_LE(longestGap, 100);
    // The line held the sender back for seconds, so the gaps mean something.
    EXPECT_GT(polls.back() - polls.front(), 500);
    // Only the first file was offered; its frame ends with ZCRCE, and ZABORT is last.
    EXPECT_EQ(test::countOf(peer.got, "\x18k"s), 1);
    std::vector<Sent> sent = subpacketsAfterZdata(peer.got, true);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().end, static_cast<char>(ZCRCE));
    std::size_t data = 0;
    for (const Sent& s : sent) {
        data += static_cast<std::size_t>(s.length);
    }
    if (row.wholeFileSent) {
        EXPECT_EQ(data, row.files[0]);
    } else {
        EXPECT_LT(data, row.files[0]);
    }
    EXPECT_TRUE(peer.got.ends_with(binHeader(ZABORT, 0)));
    EXPECT_EQ(test::countOf(peer.got, hexHeader(ZEOF, static_cast<std::uint32_t>(data))), 0);
}

const FullLineRow FULL_LINE_ROWS[] = {
    {"socket_mid_file", LineKind::Socket, {200'000}, 60'000, false},
    {"socket_first_of_two_files", LineKind::Socket, {200'000, 5'000}, 60'000, false},
    // The close comes in the file's last write, the one after its ZCRCQ at 16 KB.
    {"socket_in_the_write_that_ends_the_file", LineKind::Socket, {20'000}, 18'000, true},
    {"pty_mid_file", LineKind::Pty, {200'000}, 60'000, false},
};

INSTANTIATE_TEST_SUITE_P(Send, SenderOnAFullLine, ::testing::ValuesIn(FULL_LINE_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv
