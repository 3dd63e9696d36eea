// SPDX-License-Identifier: GPL-3.0-or-later
// The telnet layer: negotiation answers, the data stream without commands, CR outside
// binary mode, two sides agreeing, and ZModem through a telnet server to real lrzsz.

#include <gtest/gtest.h>

#include <string>

#include "netcall/telnet.h"
#include "netcall/zmodem_receive.h"
#include "netcall/zmodem_send.h"
#include "support/temp_dir.h"
#include "zmodem_peer.h"

namespace lv {
namespace {

using namespace std::string_literals;

constexpr char IAC = '\xFF';
constexpr char SB = '\xFA';
constexpr char SE = '\xF0';
constexpr char WILL = '\xFB';
constexpr char WONT = '\xFC';
constexpr char DO = '\xFD';
constexpr char DONT = '\xFE';
constexpr char BINARY = 0;
constexpr char ECHO = 1;
constexpr char SGA = 3;
constexpr char TTYPE = 24;
constexpr char NAWS = 31;

std::string cmd(char verb, char option) {
    return {IAC, verb, option};
}

std::string decoded(TelnetCodec& codec, std::string_view wire) {
    std::string data;
    codec.decode(wire, data);
    return data;
}

TEST(Telnet, ClientAsksForBinaryAndSuppressGoAheadBothWays) {
    TelnetCodec client(TelnetCodec::Role::Client);
    EXPECT_EQ(client.start(), cmd(WILL, BINARY) + cmd(DO, BINARY) + cmd(WILL, SGA) + cmd(DO, SGA));
    TelnetCodec server(TelnetCodec::Role::Server);
    EXPECT_EQ(server.start(), cmd(WILL, BINARY) + cmd(DO, BINARY) + cmd(WILL, SGA) + cmd(DO, SGA) +
                                  cmd(WILL, ECHO));
}

struct NegotiationRow {
    const char* name;
    std::string fromServer;
    std::string answer;
};

class ClientNegotiation : public ::testing::TestWithParam<NegotiationRow> {};

// The answers of a client that has sent its opening requests.
TEST_P(ClientNegotiation, Answers) {
    TelnetCodec client(TelnetCodec::Role::Client);
    client.start();
    EXPECT_EQ(decoded(client, GetParam().fromServer), "");
    EXPECT_EQ(client.takeReplies(), GetParam().answer);
}

const NegotiationRow NEGOTIATION_ROWS[] = {
    {"server_echo_accepted", cmd(WILL, ECHO), cmd(DO, ECHO)},
    {"server_echo_accepted_once", cmd(WILL, ECHO) + cmd(WILL, ECHO), cmd(DO, ECHO)},
    {"our_echo_refused", cmd(DO, ECHO), cmd(WONT, ECHO)},
    {"terminal_type_refused", cmd(DO, TTYPE), cmd(WONT, TTYPE)},
    {"window_size_offer_refused", cmd(WILL, NAWS), cmd(DONT, NAWS)},
    {"our_requests_acknowledged", cmd(DO, BINARY) + cmd(WILL, BINARY) + cmd(DO, SGA), ""},
    {"refused_request_not_answered", cmd(WONT, BINARY) + cmd(DONT, SGA), ""},
    {"binary_dropped_after_agreeing", cmd(DO, BINARY) + cmd(DONT, BINARY), cmd(WONT, BINARY)},
};

INSTANTIATE_TEST_SUITE_P(Telnet, ClientNegotiation, ::testing::ValuesIn(NEGOTIATION_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// Commands, also cut between two reads, leave only the data; IAC IAC is one 0xFF.
TEST(Telnet, CommandsAndSubnegotiationsLeaveTheData) {
    const std::string wire = "a"s + IAC + IAC + "b" + IAC + '\xF1' + "c" + IAC + SB + TTYPE +
                             "\x01" + IAC + IAC + "x" + IAC + SE + "d" + IAC + '\xF9' + IAC + IAC +
                             IAC + IAC;
    const std::string data =
        "a\xFF"
        "bcd\xFF\xFF"s;
    for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
        SCOPED_TRACE(cut);
        TelnetCodec codec(TelnetCodec::Role::Client);
        std::string got = decoded(codec, std::string_view(wire).substr(0, cut));
        got += decoded(codec, std::string_view(wire).substr(cut));
        EXPECT_EQ(got, data);
    }
}

// Before binary mode the server's line end is CR LF and its bare CR travels as CR NUL
// (also one that ends a write); the client sends every CR as CR NUL, so that a server
// cannot take its CR LF for the Enter key. In binary mode every byte passes as it is,
// IAC doubled.
TEST(Telnet, CrTranslatedOnlyOutsideBinaryMode) {
    TelnetCodec server(TelnetCodec::Role::Server);
    server.start();
    EXPECT_EQ(server.encode("a\r\n\r\xFF\r\r\n"), "a\r\n\r\0\xFF\xFF\r\0\r\n"s);
    EXPECT_EQ(server.encode("b\r"), "b\r\0"s);
    TelnetCodec codec(TelnetCodec::Role::Client);
    codec.start();
    EXPECT_EQ(codec.encode("a\r\n\r\xFF"), "a\r\0\n\r\0\xFF\xFF"s);
    EXPECT_EQ(decoded(codec, "a\r\0\n\r\nb"s), "a\r\n\r\nb");
    decoded(codec, cmd(DO, BINARY) + cmd(WILL, BINARY));
    ASSERT_TRUE(codec.ours(TELNET_OPTION_BINARY));
    ASSERT_TRUE(codec.peers(TELNET_OPTION_BINARY));
    EXPECT_EQ(codec.encode("a\r\0\xFF"s), "a\r\0\xFF\xFF"s);
    EXPECT_EQ(decoded(codec, "a\r\0b"s), "a\r\0b"s);
}

// A client and a server answering each other come to rest with binary mode and SGA
// both ways and the server's echo.
TEST(Telnet, ClientAndServerAgree) {
    TelnetCodec client(TelnetCodec::Role::Client);
    TelnetCodec server(TelnetCodec::Role::Server);
    std::string toServer = client.start();
    std::string toClient = server.start();
    int rounds = 0;
    while ((!toServer.empty() || !toClient.empty()) && ++rounds < 10) {
        EXPECT_EQ(decoded(server, toServer), "");
        EXPECT_EQ(decoded(client, toClient), "");
        toServer = client.takeReplies();
        toClient = server.takeReplies();
    }
    EXPECT_LT(rounds, 10);
    for (const TelnetCodec* side : {&client, &server}) {
        EXPECT_TRUE(side->ours(TELNET_OPTION_BINARY));
        EXPECT_TRUE(side->peers(TELNET_OPTION_BINARY));
        EXPECT_TRUE(side->ours(TELNET_OPTION_SGA));
        EXPECT_TRUE(side->peers(TELNET_OPTION_SGA));
    }
    EXPECT_TRUE(client.peers(TELNET_OPTION_ECHO));
    EXPECT_FALSE(client.ours(TELNET_OPTION_ECHO));
}

// Every byte value, long runs of IAC and CR NUL among them.
std::string everyByteWithIacRuns() {
    std::string bytes;
    for (int round = 0; round < 8; ++round) {
        for (int b = 0; b < 256; ++b) {
            bytes += static_cast<char>(b);
        }
        bytes += std::string(300 + round, '\xFF');
        bytes += "\r\0\r\n\xFF\r\xFF\xFF\0"s;
    }
    return bytes + test::randomBytes(200'000, 21);
}

// ZModem to rz and from sz through a telnet server: our end speaks telnet, lrzsz sees
// the raw bytes.
TEST(Telnet, EveryByteValueBothWaysThroughLrzsz) {
    constexpr int CLOCK_SCALE = 10;
    const std::string bytes = everyByteWithIacRuns();
    {
        test::TempDir source, target;
        test::writeFile(source.path() + "bytes.bin", bytes);
        test::Peer rz({"rz", "-q", "-t", "10"}, target.path());
        test::TelnetRelay relay(rz.fd());
        TelnetLine line(relay.clientFd());
        test::PeerClock clock(relay.clientFd(), CLOCK_SCALE);
        test::RecordingScreen screen;
        ZmodemState z(line, clock, screen, {});
        EXPECT_EQ(zmodemSendBatch(z, {source.path() + "bytes.bin"}), 0);
        EXPECT_EQ(rz.finish(), 0);
        EXPECT_TRUE(test::readFile(target.path() + "bytes.bin") == bytes);
    }
    {
        test::TempDir source, target;
        test::writeFile(source.path() + "bytes.bin", bytes);
        test::Peer sz({"sz", "-q", "bytes.bin"}, source.path());
        test::TelnetRelay relay(sz.fd());
        TelnetLine line(relay.clientFd());
        test::PeerClock clock(relay.clientFd(), CLOCK_SCALE);
        test::RecordingScreen screen;
        ZmodemState z(line, clock, screen, {});
        ReceiveOptions options;
        options.targetDir = target.path();
        EXPECT_EQ(zmodemReceive(z, options, nullptr), 0);
        EXPECT_EQ(sz.finish(), 0);
        EXPECT_TRUE(test::readFile(target.path() + "bytes.bin") == bytes);
    }
}

}  // namespace
}  // namespace lv
