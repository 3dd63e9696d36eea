// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace lv {
namespace {

// A wait for input ends when the bytes are there, and a dead descriptor does not turn
// the wait into a busy loop.
TEST(SteadyClock, WaitForInputEndsOnDataAndSleepsOutAHangUp) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    SteadyClock clock;
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    std::int64_t start = clock.nowMs();
    clock.idleUntilReadable(fds[0], 20'000);
    EXPECT_LT(clock.nowMs() - start, 10'000);

    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    close(fds[1]);
    start = clock.nowMs();
    clock.idleUntilReadable(fds[0], 50);
    EXPECT_GE(clock.nowMs() - start, 49);
    close(fds[0]);
}

}  // namespace
}  // namespace lv
