// SPDX-License-Identifier: GPL-3.0-or-later
// Our ZModem against the real lrzsz sz and rz, over a socketpair (raw, or with a telnet
// server in front of the peer), with and without a seeded line simulator in between.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "netcall/partial_files.h"
#include "netcall/telnet.h"
#include "netcall/zmodem_receive.h"
#include "netcall/zmodem_send.h"
#include "support/temp_dir.h"
#include "zconnect/command.h"
#include "zmodem_peer.h"

namespace lv {
namespace {

using test::FaultPlan;
using test::FaultyLine;
using test::Peer;
using test::PeerClock;
using test::readFile;
using test::RecordingScreen;
using test::TempDir;
using test::writeFile;

// Our time limits run this many times faster than the peer's.
constexpr int CLOCK_SCALE = 10;

struct TestFile {
    std::string name;
    std::string bytes;
};

std::string everyEscapedByte() {
    std::string bytes;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b) {
            bytes += static_cast<char>(b);
        }
        // The escaped bytes in runs, and ZDLE right before frame end letters.
        for (int b : std::initializer_list<int>{0x10, 0x11, 0x13, 0x18, 0x90, 0x91, 0x93,
                                                0x18, 'h',  0x18, 'k',  0x98, 0x0D, 0x8D,
                                                0x7F, 0xFF, '*',  '*',  0x18, 'B'}) {
            bytes += static_cast<char>(b);
        }
    }
    return bytes;
}

struct Outcome {
    int transferFailed = -1;
    int peerStatus = -1;
    std::vector<std::string> received;
    int faults = 0;
    // Virtual milliseconds our end spent waiting for neither input nor room to write
    // (the pauses).
    std::int64_t pausedMs = 0;
    // The screen's status and error lines, for failure messages.
    std::string screen;
};

std::string screenLog(const RecordingScreen& screen) {
    std::string log;
    for (ScreenLine line : {ScreenLine::Status, ScreenLine::Error}) {
        for (const std::string& text : screen.shown(line)) {
            log += text + " | ";
        }
        log += "\n";
    }
    return log;
}

// The socket transports: the TCP modem's plain socket, and telnet (our end a TelnetLine,
// a telnet server in front of the peer); Tcp is a plain socket on a real TCP connection,
// with its large buffers.
enum class Via { Socket, Telnet, Tcp };

std::string viaName(Via via) {
    return via == Via::Socket ? "socket" : via == Via::Telnet ? "telnet" : "tcp";
}

// The name of a table row crossed with the transports: the row's, then the transport's.
const auto rowAndViaName = [](const auto& info) {
    return std::string(std::get<0>(info.param).name) + "_" + viaName(std::get<1>(info.param));
};

// Our end of the line to `peer` by way of `via`; the relay is made when needed.
struct OurEnd {
    OurEnd(int peer, Via via, int bufferBytes) {
        fd = peer;
        if (via == Via::Telnet) {
            relay.emplace(peer, bufferBytes);
            fd = relay->clientFd();
            line = std::make_unique<TelnetLine>(fd);
        } else {
            line = std::make_unique<FdLine>(fd);
        }
    }
    std::optional<test::TelnetRelay> relay;
    std::unique_ptr<Line> line;
    int fd;
};

// The date of every file sent (by sz or by us), so that a file is announced the same in
// every run.
constexpr std::time_t SZ_FILE_DATE = 1'766'404'800;  // 22.12.2025 12:00 UTC

void writeDatedFile(const std::string& path, const std::string& bytes) {
    writeFile(path, bytes);
    const timespec dated[2] = {{SZ_FILE_DATE, 0}, {SZ_FILE_DATE, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), dated, 0), 0);
}

