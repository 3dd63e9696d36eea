// SPDX-License-Identifier: GPL-3.0-or-later
// The ISDN transport against the CAPI stand-in, with this test as the box at the other
// end of the B channel: the send window and the receive buffer's flow control. The
// stand-in aborts the test on any message that breaks its rules.

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netcall/capi_transport.h"
#include "platform/clock.h"
#include "platform/scripted/scripted_ui.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "zmodem_peer.h"

namespace lv {
namespace {

const char* const NUMBER = "0301234";
// Smaller than a block, so that the reader makes room bit by bit.
constexpr std::size_t READ_CHUNK = 1000;

struct CapiLineTest : ::testing::Test {
    test::TempDir dir;
    ScriptedUi ui;
    SteadyClock clock;
    CallState call;
    CallContext ctx{ui, clock, call, dir.path()};
    std::uint16_t messageNumber = 0;
    int listening = -1;

    CapiLineTest() {
        int port = 0;
        listening = test::listenOnLoopback(port);
        const std::string route = std::string(NUMBER) + "=127.0.0.1:" + std::to_string(port);
        setenv("LORIVANE_CAPI_LIB", LV_FAKECAPI, 1);
        setenv("LORIVANE_FAKECAPI_ROUTE", route.c_str(), 1);
        setenv("LORIVANE_FAKECAPI_LOG", (dir.path() + "capi.log").c_str(), 1);
    }
    ~CapiLineTest() override {
        for (const char* name :
             {"LORIVANE_CAPI_LIB", "LORIVANE_FAKECAPI_ROUTE", "LORIVANE_FAKECAPI_LOG",
              "LORIVANE_FAKECAPI_CONF_DELAY_MS", "LORIVANE_FAKECAPI_DROP_AFTER"}) {
            unsetenv(name);
        }
        ::close(listening);
    }

    // The B channel's far end, once the call is up.
    int box() { return accept(listening, nullptr, nullptr); }

    // The messages of the stand-in's log whose names start with `prefix`, without
    // their numbers.
    std::vector<std::string> logged(const std::string& prefix) {
        std::vector<std::string> out;
        const std::string log = test::readFile(dir.path() + "capi.log");
        std::size_t start = 0;
        while (start < log.size()) {
            std::size_t end = log.find('\n', start);
            std::string l = log.substr(start, end - start);
            start = end + 1;
            if (l.size() > 2 && l.compare(2, prefix.size(), prefix) == 0) {
                out.push_back(l.substr(0, l.find(" #")));
            }
        }
        return out;
    }

