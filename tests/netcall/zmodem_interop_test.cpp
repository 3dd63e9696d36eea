// Our ZModem against the real lrzsz sz and rz, over a socketpair, with and without a
// seeded line simulator in between.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "netcall/zmodem_receive.h"
#include "netcall/zmodem_send.h"
#include "support/temp_dir.h"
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
};

// sz sends `files` (from a directory of its own); we receive into `target`.
Outcome receiveFromSz(const std::vector<TestFile>& files, const std::vector<std::string>& options,
                      const std::string& target, const FaultPlan* plan = nullptr,
                      int bufferBytes = 0, const ReceiveOptions* extra = nullptr) {
    TempDir source;
    std::vector<std::string> argv = {"sz", "-q"};
    argv.insert(argv.end(), options.begin(), options.end());
    for (const TestFile& f : files) {
        writeFile(source.path() + f.name, f.bytes);
        argv.push_back(f.name);
    }
    Peer sz(argv, source.path(), bufferBytes);
    FdLine fdLine(sz.fd());
    FaultyLine faulty(fdLine, plan != nullptr ? *plan : FaultPlan{});
    Line& line = plan != nullptr ? static_cast<Line&>(faulty) : fdLine;
    PeerClock clock(sz.fd(), CLOCK_SCALE);
    RecordingScreen screen;
    ZmodemState z(line, clock, screen, {});
    ReceiveOptions receiveOptions;
    if (extra != nullptr) {
        receiveOptions = *extra;
    }
    receiveOptions.targetDir = target;
    Outcome outcome;
    outcome.transferFailed = zmodemReceive(z, receiveOptions, &outcome.received);
    outcome.peerStatus = sz.finish();
    outcome.faults = faulty.faults();
    return outcome;
}

// We send `files` to rz, which receives into `target`.
Outcome sendToRz(const std::vector<TestFile>& files, const std::string& target,
                 const FaultPlan* plan = nullptr, int bufferBytes = 0) {
    TempDir source;
    std::vector<std::string> paths;
    for (const TestFile& f : files) {
        writeFile(source.path() + f.name, f.bytes);
        paths.push_back(source.path() + f.name);
    }
    Peer rz({"rz", "-q"}, target, bufferBytes);
    FdLine fdLine(rz.fd());
    FaultyLine faulty(fdLine, plan != nullptr ? *plan : FaultPlan{});
    Line& line = plan != nullptr ? static_cast<Line&>(faulty) : fdLine;
    PeerClock clock(rz.fd(), CLOCK_SCALE);
    RecordingScreen screen;
    ZmodemState z(line, clock, screen, {});
    Outcome outcome;
    outcome.transferFailed = zmodemSendBatch(z, paths);
    outcome.peerStatus = rz.finish();
    outcome.faults = faulty.faults();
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

struct SizeRow {
    const char* name;
    std::size_t size;
};

const SizeRow SIZE_ROWS[] = {
    {"empty", 0},        {"one", 1},         {"k_minus_1", 1023},
    {"k", 1024},         {"k_plus_1", 1025}, {"two_and_half", 2500},
    {"one_mb", 1 << 20},
};

class SizeMatrix : public ::testing::TestWithParam<SizeRow> {};

TEST_P(SizeMatrix, SzToOurReceiverCrc32) {
    TempDir target;
    std::vector<TestFile> files = {{"data.bin", test::randomBytes(GetParam().size, 7)}};
    Outcome o = receiveFromSz(files, {}, target.path());
    EXPECT_EQ(o.transferFailed, 0);
    EXPECT_EQ(o.peerStatus, 0);
    expectFiles(files, target.path());
}

TEST_P(SizeMatrix, SzToOurReceiverCrc16) {
    TempDir target;
    std::vector<TestFile> files = {{"data.bin", test::randomBytes(GetParam().size, 8)}};
    Outcome o = receiveFromSz(files, {"-o"}, target.path());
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
    std::vector<TestFile> files = {{"data.bin", test::randomBytes(GetParam().size, 9)}};
    Outcome o = sendToRz(files, target.path());
    EXPECT_EQ(o.transferFailed, 0);
    EXPECT_EQ(o.peerStatus, 0);
    expectFiles(files, target.path());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeMatrix, ::testing::ValuesIn(SIZE_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv
