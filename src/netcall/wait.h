// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a net call waits: a polling loop that keeps the interface alive and lets the
// clock move on (the virtual clock of the tests jumps ahead) when there is nothing to do.

#include <cstdint>

#include "netcall/call_state.h"
#include "netcall/line.h"

namespace lv {

// Granularity of every polling wait of a call.
inline constexpr int POLL_STEP_MS = 10;

// A pause of `seconds` (fractions allowed) during which window events are processed,
// at least once. Ends early, returning false, when the status window's close button
// is pressed; true when the time ran out.
bool waitSeconds(CallContext& ctx, double seconds);

// One of the call's fixed pauses on `line`: as waitSeconds, but on a socket line it
// ends as soon as socketPauseDone says so.
bool callPause(CallContext& ctx, Line& line, double seconds);

// The deadline `ms` from now.
std::int64_t deadlineIn(CallContext& ctx, std::int64_t ms);
// True once the clock is past `deadline`.
bool passed(CallContext& ctx, std::int64_t deadline);

// One idle step of a polling loop that found nothing to do.
void idleStep(CallContext& ctx);
// The same for a loop that reads what arrives on the line: a real clock ends the step as
// soon as bytes arrive, so that an answer is not left lying for the rest of the step.
void idleStep(CallContext& ctx, Line& line);

}  // namespace lv
