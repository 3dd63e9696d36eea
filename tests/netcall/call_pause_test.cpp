// SPDX-License-Identifier: GPL-3.0-or-later
// The call's fixed pauses on each kind of line, on the virtual clock: on an ISDN channel
// and on a socket a pause ends once nothing of ours is untaken and the box has answered
// or stayed quiet a moment, at once when the line is gone; a line without that
// knowledge (serial, modem) keeps the whole pause.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "netcall/capi_transport.h"
#include "netcall/tcp_modem.h"
#include "netcall/wait.h"
#include "platform/clock.h"
#include "platform/scripted/scripted_ui.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

const char* const NUMBER = "0301234";
constexpr double PAUSE_S = 2.0;
constexpr std::int64_t PAUSE_MS = 2000;
// Polls of the TCP modem until its connection stands.
constexpr int CONNECT_POLLS = 100'000;

enum class LineKind { Capi, Tcp, Pipe };
// What the box has done when the pause begins.
enum class Box { Quiet, Answered, Closed, Unconfirmed };

struct PauseRow {
    const char* name;
    LineKind line;
    Box box;
    std::int64_t minMs;
    std::int64_t maxMs;
};

void PrintTo(const PauseRow& row, std::ostream* os) {
    *os << row.name;
}

struct CallPause : ::testing::TestWithParam<PauseRow> {
    test::TempDir dir;
    ScriptedUi ui;
    VirtualClock clock;
    CallState call;
    CallContext ctx{ui, clock, call, dir.path()};
    std::uint16_t messageNumber = 0;
    int listening = -1;
    int port = 0;
    int peer = -1;
    int pipeFds[2] = {-1, -1};
    std::unique_ptr<Line> line;

    CallPause() { listening = test::listenOnLoopback(port); }
    ~CallPause() override {
        line.reset();
        for (const char* name :
             {"LORIVANE_CAPI_LIB", "LORIVANE_FAKECAPI_ROUTE", "LORIVANE_FAKECAPI_CONF_DELAY_MS"}) {
            unsetenv(name);
        }
        for (int fd : {listening, peer, pipeFds[0], pipeFds[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    // The ISDN channel through the CAPI stand-in, its B channel ending here.
    void openCapi(bool confirmLate) {
        setenv("LORIVANE_CAPI_LIB", LV_FAKECAPI, 1);
        const std::string route = std::string(NUMBER) + "=127.0.0.1:" + std::to_string(port);
        setenv("LORIVANE_FAKECAPI_ROUTE", route.c_str(), 1);
        if (confirmLate) {
            // Far beyond the pause: the block stays unconfirmed throughout.
            setenv("LORIVANE_FAKECAPI_CONF_DELAY_MS", "600000", 1);
        }
        auto capi = std::make_unique<CapiTransport>(ctx, messageNumber);
        ASSERT_TRUE(capi->open(0, false));
        ASSERT_TRUE(capi->connectCapi(NUMBER, ""));
        line = std::move(capi);
    }

    // The built-in TCP modem, dialed to this test's port.
    void openTcp() {
        auto modem = std::make_unique<TcpModem>();
        ASSERT_TRUE(modem->open(0, false));
        ASSERT_TRUE(modem->write("ATD127.0.0.1:" + std::to_string(port) + "\r"));
        std::string answers;
        char buffer[64];
        for (int i = 0; i < CONNECT_POLLS && answers.find("CONNECT") == std::string::npos; ++i) {
            const int n = modem->read(buffer, sizeof buffer);
            if (n > 0) {
                answers.append(buffer, static_cast<std::size_t>(n));
            } else {
                pollfd p{modem->socketDescriptor(), POLLOUT, 1};
                poll(&p, 1, 1);
            }
        }
        ASSERT_NE(answers.find("CONNECT"), std::string::npos) << answers;
        line = std::move(modem);
    }
};

TEST_P(CallPause, EndsWhenItsPurposeIsMet) {
    const PauseRow& row = GetParam();
    switch (row.line) {
        case LineKind::Capi:
            ASSERT_NO_FATAL_FAILURE(openCapi(row.box == Box::Unconfirmed));
            break;
        case LineKind::Tcp:
            ASSERT_NO_FATAL_FAILURE(openTcp());
            break;
        case LineKind::Pipe:
            ASSERT_EQ(pipe(pipeFds), 0);
            line = std::make_unique<FdLine>(pipeFds[0], pipeFds[1]);
            break;
    }
    if (row.line != LineKind::Pipe) {
        peer = accept(listening, nullptr, nullptr);
        ASSERT_GE(peer, 0);
    }
    switch (row.box) {
        case Box::Quiet:
            break;
        case Box::Answered:
            if (row.line == LineKind::Pipe) {
                ASSERT_EQ(::write(pipeFds[1], "Username:", 9), 9);
            } else {
                ASSERT_EQ(send(peer, "Username:", 9, 0), 9);
            }
            break;
        case Box::Closed:
            ::close(peer);
            peer = -1;
            break;
        case Box::Unconfirmed:
            ASSERT_TRUE(line->write("ZRQINIT"));
            break;
    }

    const std::int64_t start = clock.nowMs();
    EXPECT_TRUE(callPause(ctx, *line, PAUSE_S));
    const std::int64_t lasted = clock.nowMs() - start;

    EXPECT_GE(lasted, row.minMs);
    EXPECT_LE(lasted, row.maxMs);
}

const PauseRow PAUSE_ROWS[] = {
    {"CapiQuiet", LineKind::Capi, Box::Quiet, SOCKET_QUIET_MS, SOCKET_QUIET_MS + POLL_STEP_MS},
    {"CapiAnswered", LineKind::Capi, Box::Answered, 0, 0},
    {"CapiCleared", LineKind::Capi, Box::Closed, 0, 0},
    {"CapiBlockUnconfirmed", LineKind::Capi, Box::Unconfirmed, PAUSE_MS, PAUSE_MS + POLL_STEP_MS},
    {"TcpStaysOpenQuiet", LineKind::Tcp, Box::Quiet, SOCKET_QUIET_MS,
     SOCKET_QUIET_MS + POLL_STEP_MS},
    {"TcpAnswered", LineKind::Tcp, Box::Answered, 0, 0},
    {"TcpClosedByTheBox", LineKind::Tcp, Box::Closed, 0, 0},
    {"PipeKeepsTheWholePause", LineKind::Pipe, Box::Answered, PAUSE_MS, PAUSE_MS + POLL_STEP_MS},
};

INSTANTIATE_TEST_SUITE_P(Lines, CallPause, ::testing::ValuesIn(PAUSE_ROWS),
                         [](const ::testing::TestParamInfo<PauseRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lv