// sz sends `files` (from a directory of its own); we receive into `target`.
Outcome receiveFromSz(const std::vector<TestFile>& files, const std::vector<std::string>& options,
                      const std::string& target, const FaultPlan* plan = nullptr,
                      int bufferBytes = 0, const ReceiveOptions* extra = nullptr,
                      Via via = Via::Socket) {
    TempDir source;
    std::vector<std::string> argv = {"sz", "-q"};
    argv.insert(argv.end(), options.begin(), options.end());
    for (const TestFile& f : files) {
        writeDatedFile(source.path() + f.name, f.bytes);
        argv.push_back(f.name);
    }
    Peer sz(argv, source.path(), bufferBytes,
            via == Via::Tcp ? test::PeerLink::Tcp : test::PeerLink::Pair);
    OurEnd end(sz.fd(), via, bufferBytes);
    FaultyLine faulty(*end.line, plan != nullptr ? *plan : FaultPlan{});
    Line& line = plan != nullptr ? static_cast<Line&>(faulty) : *end.line;
    PeerClock clock(end.fd, CLOCK_SCALE);
    RecordingScreen screen;
    ZmodemState z(line, clock, screen, {});
    ReceiveOptions receiveOptions;
    if (extra != nullptr) {
        receiveOptions = *extra;
    }
    receiveOptions.targetDir = target;
    Outcome outcome;
    outcome.transferFailed = zmodemReceive(z, receiveOptions, &outcome.received);
    outcome.pausedMs = clock.pausedMs();
    outcome.peerStatus = sz.finish();
    outcome.faults = faulty.faults();
    outcome.screen = screenLog(screen);
    return outcome;
}

// We send `files` to rz, which receives into `target`.
Outcome sendToRz(const std::vector<TestFile>& files, const std::string& target,
                 const FaultPlan* plan = nullptr, int bufferBytes = 0, int clockScale = CLOCK_SCALE,
                 Via via = Via::Socket, const std::vector<std::string>& rzOptions = {}) {
    TempDir source;
    std::vector<std::string> paths;
    for (const TestFile& f : files) {
        writeDatedFile(source.path() + f.name, f.bytes);
        paths.push_back(source.path() + f.name);
    }
    // rz waits 1 s (not 10) before it repeats a ZRPOS that went unanswered, so that its
    // patience stays within ours, which runs CLOCK_SCALE times faster.
    std::vector<std::string> argv = {"rz", "-q", "-t", "10"};
    argv.insert(argv.end(), rzOptions.begin(), rzOptions.end());
    Peer rz(argv, target, bufferBytes,
            via == Via::Tcp ? test::PeerLink::Tcp : test::PeerLink::Pair);
    OurEnd end(rz.fd(), via, bufferBytes);
    FaultyLine faulty(*end.line, plan != nullptr ? *plan : FaultPlan{});
    Line& line = plan != nullptr ? static_cast<Line&>(faulty) : *end.line;
    PeerClock clock(end.fd, clockScale);
    RecordingScreen screen;
    ZmodemState z(line, clock, screen, {});
    Outcome outcome;
    outcome.transferFailed = zmodemSendBatch(z, paths);
    outcome.pausedMs = clock.pausedMs();
    outcome.peerStatus = rz.finish();
    outcome.faults = faulty.faults();
    outcome.screen = screenLog(screen);
    return outcome;
}

void expectFiles(const std::vector<TestFile>& files, const std::string& dir) {
    for (const TestFile& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(std::filesystem::exists(dir + f.name));
        std::string got = readFile(dir + f.name);
        EXPECT_EQ(got.size(), f.bytes.size());
        EXPECT_TRUE(got == f.bytes);
    }
}

