// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/wait.h"

#include <cmath>

#include "netcall/status_window.h"

namespace lv {

namespace {

// Events are handled before the time is checked, so even a pause of 0 seconds polls the window
// once, and a closed window wins over an expired deadline. A null `line` rules out an early end.
bool pause(CallContext& ctx, Line* line, double seconds) {
    const std::int64_t start = ctx.clock.nowMs();
    const std::int64_t deadline = deadlineIn(ctx, std::llround(seconds * 1000.0));
    for (;;) {
        ctx.ui.processEvents();
        if (statusWindowClosed(ctx.ui)) {
            return false;
        }
        if (passed(ctx, deadline) ||
            (line != nullptr && socketPauseDone(*line, false, ctx.clock.nowMs() - start))) {
            return true;
        }
        idleStep(ctx);
    }
}

}  // namespace

bool waitSeconds(CallContext& ctx, double seconds) {
    return pause(ctx, nullptr, seconds);
}

bool callPause(CallContext& ctx, Line& line, double seconds) {
    return pause(ctx, &line, seconds);
}

std::int64_t deadlineIn(CallContext& ctx, std::int64_t ms) {
    return ctx.clock.nowMs() + ms;
}

bool passed(CallContext& ctx, std::int64_t deadline) {
    // The deadline itself does not count as past: with steps of exactly 10 ms, a 20 ms pause begun
    // at 1000 still idles at 1020 and ends at 1030.
    return ctx.clock.nowMs() > deadline;
}

void idleStep(CallContext& ctx) {
    ctx.clock.idle(POLL_STEP_MS);
}

void idleStep(CallContext& ctx, Line& line) {
    ctx.clock.idleUntilReadable(line.readableFd(), POLL_STEP_MS);
}

}  // namespace lv
