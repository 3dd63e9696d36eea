// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Telnet (RFC 854) as a byte line: binary mode (RFC 856) both ways, SUPPRESS-GO-AHEAD
// both ways and the server's ECHO are agreed to, every other option is refused. IAC in
// the data is doubled on output and undone on input; commands and sub-negotiations are
// taken out of the data. Outside binary mode the server sends a line end CR LF as it is
// and any other CR as CR NUL, as the network virtual terminal wants, and the client
// every CR as CR NUL; in binary mode bytes pass untouched.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "netcall/line.h"

namespace lv {

inline constexpr std::uint8_t TELNET_IAC = 0xFF;
inline constexpr std::uint8_t TELNET_OPTION_BINARY = 0;
inline constexpr std::uint8_t TELNET_OPTION_ECHO = 1;
inline constexpr std::uint8_t TELNET_OPTION_SGA = 3;

// One side's telnet state: what the data turn into on the wire and back, and the
// answers option negotiation asks for. The client asks for binary and SGA both ways;
// the server also offers ECHO.
class TelnetCodec {
  public:
    enum class Role { Client, Server };
    explicit TelnetCodec(Role role);

    // The requests that open the connection; send them first.
    std::string start();
    // The data as they go on the wire; a CR that ends `data` counts as a bare CR.
    std::string encode(std::string_view data) const;
    // Appends the data in `wire` to `data`; negotiation answers gather in replies().
    void decode(std::string_view wire, std::string& data);
    // Answers that wait to be sent, taken out.
    std::string takeReplies();

    // Whether the option is in force on our side (we WILL) and on the peer's (it WILL).
    bool ours(std::uint8_t option) const { return us_[option] == State::Yes; }
    bool peers(std::uint8_t option) const { return him_[option] == State::Yes; }

  private:
    enum class State : std::uint8_t { No, Yes, Asked };
    enum class Input : std::uint8_t { Data, Command, Option, Sub, SubCommand, AfterCr };

    bool acceptOurs(std::uint8_t option) const;
    bool acceptPeers(std::uint8_t option) const;
    void request(std::uint8_t verb, std::uint8_t option);
    void negotiate(std::uint8_t verb, std::uint8_t option);

    Role role_;
    std::array<State, 256> us_{};
    std::array<State, 256> him_{};
    Input input_ = Input::Data;
    std::uint8_t verb_ = 0;
    std::string replies_;
};

// A telnet client on a connected socket (owned by the caller). Writes and reads go
// through the codec; answers to negotiation go out with the next write or read. A
// write the socket takes only in part keeps the rest, so that no IAC pair is split;
// outputPending counts it.
class TelnetLine final : public Line {
  public:
    explicit TelnetLine(int fd);

    bool write(std::string_view bytes) override;
    int writeNow(std::string_view bytes) override;
    int read(char* buffer, int max) override;
    bool carrier() override { return inner_.carrier(); }
    int outputPending() override;
    int writeGather() override { return inner_.writeGather(); }
    int readableFd() override { return inner_.readableFd(); }
    int writableFd() override { return inner_.writableFd(); }
    int socketUnsent() override;
    // Binary mode agreed both ways: the server may never answer our requests for it.
    bool eightBitClean() override {
        return codec_.ours(TELNET_OPTION_BINARY) && codec_.peers(TELNET_OPTION_BINARY);
    }

    const TelnetCodec& codec() const { return codec_; }

  private:
    // Sends what waits from earlier writes and answers; false when the line is gone.
    bool flushPending();

    FdLine inner_;
    TelnetCodec codec_{TelnetCodec::Role::Client};
    std::string pending_;  // on the wire already, not yet taken by the socket
    std::string wire_;
    std::string data_;
};

}  // namespace lv
