// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/line.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace lv {

namespace {

// Adds the flag to those already set; when they cannot be read, the descriptor stays as it is.
void makeNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
}

// send() keeps a closed socket from raising SIGPIPE; other descriptors take write().
ssize_t writeSome(int fd, const char* data, size_t size) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) {
        n = ::write(fd, data, size);
    }
    return n;
}

}  // namespace

FdLine::FdLine(int readFd, int writeFd)
    : readFd_(readFd), writeFd_(writeFd), terminal_(isatty(writeFd) != 0), socket_(false) {
    struct stat st {};
    socket_ = fstat(writeFd, &st) == 0 && S_ISSOCK(st.st_mode);
    makeNonBlocking(readFd_);
    makeNonBlocking(writeFd_);
}

bool FdLine::write(std::string_view bytes) {
    while (open_ && !bytes.empty()) {
        int n = writeNow(bytes);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0) {
            break;
        }
        // Reached only when the descriptor takes nothing more. The limit covers one wait without
        // progress, not the whole text, so a slow line that keeps accepting bytes is not closed.
        pollfd p{writeFd_, POLLOUT, 0};
        int r = poll(&p, 1, FD_LINE_WRITE_LIMIT_MS);
        if ((r > 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL))) || (r < 0 && errno == EINTR)) {
            continue;
        }
        open_ = false;
    }
    return open_;
}

// Writes what fits now and returns the count, 0 when nothing fits. If 600 of 1000 bytes fit, it
// returns 600 and write() goes on with the other 400. On failure the result is -1, even if part
// was already written.
int FdLine::writeNow(std::string_view bytes) {
    std::size_t written = 0;
    while (open_ && written < bytes.size()) {
        ssize_t n = writeSome(writeFd_, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        open_ = false;
    }
    return open_ ? static_cast<int>(written) : -1;
}

// Returns 0 when nothing has arrived yet and -1 once the line is gone. `max` must be above 0,
// because a read of zero bytes looks like end of file and closes the line.
int FdLine::read(char* buffer, int max) {
    if (!open_) {
        return -1;
    }
    for (;;) {
        ssize_t n = ::read(readFd_, buffer, static_cast<size_t>(max));
        if (n > 0) {
            return static_cast<int>(n);
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return 0;
        }
        // End of file, or a pty whose other side was closed (EIO).
        open_ = false;
        return -1;
    }
}

int FdLine::outputPending() {
    // Only a terminal has a transmit queue worth waiting for; a socket or a pipe blocks
    // the write itself when its buffer is full.
    if (!terminal_) {
        return 0;
    }
    int queued = 0;
    if (ioctl(writeFd_, TIOCOUTQ, &queued) < 0) {
        return 0;
    }
    return queued;
}

bool Line::inputWaiting() {
    pollfd p{readableFd(), POLLIN, 0};
    return p.fd >= 0 && poll(&p, 1, 0) > 0;
}

bool socketPauseDone(Line& line, bool inputBuffered, std::int64_t elapsedMs) {
    const int unsent = line.unconfirmedOutput();
    if (unsent < 0) {
        return false;
    }
    // A line that is gone has nothing left to drain and nothing more to answer.
    if (!line.carrier()) {
        return true;
    }
    return unsent == 0 && (inputBuffered || line.inputWaiting() || elapsedMs >= SOCKET_QUIET_MS);
}

int FdLine::socketUnsent() {
    int unsent = 0;
    if (!socket_ || ioctl(writeFd_, SIOCOUTQ, &unsent) < 0) {
        return -1;
    }
    return unsent;
}

int FdLine::writeGather() {
    return terminal_ ? 0 : FD_LINE_GATHER;
}

}  // namespace lv
