// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ISDN branches of a call's steps: starting and stopping CAPI in place of the COM
// port, the status lines, dialing and the hang-up.

#include "netcall/call_state.h"
#include "netcall/modem.h"

namespace lv {

// startCapi: the CAPI transport becomes modem.port; false, with no port, when the library
// cannot be loaded or registering fails: callErrorText then says which, and the
// protocol has it.
bool startCapi(CallContext& ctx, Modem& modem);
// "Capi 2.0 Schnittstelle", "CONTROLLER: " and "Capiid: " in the status window.
void showCapiStatus(Ui& ui, const Modem& modem);
// One dial attempt: the digits of the next phone number printed and called, with the
// own ISDN number as the calling party. True when connected.
bool dialCapi(CallContext& ctx, Modem& modem);
// Before a redial: CAPI released, a second's pause, CAPI started again; false as
// startCapi.
bool restartCapi(CallContext& ctx, Modem& modem);
// The clearing of the connection (between "Trenne Verbindung" and "Aufgelegt!").
void disconnectCapi(Modem& modem);

}  // namespace lv