// rz dates each file as our file information says: as the file we sent.
void expectDatedAsSent(const std::vector<TestFile>& files, const std::string& dir) {
    for (const TestFile& f : files) {
        SCOPED_TRACE(f.name);
        struct stat st {};
        ASSERT_EQ(stat((dir + f.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, SZ_FILE_DATE);
    }
}

struct SizeRow {
    const char* name;
    std::size_t size;
};

const SizeRow SIZE_ROWS[] = {
    {"empty", 0},        {"one", 1},         {"k_minus_1", 1023},
    {"k", 1024},         {"k_plus_1", 1025}, {"two_and_half", 2500},
    {"one_mb", 1 << 20},
};

class SizeMatrix : public ::testing::TestWithParam<std::tuple<SizeRow, Via>> {
  protected:
    std::size_t size() const { return std::get<0>(GetParam()).size; }
    Via via() const { return std::get<1>(GetParam()); }
};

TEST_P(SizeMatrix, SzToOurReceiverCrc32) {
    TempDir target;
    std::vector<TestFile> files = {{"data.bin", test::randomBytes(size(), 7)}};
    Outcome o = receiveFromSz(files, {}, target.path(), nullptr, 0, nullptr, via());
    EXPECT_EQ(o.transferFailed, 0);
    EXPECT_EQ(o.peerStatus, 0);
    expectFiles(files, target.path());
}

TEST_P(SizeMatrix, SzToOurReceiverCrc16) {
    TempDir target;
    std::vector<TestFile> files = {{"data.bin", test::randomBytes(size(), 8)}};
    Outcome o = receiveFromSz(files, {"-o"}, target.path(), nullptr, 0, nullptr, via());
    EXPECT_EQ(o.transferFailed, 0);
    EXPECT_EQ(o.peerStatus, 0);
    expectFiles(files, target.path());
}

TEST(Interop, EveryEscapedByteBothWays) {
    std::vector<TestFile> files = {{"escapes.bin", everyEscapedByte()}};
    TempDir fromSz;
    Outcome in = receiveFromSz(files, {}, fromSz.path());
    EXPECT_EQ(in.transferFailed, 0);
    expectFiles(files, fromSz.path());
    TempDir toRz;
    Outcome out = sendToRz(files, toRz.path());
    EXPECT_EQ(out.transferFailed, 0);
    EXPECT_EQ(out.peerStatus, 0);
    expectFiles(files, toRz.path());
}

TEST_P(SizeMatrix, OurSenderToRz) {
    TempDir target;
    std::vector<TestFile> files = {{"data.bin", test::randomBytes(size(), 9)}};
    Outcome o = sendToRz(files, target.path(), nullptr, 0, CLOCK_SCALE, via());
    EXPECT_EQ(o.transferFailed, 0);
    EXPECT_EQ(o.peerStatus, 0);
    expectFiles(files, target.path());
    expectDatedAsSent(files, target.path());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeMatrix,
                         ::testing::Combine(::testing::ValuesIn(SIZE_ROWS),
                                            ::testing::Values(Via::Socket, Via::Telnet)),
                         rowAndViaName);

// The peer's options: for each, a file of every byte value and every escaped one, then
// one that spans many subpackets, arrive intact through every transport.
struct PeerOptionRow {
    const char* name;
    std::vector<std::string> szOptions;
    std::vector<std::string> rzOptions;
};

const PeerOptionRow PEER_OPTION_ROWS[] = {
    // sz escapes every control character, the frame type of binary headers included;
    // rz asks for that in its ZRINIT and drops every control character that comes raw.
    {"escape_control", {"-e"}, {"-e"}},
    // sz tries 8K subpackets (rz has no such option: that row gives rz its defaults);
    // with a window, the sender stops for an acknowledgement every so many bytes.
    {"try_8k", {"-8"}, {}},
    {"window_1024", {"-w", "1024"}, {"-w", "1024"}},
    {"window_8192", {"-w", "8192"}, {"-w", "8192"}},
};

class PeerOptions : public ::testing::TestWithParam<std::tuple<PeerOptionRow, Via>> {
  protected:
    const PeerOptionRow& row() const { return std::get<0>(GetParam()); }
    Via via() const { return std::get<1>(GetParam()); }
    const std::vector<TestFile> files = {{"escapes.bin", everyEscapedByte()},
                                         {"data.bin", test::randomBytes(100000, 12)}};
};

TEST_P(PeerOptions, SzToOurReceiver) {
    TempDir target;
    Outcome o = receiveFromSz(files, row().szOptions, target.path(), nullptr, 0, nullptr, via());
    EXPECT_EQ(o.transferFailed, 0) << o.screen;
    EXPECT_EQ(o.peerStatus, 0);
    expectFiles(files, target.path());
}

TEST_P(PeerOptions, OurSenderToRz) {
    TempDir target;
    Outcome o = sendToRz(files, target.path(), nullptr, 0, CLOCK_SCALE, via(), row().rzOptions);
    EXPECT_EQ(o.transferFailed, 0) << o.screen;
    EXPECT_EQ(o.peerStatus, 0);
    expectFiles(files, target.path());
    expectDatedAsSent(files, target.path());
}

INSTANTIATE_TEST_SUITE_P(Interop, PeerOptions,
                         ::testing::Combine(::testing::ValuesIn(PEER_OPTION_ROWS),
                                            ::testing::Values(Via::Socket, Via::Telnet)),
                         rowAndViaName);

}  // namespace
}  // namespace lv