    // Fetches without reading until nothing has come for a while.
    void fetchUntilQuiet(CapiTransport& capi) {
        std::int64_t quietSince = clock.nowMs();
        while (clock.nowMs() - quietSince < 200) {
            if (capi.fetchCapiMessages()) {
                quietSince = clock.nowMs();
            } else {
                clock.idleUntilReadable(capi.readableFd(), 10);
            }
        }
    }
};

TEST_F(CapiLineTest, ThirdOfThreeQuickBlocksWaitsForAConfirmation) {
    setenv("LORIVANE_FAKECAPI_CONF_DELAY_MS", "40", 1);
    CapiTransport capi(ctx, messageNumber);
    ASSERT_TRUE(capi.open(0, false));
    ASSERT_TRUE(capi.connectCapi(NUMBER, ""));
    const int peer = box();
    ASSERT_GE(peer, 0);
    std::string sent;
    for (char c : {'A', 'B', 'C'}) {
        const std::string block(100, c);
        EXPECT_TRUE(capi.sendCapiData(block.data(), block.size()));
        EXPECT_LE(capi.outstandingBlocks(), 1);
        sent += block;
    }
    EXPECT_EQ(logged("DATA_B3"),
              (std::vector<std::string>{"> DATA_B3_REQ", "> DATA_B3_REQ", "< DATA_B3_CONF",
                                        "> DATA_B3_REQ", "< DATA_B3_CONF"}));
    std::string arrived(sent.size(), '\0');
    ASSERT_EQ(recv(peer, arrived.data(), arrived.size(), MSG_WAITALL),
              static_cast<ssize_t>(sent.size()));
    EXPECT_EQ(arrived, sent);
    capi.disconnectCapi();
    capi.close();
    ::close(peer);
}

TEST_F(CapiLineTest, WriteLongerThanABlockGoesOutAsSeveral) {
    CapiTransport capi(ctx, messageNumber);
    ASSERT_TRUE(capi.open(0, false));
    ASSERT_TRUE(capi.connectCapi(NUMBER, ""));
    const int peer = box();
    // An escaped subpacket of 1024 bytes of ZDLE-heavy data and its CRC.
    const std::string packet = test::randomBytes(CAPI_MAX_B3_LENGTH + 10, 3);
    EXPECT_TRUE(capi.write(packet));
    EXPECT_EQ(logged("DATA_B3_REQ").size(), 2u);
    std::string arrived(packet.size(), '\0');
    ASSERT_EQ(recv(peer, arrived.data(), arrived.size(), MSG_WAITALL),
              static_cast<ssize_t>(packet.size()));
    EXPECT_EQ(arrived, packet);
    capi.disconnectCapi();
    capi.close();
    ::close(peer);
}

struct FullBufferRow {
    const char* name;
    std::size_t boxSends;
    long dropAfter;  // -1: the line stays
};

void PrintTo(const FullBufferRow& row, std::ostream* os) {
    *os << row.name;
}

struct FullBuffer : CapiLineTest, ::testing::WithParamInterface<FullBufferRow> {};

// The program does not read while the box sends more than the receive buffer holds: the
// responses are withheld, so the stand-in stops at its registered blocks, and every
// byte arrives once the reader goes on; also when the line drops meanwhile.
TEST_P(FullBuffer, LosesNoByte) {
    const FullBufferRow& row = GetParam();
    if (row.dropAfter >= 0) {
        setenv("LORIVANE_FAKECAPI_DROP_AFTER", std::to_string(row.dropAfter).c_str(), 1);
    }
    CapiTransport capi(ctx, messageNumber);
    ASSERT_TRUE(capi.open(0, false));
    ASSERT_TRUE(capi.connectCapi(NUMBER, ""));
    const int peer = box();
    const std::string data = test::randomBytes(row.boxSends, 9);
    ASSERT_EQ(send(peer, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));

    fetchUntilQuiet(capi);
    const std::size_t indications = logged("DATA_B3_IND").size();
    const std::size_t responses = logged("DATA_B3_RESP").size();
    const std::size_t expected =
        row.dropAfter >= 0 ? static_cast<std::size_t>(row.dropAfter) : data.size();
    if (row.dropAfter < 0) {
        EXPECT_GT(indications, responses);
        EXPECT_LE(indications - responses, CAPI_MAX_B3_BLOCKS);
        EXPECT_TRUE(capi.carrier());
    } else {
        // Every response went out before the B3 connection was given up.
        EXPECT_EQ(indications, responses);
        const std::vector<std::string> order = logged("D");
        EXPECT_EQ(order.back(), "> DISCONNECT_RESP");
        EXPECT_EQ(order[order.size() - 4], "> DATA_B3_RESP");
        EXPECT_FALSE(capi.carrier());
    }

    std::string received;
    std::vector<char> chunk(READ_CHUNK);
    const std::int64_t deadline = clock.nowMs() + 5000;
    while (received.size() < expected && clock.nowMs() < deadline) {
        const int n = capi.read(chunk.data(), static_cast<int>(chunk.size()));
        if (n > 0) {
            received.append(chunk.data(), static_cast<std::size_t>(n));
        } else {
            clock.idleUntilReadable(capi.readableFd(), 10);
        }
    }
    EXPECT_EQ(received.size(), expected);
    EXPECT_TRUE(received == data.substr(0, expected));
    capi.disconnectCapi();
    capi.close();
    ::close(peer);
}

INSTANTIATE_TEST_SUITE_P(Rows, FullBuffer,
                         ::testing::Values(FullBufferRow{"LineStays", 150'000, -1},
                                           FullBufferRow{"LineDrops", 150'000, 65'000}),
                         [](const ::testing::TestParamInfo<FullBufferRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lv
