// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/tcp_modem.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "netcall/telnet.h"
#include "platform/encoding.h"

namespace lv {

namespace {

constexpr char CR = '\r';

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Splits "host:port" (or "[v6]:port"); false when there is no usable port.
bool splitAddress(std::string_view target, std::string& host, std::string& port) {
    // The last colon divides, as an IPv6 address has colons of its own: "[::1]:23" gives host
    // "::1" and port "23".
    std::size_t colon = target.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= target.size()) {
        return false;
    }
    host = std::string(target.substr(0, colon));
    port = std::string(target.substr(colon + 1));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    // At most five digits reach std::stoi, so the largest value is 99999 and the conversion can
    // neither overflow nor throw; the range is checked after it.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit)) {
        return false;
    }
    int number = std::stoi(port);
    return number >= 1 && number <= 65535;
}

}  // namespace

bool TcpModem::open(long, bool) {
    // An earlier connection, half a command and unread answers are gone before the modem takes
    // commands again. The baud rate and the handshaking mean nothing on TCP.
    close();
    state_ = State::Command;
    return true;
}

void TcpModem::close() {
    dropConnection();
    command_.clear();
    responses_.clear();
    // Set last, because dropConnection() turns an online or connecting modem back to Command.
    state_ = State::Closed;
}

void TcpModem::dropConnection() {
    // line_ works on the descriptor, so it goes before the socket is closed. responses_ stays, so
    // that answers not yet read outlive the connection.
    line_.reset();
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    addresses_.clear();
    addressLengths_.clear();
    if (state_ == State::Online || state_ == State::Connecting) {
        state_ = State::Command;
    }
}

void TcpModem::respond(std::string_view text) {
    responses_ += "\r\n";
    responses_ += text;
    responses_ += "\r\n";
}

void TcpModem::flushQueues() {
    responses_.clear();
    if (state_ == State::Online && line_) {
        char scrap[512];
        while (line_->read(scrap, sizeof scrap) > 0) {
        }
    }
}

bool TcpModem::write(std::string_view bytes) {
    // The dial abort below removes one byte, so an empty write must not get that far; it does not
    // abort a dial either.
    if (bytes.empty()) {
        return state_ != State::Closed;
    }
    switch (state_) {
        case State::Closed:
            return false;
        case State::Online:
            if (line_->write(bytes)) {
                return true;
            }
            dropConnection();
            respond("NO CARRIER");
            return false;
        case State::Connecting:
            // Like a modem: a character typed while it dials aborts the dial.
            dropConnection();
            respond("NO CARRIER");
            // The byte that aborts the dial is used up; those after it are taken as command input.
            bytes.remove_prefix(1);
            break;
        case State::Command:
            break;
    }
    for (char c : bytes) {
        if (state_ != State::Command) {
            break;  // a dial started; the rest of the line is dropped as a modem does
        }
        commandByte(c);
    }
    return true;
}

int TcpModem::writeNow(std::string_view bytes) {
    if (state_ != State::Online) {
        return write(bytes) ? static_cast<int>(bytes.size()) : -1;
    }
    int n = line_->writeNow(bytes);
    if (n < 0) {
        dropConnection();
        respond("NO CARRIER");
    }
    return n;
}

void TcpModem::commandByte(char c) {
    if (c == CR) {
        std::string line;
        line.swap(command_);
        if (line.size() > TCP_MODEM_COMMAND_LIMIT) {
            respond("ERROR");
            return;
        }
        execute(line);
        return;
    }
    // Line feeds are dropped, so CR LF ends one line, not two. The buffer may grow to 257
    // characters, one over the limit, which is how the CR branch above recognises a line that was
    // too long.
    if (c == '\n' || command_.size() > TCP_MODEM_COMMAND_LIMIT) {
        return;
    }
    command_ += c;
}

// Walks the commands of one "AT" line. Every command is a letter (or '&' and a letter)
// with an optional number; S registers carry "=value"; D takes the rest of the line.
void TcpModem::execute(const std::string& rawLine) {
    std::string line = upperCase(rawLine);
    std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(at, 2, "AT") != 0) {
        return;  // not a command: a modem ignores it
    }
    std::size_t i = at + 2;
    // "ATE1&C1S0=1" is passed over as E with 1, &C with 1 and S with "0=1"; none of them changes
    // anything, and one "OK" answers the whole line.
    while (i < line.size()) {
        char c = line[i++];
        if (c == ' ') {
            continue;
        }
        if (c == 'D') {
            while (i < line.size() && (line[i] == 'T' || line[i] == 'P' || line[i] == ' ')) {
                ++i;
            }
            // The address keeps its original case (host names).
            std::string_view target(rawLine);
            target.remove_prefix(i);
            while (!target.empty() && target.back() == ' ') {
                target.remove_suffix(1);
            }
            dial(target);
            // A dial gives no "OK": its answer comes from dial() or, once the attempt is settled,
            // from pollConnect().
            return;
        }
        if (c == '&' && i < line.size()) {
            ++i;
        } else if (c == 'S') {
            while (i < line.size() && (isDigit(line[i]) || line[i] == '=' || line[i] == '?')) {
                ++i;
            }
            continue;
        }
        while (i < line.size() && isDigit(line[i])) {
            ++i;
        }
    }
    respond("OK");
}

