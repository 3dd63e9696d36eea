// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A virtual clock for flows that watch a program they started.

#include <poll.h>

#include <cstdint>

#include "platform/clock.h"

namespace lv::test {

// Time moves as on the virtual clock, but an idle step that waits on a descriptor (a
// program's end) lasts, in real time, until that turns readable: a program that fails is
// seen ending within the first step, however busy the machine is. A program that never
// ends fails the test after PROGRAM_END_LIMIT_MS instead of hanging it.
class ProgramEndClock final : public Clock {
  public:
    static constexpr int PROGRAM_END_LIMIT_MS = 60'000;
    std::int64_t nowMs() override { return now_; }
    void idle(int ms) override { now_ += ms > 0 ? ms : 1; }
    void idleUntilReadable(int fd, int ms) override {
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, PROGRAM_END_LIMIT_MS);
        }
        idle(ms);
    }

  private:
    std::int64_t now_ = 1'000'000;
};

}  // namespace lv::test
