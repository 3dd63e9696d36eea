// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state every step of a net call shares, and what its waits need to run.

#include <string>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/ui.h"

namespace lv {

inline constexpr char CHAR_ESC = 0x1B;

struct CallState {
    // From the start of the call session to its very end.
    bool callRunning = false;
    // ISDN over CAPI instead of the COM port, copied from the settings for one call.
    bool useCapi = false;
    bool callError = false;
    // Text of the last failure; kept between calls.
    std::string callErrorText;
    // Result of the last ZModem batch: 0 success, 1 failure.
    int transferFailed = 0;
    // CHAR_ESC once the user asked to stop during dialing; 0 = empty.
    char escapeRequest = 0;
    // The last character key pressed during the call and not yet taken; 0 = none.
    char lastKey = 0;
};

// What the waits of a call work with: the interface they keep alive, the clock they
// poll, the call state, and the data directory whose protocol file gets the call's log.
struct CallContext {
    Ui& ui;
    Clock& clock;
    CallState& call;
    std::string dataPath;
};

// The event handler calls this for every event while a call runs, so the waits see
// the keys typed meanwhile (Escape arrives as the character 0x1B).
void noteCallKey(CallState& call, const Event& event);

// The last key pressed since the previous call of this function; 0 when none.
char takeLastKey(CallState& call);

}  // namespace lv
