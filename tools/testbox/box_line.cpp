// SPDX-License-Identifier: GPL-3.0-or-later
#include "box_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

namespace lv::testbox {

namespace {

// Waiting for the point to take bytes: beyond this the line counts as gone.
constexpr int SEND_LIMIT_MS = 30'000;
// The most taken from the socket at once.
constexpr std::size_t RECEIVE_CHUNK = 64 * 1024;

// The descriptor may be a socket or a pty master. MSG_NOSIGNAL makes a closed peer an error
// instead of a SIGPIPE; a pty answers ENOTSOCK and falls back to write.
ssize_t writeSome(int fd, const char* data, size_t size) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) {
        n = ::write(fd, data, size);
    }
    return n;
}

// What a terminal shows of typed bytes: the printable ones, and a line end for CR (the
// LF or NUL a client sends after it shows nothing more).
std::string echoOf(std::string_view typed) {
    // The comparison below casts to unsigned, so bytes from 0x80 up are echoed; as negative signed
    // chars they would fall under 0x20 and vanish.
    std::string shown;
    for (char c : typed) {
        if (c == '\r') {
            shown += "\r\n";
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

BoxLine::BoxLine(int fd, const Faults& faults, bool telnet)
    : fd_(fd), faults_(faults), random_(faults.seed) {
    // Non-blocking, so that a full buffer gives EAGAIN and sendWire can bound its wait with poll.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    if (telnet) {
        telnet_ = std::make_unique<TelnetCodec>(TelnetCodec::Role::Server);
        sendWire(telnet_->start());
    }
}

bool BoxLine::send(std::string_view bytes) {
    std::string out(bytes);
    if (faults_.corruptRate > 0) {
        std::bernoulli_distribution hit(faults_.corruptRate);
        // Starts at 1, since XOR with 0 would leave a byte that was hit unchanged.
        std::uniform_int_distribution<int> flip(1, 255);
        for (char& c : out) {
            if (hit(random_)) {
                c = static_cast<char>(c ^ flip(random_));
            }
        }
    }
    bool dropNow = false;
    // With dropAfter 100 and 90 sent, 20 bytes are cut to 10 and the line then drops; exactly 10
    // bytes drop it too.
    if (faults_.dropAfter >= 0 &&
        sent_ + static_cast<std::int64_t>(out.size()) >= faults_.dropAfter) {
        out.resize(static_cast<size_t>(faults_.dropAfter - sent_));
        dropNow = true;
    }
    sent_ += static_cast<std::int64_t>(out.size());
    if (telnet_) {
        // Encoding comes after the faults and the count, so telnet's own bytes are neither garbled
        // nor counted towards dropAfter.
        out = telnet_->takeReplies() + telnet_->encode(out);
    }
    bool sent = sendWire(out);
    if (dropNow) {
        hangUp();
    }
    return sent && up_;
}

bool BoxLine::sendWire(std::string_view rest) {
    while (up_ && !rest.empty()) {
        ssize_t n = writeSome(fd_, rest.data(), rest.size());
        if (n > 0) {
            rest.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, SEND_LIMIT_MS) > 0 && !(p.revents & (POLLERR | POLLHUP))) {
                continue;
            }
        }
        up_ = false;
    }
    return up_;
}

bool BoxLine::receive(std::string& into, int ms) {
    if (!up_) {
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, ms);
    if (r <= 0) {
        // A timeout is not a lost line: it returns true with nothing appended, so callers that
        // loop must keep their own deadline.
        return r == 0 || errno == EINTR;
    }
    char buffer[RECEIVE_CHUNK];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0 && telnet_) {
        // `into` may still hold earlier bytes; only those decoded now are echoed. The echo goes
        // through send, which also carries the codec's pending replies, even when there is nothing
        // to echo.
        const std::size_t before = into.size();
        telnet_->decode(std::string_view(buffer, static_cast<size_t>(n)), into);
        if (echo_ && telnet_->ours(TELNET_OPTION_ECHO)) {
            return send(echoOf(std::string_view(into).substr(before)));
        }
        return sendWire(telnet_->takeReplies());
    }
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return true;
    }
    up_ = false;
    return false;
}

void BoxLine::hangUp() {
    if (fd_ >= 0) {
        // Only shut down, not closed: the descriptor belongs to the caller. On a pty this has no
        // effect, and the caller's close ends the line.
        shutdown(fd_, SHUT_RDWR);
    }
    up_ = false;
}

}  // namespace lv::testbox
