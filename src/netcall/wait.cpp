#include "netcall/wait.h"

#include <cmath>

#include "netcall/status_window.h"

namespace lv {

bool waitSeconds(CallContext& ctx, double seconds) {
    const std::int64_t deadline = deadlineIn(ctx, std::llround(seconds * 1000.0));
    for (;;) {
        ctx.ui.processEvents();
        if (statusWindowClosed(ctx.ui)) {
            return false;
        }
        if (passed(ctx, deadline)) {
            return true;
        }
        idleStep(ctx);
    }
}

std::int64_t deadlineIn(CallContext& ctx, std::int64_t ms) {
    return ctx.clock.nowMs() + ms;
}

bool passed(CallContext& ctx, std::int64_t deadline) {
    return ctx.clock.nowMs() > deadline;
}

void idleStep(CallContext& ctx) {
    ctx.clock.idle(POLL_STEP_MS);
}

}  // namespace lv