void TcpModem::dial(std::string_view target) {
    std::string host, port;
    if (!splitAddress(target, host, port)) {
        respond("NO CARRIER");
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The name lookup blocks until it is done; only the connecting afterwards runs in the
    // background.
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        respond("NO CARRIER");
        return;
    }
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        sockaddr_storage s{};
        std::memcpy(&s, a->ai_addr, std::min<std::size_t>(a->ai_addrlen, sizeof s));
        addresses_.push_back(s);
        addressLengths_.push_back(static_cast<socklen_t>(a->ai_addrlen));
    }
    freeaddrinfo(found);
    nextAddress_ = 0;
    state_ = State::Connecting;
    if (!connectNext()) {
        dropConnection();
        respond("NO CARRIER");
    }
}

// Starts a connection to the next address of the dialed host; false when none is left.
bool TcpModem::connectNext() {
    while (nextAddress_ < addresses_.size()) {
        const sockaddr_storage& a = addresses_[nextAddress_];
        socklen_t length = addressLengths_[nextAddress_];
        ++nextAddress_;
        // The socket of the attempt that failed is still open here. After a failed socket() call
        // it is -1, so nothing is closed twice.
        if (socket_ >= 0) {
            ::close(socket_);
        }
        socket_ = socket(a.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket_ < 0) {
            continue;
        }
        int r = connect(socket_, reinterpret_cast<const sockaddr*>(&a), length);
        // EINPROGRESS is the normal answer of a socket that does not block; the outcome shows in
        // pollConnect().
        if (r == 0 || errno == EINPROGRESS) {
            return true;
        }
    }
    return false;
}

// Looks whether the connection being made stands or failed, without waiting.
void TcpModem::pollConnect() {
    // A finished attempt makes the socket writable whether it worked or not, so SO_ERROR has to
    // tell which. While other addresses are left, a failure starts the next one and the state
    // stays Connecting.
    pollfd p{socket_, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0) {
        return;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error == 0) {
        if (online_ == Online::Telnet) {
            line_ = std::make_unique<TelnetLine>(socket_);
        } else {
            line_ = std::make_unique<FdLine>(socket_);
        }
        state_ = State::Online;
        respond("CONNECT");
        return;
    }
    if (!connectNext()) {
        dropConnection();
        respond("NO CARRIER");
    }
}

int TcpModem::read(char* buffer, int max) {
    if (state_ == State::Closed) {
        return -1;
    }
    if (state_ == State::Connecting) {
        pollConnect();
    }
    if (!responses_.empty()) {
        // "\r\nCONNECT\r\n" is 11 bytes: with a `max` of 4 it takes three reads, of 4, 4 and 3
        // bytes, before data of the connection follow.
        int n = std::min<int>(max, static_cast<int>(responses_.size()));
        std::memcpy(buffer, responses_.data(), static_cast<std::size_t>(n));
        responses_.erase(0, static_cast<std::size_t>(n));
        return n;
    }
    if (state_ != State::Online) {
        return 0;
    }
    int n = line_->read(buffer, max);
    // The loss itself reads as "nothing yet"; the next read brings "NO CARRIER". Only a closed
    // modem returns -1.
    if (n < 0) {
        dropConnection();
        respond("NO CARRIER");
        return 0;
    }
    return n;
}

bool TcpModem::carrier() {
    if (state_ != State::Online) {
        return false;
    }
    // No event means that the connection stands. POLLRDHUP tells that the peer has stopped
    // sending, even while its data are still unread.
    pollfd p{socket_, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0) {
        return true;
    }
    // The peer's last bytes may still wait to be read after it closed: the carrier
    // goes only once they are taken.
    int waiting = 0;
    ioctl(socket_, FIONREAD, &waiting);
    bool gone = (p.revents & (POLLERR | POLLNVAL)) != 0 ||
                ((p.revents & (POLLHUP | POLLRDHUP)) != 0 && waiting == 0);
    if (gone) {
        dropConnection();
        respond("NO CARRIER");
    }
    return !gone;
}

int TcpModem::outputPending() {
    return state_ == State::Online ? line_->outputPending() : 0;
}

int TcpModem::writeGather() {
    return state_ == State::Online ? line_->writeGather() : 0;
}

int TcpModem::writableFd() {
    return state_ == State::Online ? line_->writableFd() : -1;
}

int TcpModem::socketUnsent() {
    if (state_ == State::Closed) {
        return -1;
    }
    return state_ == State::Online ? line_->socketUnsent() : 0;
}

bool TcpModem::inputWaiting() {
    return !responses_.empty() || (state_ == State::Online && line_->inputWaiting());
}

int TcpModem::readableFd() {
    // Modem answers still waiting are read at once; there is nothing to wait for.
    return state_ == State::Online && responses_.empty() ? line_->readableFd() : -1;
}

}  // namespace lv
