// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The millisecond clock every wait polls. Tests use a virtual clock that jumps ahead
// when a wait has nothing to do, so a 150-second dial wait runs in no time.

#include <cstdint>

namespace lv {

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary start.
    virtual std::int64_t nowMs() = 0;
    // Called by a polling wait that found nothing to do: the real clock sleeps up to
    // `ms`, the virtual clock advances by `ms`.
    virtual void idle(int ms) = 0;
    // As idle(), but a real clock ends the wait as soon as descriptor `fd` has bytes to
    // read (or hangs up), so a transfer does not lose a slice each time its input runs
    // dry. `fd` < 0: a plain idle().
    virtual void idleUntilReadable(int fd, int ms) {
        (void)fd;
        idle(ms);
    }
    // As idle(), but a real clock ends the wait as soon as `fd` takes bytes again (or
    // hangs up). `fd` < 0: a plain idle().
    virtual void idleUntilWritable(int fd, int ms) {
        (void)fd;
        idle(ms);
    }
};

// The real monotonic clock.
class SteadyClock final : public Clock {
  public:
    std::int64_t nowMs() override;
    void idle(int ms) override;
    void idleUntilReadable(int fd, int ms) override;
    void idleUntilWritable(int fd, int ms) override;
};

// A clock that only moves when asked to; idle() advances it.
class VirtualClock final : public Clock {
  public:
    std::int64_t nowMs() override { return now_; }
    void idle(int ms) override { now_ += ms > 0 ? ms : 1; }
    void advance(std::int64_t ms) { now_ += ms; }

  private:
    std::int64_t now_ = 1'000'000;
};

}  // namespace lv