namespace lv {
namespace {

TEST(Interop, BatchBothWays) {
    std::vector<TestFile> files = {{"first.zip", test::randomBytes(5000, 21)},
                                   {"empty.dat", ""},
                                   {"third.bin", test::randomBytes(70000, 22)}};
    TempDir fromSz;
    Outcome in = receiveFromSz(files, {}, fromSz.path());
    EXPECT_EQ(in.transferFailed, 0);
    EXPECT_EQ(in.peerStatus, 0);
    EXPECT_EQ(in.received, (std::vector<std::string>{"first.zip", "empty.dat", "third.bin"}));
    expectFiles(files, fromSz.path());
    TempDir toRz;
    Outcome out = sendToRz(files, toRz.path());
    EXPECT_EQ(out.transferFailed, 0);
    EXPECT_EQ(out.peerStatus, 0);
    expectFiles(files, toRz.path());
}

TEST(Interop, TwentyMegabytesFromSz) {
    std::vector<TestFile> files = {{"big.bin", test::randomBytes(20 << 20, 23)}};
    TempDir target;
    Outcome in = receiveFromSz(files, {}, target.path());
    EXPECT_EQ(in.transferFailed, 0);
    expectFiles(files, target.path());
}

TEST(Interop, TwentyMegabytesToRz) {
    std::vector<TestFile> files = {{"big.bin", test::randomBytes(20 << 20, 24)}};
    TempDir target;
    Outcome out = sendToRz(files, target.path());
    EXPECT_EQ(out.transferFailed, 0);
    EXPECT_EQ(out.peerStatus, 0);
    expectFiles(files, target.path());
}

// Random data without the bytes that are sent escaped: one damaged byte after a ZDLE can
// make ZDLE CAN, which ends a transfer as a cancel by design, whatever the line.
std::string noisyLineData(std::size_t size, std::uint32_t seed) {
    std::string bytes = test::randomBytes(size, seed);
    for (char& c : bytes) {
        if (isEscaped(static_cast<std::uint8_t>(c))) {
            c = static_cast<char>(c ^ 0x20);
        }
    }
    return bytes;
}

struct FaultRow {
    const char* name;
    bool toRz;
    double flip, drop, garble;
};

// The faulty line leaves out faults that would spell a cancel (ZDLE CAN), which this
// receiver honours at once.
const FaultRow FAULT_ROWS[] = {
    {"flipped_bits_from_sz", false, 1e-4, 0, 0},
    {"flipped_bits_to_rz", true, 1e-4, 0, 0},
    {"garbled_bytes_from_sz", false, 0, 0, 1e-4},
    {"dropped_bytes_from_sz", false, 0, 2e-5, 0},
    {"dropped_and_garbled_to_rz", true, 0, 5e-5, 5e-5},
};

class NoisyLine : public ::testing::TestWithParam<std::tuple<FaultRow, Via>> {};

// One damaged byte in 10,000 on the data's way: ZRPOS recovery delivers the file intact.
// The sockets keep their full buffers, so that a ZRPOS finds as much in flight as a
// network connection holds (from sz, which streams without a window, all of it).
TEST_P(NoisyLine, MegabyteArrivesIntact) {
    const FaultRow& row = std::get<0>(GetParam());
    const Via via = std::get<1>(GetParam());
    FaultPlan plan;
    plan.seed = 11;
    plan.flipRate = row.flip;
    plan.dropRate = row.drop;
    plan.garbleRate = row.garble;
    plan.damageIncoming = !row.toRz;
    plan.damageOutgoing = row.toRz;
    std::vector<TestFile> files = {{"noisy.bin", noisyLineData(1 << 20, 27)}};
    TempDir target;
    // Towards rz our time limits run only twice as fast as rz's: its answer to a damaged
    // end of file comes after its own timeout, and that must stay within ours.
    Outcome o = row.toRz ? sendToRz(files, target.path(), &plan, 0, 2, via)
                         : receiveFromSz(files, {}, target.path(), &plan, 0, nullptr, via);
    EXPECT_GT(o.faults, 10);
    EXPECT_EQ(o.transferFailed, 0) << o.screen;
    EXPECT_EQ(o.peerStatus, 0);
    expectFiles(files, target.path());
}

INSTANTIATE_TEST_SUITE_P(Faults, NoisyLine,
                         ::testing::Combine(::testing::ValuesIn(FAULT_ROWS),
                                            ::testing::Values(Via::Socket, Via::Telnet)),
                         rowAndViaName);

// The line dies in the middle of a file: the part received so far stays, its
// announcement (sz's length and date) noted in the resume directory; moved there (as the
// call does after a failed receive) it is continued on the next call, after the
// question, and the result is byte for byte the original.
class CutLine : public ::testing::TestWithParam<Via> {};

TEST_P(CutLine, ThenResume) {
    const Via via = GetParam();
    std::vector<TestFile> files = {{"BOX.ZIP", test::randomBytes(300000, 28)}};
    TempDir target;
    TempDir resume;
    FaultPlan cut;
    cut.cutAfter = 120000;
    ReceiveOptions noting;
    noting.resumeDir = resume.path();
    Outcome first = receiveFromSz(files, {}, target.path(), &cut, 0, &noting, via);
    EXPECT_EQ(first.transferFailed, 1);
    std::string partial = readFile(target.path() + "BOX.ZIP");
    ASSERT_GT(partial.size(), 0u);
    ASSERT_LT(partial.size(), files[0].bytes.size());
    EXPECT_TRUE(partial == files[0].bytes.substr(0, partial.size()));
    std::filesystem::rename(target.path() + "BOX.ZIP", resume.path() + "BOX.ZIP");

    std::vector<std::pair<std::string, std::string>> asked;
    ReceiveOptions options;
    options.resumeDir = resume.path();
    options.askYesNo = [&](std::string_view text, std::string_view title) {
        asked.emplace_back(text, title);
        return true;
    };
    Outcome second = receiveFromSz(files, {}, target.path(), nullptr, 0, &options, via);
    EXPECT_EQ(second.transferFailed, 0) << second.screen;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "File vorhanden - weiter downloaden?");
    EXPECT_EQ(asked[0].second, "Sicherheitsabfrage");
    EXPECT_NE(second.screen.find("RESUME!"), std::string::npos);
    EXPECT_TRUE(listDirectoryFiles(resume.path()).empty());
    expectFiles(files, target.path());
}

// The box has another BOX.ZIP for the next call: its part is not continued with the new
// file (no question), but set aside, and the new file comes whole.
TEST_P(CutLine, ThenAnotherFileOfTheSameName) {
    const Via via = GetParam();
    TempDir target;
    TempDir resume;
    FaultPlan cut;
    cut.cutAfter = 120000;
    ReceiveOptions options;
    options.resumeDir = resume.path();
    Outcome first = receiveFromSz({{"BOX.ZIP", test::randomBytes(300000, 31)}}, {}, target.path(),
                                  &cut, 0, &options, via);
    EXPECT_EQ(first.transferFailed, 1);
    const std::string partial = readFile(target.path() + "BOX.ZIP");
    std::filesystem::rename(target.path() + "BOX.ZIP", resume.path() + "BOX.ZIP");

    int asked = 0;
    options.askYesNo = [&](std::string_view, std::string_view) {
        ++asked;
        return true;
    };
    const std::vector<TestFile> other = {{"BOX.ZIP", test::randomBytes(250000, 32)}};
    Outcome second = receiveFromSz(other, {}, target.path(), nullptr, 0, &options, via);
    EXPECT_EQ(second.transferFailed, 0) << second.screen;
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(second.screen.find("RESUME!"), std::string::npos);
    expectFiles(other, target.path());
    EXPECT_EQ(readFile(resume.path() + ASIDE_DIR_NAME + "BOX.ZIP"), partial);
    EXPECT_TRUE(listDirectoryFiles(resume.path()).empty());
}

// "No" to the question: the partial file is deleted and the file comes from the start.
TEST(Faults, ResumeDeclinedStartsAfresh) {
    std::vector<TestFile> files = {{"BOX.ZIP", test::randomBytes(50000, 29)}};
    TempDir target;
    TempDir resume;
    writeFile(resume.path() + "BOX.ZIP", "stale bytes that must not end up in the file");
    // Noted as sz announces the file: its length and date.
    noteAnnouncement(resume.path(), "BOX.ZIP", {files[0].bytes.size(), SZ_FILE_DATE});
    int asked = 0;
    ReceiveOptions options;
    options.resumeDir = resume.path();
    options.askYesNo = [&](std::string_view, std::string_view) {
        ++asked;
        return false;
    };
    Outcome o = receiveFromSz(files, {}, target.path(), nullptr, 0, &options);
    EXPECT_EQ(o.transferFailed, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(listDirectoryFiles(resume.path()).empty());
    expectFiles(files, target.path());
}

TEST_P(CutLine, EndsOurSender) {
    std::vector<TestFile> files = {{"big.bin", test::randomBytes(300000, 30)}};
    TempDir target;
    FaultPlan cut;
    cut.cutAfter = 40;  // rz's first ZRINIT gets through, little else
    Outcome o = sendToRz(files, target.path(), &cut, 0, CLOCK_SCALE, GetParam());
    EXPECT_EQ(o.transferFailed, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, CutLine, ::testing::Values(Via::Socket, Via::Telnet),
                         [](const auto& info) { return viaName(info.param); });

// Two names of one batch that reduce to the same 8.3 name are kept apart.
TEST(Interop, SameReducedNameInOneBatch) {
    std::vector<TestFile> files = {{"Box.Buffer.zip", test::randomBytes(3000, 31)},
                                   {"Box.Buffer.zap", test::randomBytes(2000, 32)}};
    TempDir target;
    Outcome o = receiveFromSz(files, {}, target.path());
    EXPECT_EQ(o.transferFailed, 0);
    EXPECT_EQ(o.received, (std::vector<std::string>{"Box.Buf", "Box1.Buf"}));
    EXPECT_TRUE(readFile(target.path() + "Box.Buf") == files[0].bytes);
    EXPECT_TRUE(readFile(target.path() + "Box1.Buf") == files[1].bytes);
}

// rz fakes a CRC error every 100,000 bytes, on a socket with its full buffers: the file
// gets through, restarted once at each position rz asks for, however often rz repeats
// its request while it reads through what was in flight.
TEST(Interop, ErrorsEveryHundredKilobytesToRz) {
    std::vector<TestFile> files = {{"errors.bin", test::randomBytes(3 << 20, 34)}};
    TempDir target;
    Outcome o =
        sendToRz(files, target.path(), nullptr, 0, CLOCK_SCALE, Via::Tcp, {"--errors", "100000"});
    EXPECT_EQ(o.transferFailed, 0) << o.screen;
    EXPECT_EQ(o.peerStatus, 0);
    expectFiles(files, target.path());
    std::map<std::string, int> restarts;
    for (std::size_t at = o.screen.find("ZRPOS: "); at != std::string::npos;
         at = o.screen.find("ZRPOS: ", at + 1)) {
        ++restarts[o.screen.substr(at, o.screen.find(' ', at + 7) - at)];
    }
    EXPECT_GT(restarts.size(), 10u);
    for (const auto& [position, count] : restarts) {
        EXPECT_EQ(count, 1) << position;
    }
}

// 300 small files from sz, and from us to rz: each is answered or ended at once, not
// after a pause of its own; what pauses remain are the batch's, at its end.
class ManySmallFiles : public ::testing::TestWithParam<bool> {};

TEST_P(ManySmallFiles, WithoutPauses) {
    const bool toRz = GetParam();
    std::vector<TestFile> files;
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.dat", i);
        files.push_back({name, test::randomBytes(100 + static_cast<std::size_t>(i), 40 + i)});
    }
    TempDir target;
    Outcome o = toRz ? sendToRz(files, target.path()) : receiveFromSz(files, {}, target.path());
    EXPECT_EQ(o.transferFailed, 0) << o.screen;
    EXPECT_EQ(o.peerStatus, 0);
    if (!toRz) {
        EXPECT_EQ(o.received.size(), files.size());
    }
    expectFiles(files, target.path());
    // Before, a quiet wait of SOCKET_QUIET_MS came with every file: 300 of them. Towards
    // rz the pause before each ZEOF still lasts until rz has read our data, which on a
    // loaded machine now and then takes one polling slice.
    const std::int64_t bound =
        toRz ? static_cast<std::int64_t>(files.size()) * POLL_SLICE_MS : 3 * SOCKET_QUIET_MS;
    EXPECT_LT(o.pausedMs, bound);
}

INSTANTIATE_TEST_SUITE_P(Interop, ManySmallFiles, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "to_rz" : "from_sz"; });

// sz in 8K subpackets overflows our 2048-byte buffer: every such subpacket is bad and
// answered with ZRPOS; sz shrinks its subpackets until they fit.
TEST(Interop, OversizedSubpacketsFromSz) {
    std::vector<TestFile> files = {{"large.bin", test::randomBytes(100000, 33)}};
    TempDir target;
    Outcome o = receiveFromSz(files, {"--start-8k"}, target.path());
    EXPECT_NE(o.screen.find("Fehler im Paket"), std::string::npos);
    EXPECT_EQ(o.transferFailed, 0) << o.screen;
    expectFiles(files, target.path());
}

}  // namespace
}  // namespace lv

namespace lv {
namespace {

// sz sending /dev/zero announces 0 bytes and never stops: the receiver takes the margin,
// cancels, and sz gives up at once instead of filling the disk.
TEST(Interop, EndlessFileFromSzIsRefusedAtTheMargin) {
    TempDir target;
    std::vector<std::string> logged;
    ReceiveOptions options;
    options.logLine = [&](std::string_view line) { logged.emplace_back(line); };
    Outcome o = receiveFromSz({}, {"/dev/zero"}, target.path(), nullptr, 0, &options);
    EXPECT_EQ(o.transferFailed, 1);
    EXPECT_NE(o.peerStatus, 0);
    EXPECT_EQ(o.received, std::vector<std::string>{"zero"});
    EXPECT_LE(std::filesystem::file_size(target.path() + "zero"), RECEIVE_SIZE_MARGIN);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("zero"), std::string::npos);
}

}  // namespace
}  // namespace lv
