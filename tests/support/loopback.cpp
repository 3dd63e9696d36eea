// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace lv::test {

// Binds to port 0, so that the system picks a free port, and asks getsockname for the number it
// chose.
int listenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        // The descriptor is closed before throwing, since the caller never gets it.
        if (fd >= 0) {
            close(fd);
        }
        throw std::runtime_error("no listening socket on loopback");
    }
    port = ntohs(a.sin_port);
    return fd;
}

}  // namespace lv::test
