// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A modem built into the program that dials TCP: it answers Hayes commands with "OK",
// and a dial command "ATD<host>:<port>" (also ATDT/ATDP, blanks allowed before the
// address) opens a TCP connection and answers "CONNECT", or "NO CARRIER" when it cannot
// be made. Online, the bytes go to the connection and carrier is the connection
// standing; closing the modem ends the connection. So boxes on the internet and the test
// box can be called like a modem. As a telnet modem the connection speaks telnet once
// it stands (a TelnetLine); the Hayes side is the same.

#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "netcall/transport.h"

namespace lv {

// Longest command line the modem takes; a longer one is answered "ERROR".
inline constexpr std::size_t TCP_MODEM_COMMAND_LIMIT = 256;

class TcpModem final : public Transport {
  public:
    enum class Online { Raw, Telnet };
    explicit TcpModem(Online online = Online::Raw) : online_(online) {}
    ~TcpModem() override { close(); }
    TcpModem(const TcpModem&) = delete;
    TcpModem& operator=(const TcpModem&) = delete;

    bool open(long baud, bool rtsCts) override;
    void close() override;
    bool isOpen() const override { return state_ != State::Closed; }
    void flushQueues() override;
    bool closingHangsUp() const override { return true; }

    bool write(std::string_view bytes) override;
    int writeNow(std::string_view bytes) override;
    int read(char* buffer, int max) override;
    bool carrier() override;
    int outputPending() override;
    // Online, the socket behaves as any other: subpackets gathered, waits woken by data.
    int writeGather() override;
    int readableFd() override;
    int writableFd() override;
    // The built-in modem itself needs no settling: 0 until the connection stands.
    int socketUnsent() override;
    // The modem's own answers count as input as much as the connection's bytes.
    bool inputWaiting() override;
    bool eightBitClean() override { return line_ == nullptr || line_->eightBitClean(); }

    // The connection's socket, -1 when there is none; for a caller that waits for the
    // peer in its own poll.
    int socketDescriptor() const { return socket_; }

  private:
    enum class State { Closed, Command, Connecting, Online };

    void commandByte(char c);
    void execute(const std::string& line);
    void dial(std::string_view target);
    bool connectNext();
    void pollConnect();
    void dropConnection();
    void respond(std::string_view text);

    Online online_;
    State state_ = State::Closed;
    std::string command_;
    std::string responses_;
    std::vector<sockaddr_storage> addresses_;
    std::vector<socklen_t> addressLengths_;
    std::size_t nextAddress_ = 0;
    int socket_ = -1;
    std::unique_ptr<Line> line_;
};

}  // namespace lv
