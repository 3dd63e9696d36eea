// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <poll.h>

#include <chrono>
#include <thread>

namespace lv {

std::int64_t SteadyClock::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::idle(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 1));
}

namespace {

// Sleeps up to `ms`, ending early once `fd` shows `event`.
void idleUntil(SteadyClock& clock, int fd, short event, int ms) {
    if (fd < 0) {
        clock.idle(ms);
        return;
    }
    auto start = std::chrono::steady_clock::now();
    pollfd p{fd, event, 0};
    if (poll(&p, 1, ms > 0 ? ms : 1) > 0 && (p.revents & event) == 0) {
        // A hang-up or an error stays signalled: sleep out the slice instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms) -
                                    (std::chrono::steady_clock::now() - start));
    }
}

}  // namespace

void SteadyClock::idleUntilReadable(int fd, int ms) {
    idleUntil(*this, fd, POLLIN, ms);
}

void SteadyClock::idleUntilWritable(int fd, int ms) {
    idleUntil(*this, fd, POLLOUT, ms);
}

}  // namespace lv
