// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/call_state.h"

namespace lv {

// Hands keys from the event handler to the waits through one slot: a newer key overwrites, taking
// one empties it.
void noteCallKey(CallState& call, const Event& event) {
    if (event.kind == EventKind::Char && event.ch > 0 && event.ch < 256) {
        call.lastKey = static_cast<char>(event.ch);
    }
}

char takeLastKey(CallState& call) {
    char key = call.lastKey;
    call.lastKey = 0;
    return key;
}

}  // namespace lv
