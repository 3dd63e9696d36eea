// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/capi_call.h"

#include <memory>
#include <string>

#include "netcall/capi_transport.h"
#include "netcall/status_window.h"
#include "netcall/wait.h"
#include "system/frame.h"

namespace lv {

namespace {

// Runs the ISDN steps of a call on the transport in modem.port. startCapi puts a CapiTransport
// there and the later steps get it back by a cast that gives null for an empty port or another
// transport; dialing then fails, and status and hang-up do nothing.
CapiTransport* capiOf(const Modem& modem) {
    return dynamic_cast<CapiTransport*>(modem.port.get());
}

}  // namespace

bool startCapi(CallContext& ctx, Modem& modem) {
    closeComPort(modem);
    auto capi = std::make_unique<CapiTransport>(ctx, modem.capiMessageNumber);
    // The modem gets the transport only once it is open; after a failure it is destroyed on
    // return, so its text is copied first.
    if (!capi->open(0, false)) {
        ctx.call.callErrorText = capi->failure();
        logProtocol(ctx.dataPath, ctx.call.callErrorText);
        return false;
    }
    modem.port = std::move(capi);
    return true;
}

void showCapiStatus(Ui& ui, const Modem& modem) {
    const CapiTransport* capi = capiOf(modem);
    if (capi == nullptr) {
        return;
    }
    print(ui, "Capi 2.0 Schnittstelle");
    print(ui, "CONTROLLER: " + std::to_string(capi->controllerCount()));
    print(ui, "Capiid: " + std::to_string(capi->applicationId()));
}

bool dialCapi(CallContext& ctx, Modem& modem) {
    const std::string number = digitsOnly(nextPhoneNumber(modem, modem.settings.phoneNumber));
    print(ctx.ui, number);
    CapiTransport* capi = capiOf(modem);
    return capi != nullptr && capi->connectCapi(number, digitsOnly(modem.settings.ownIsdnNumber));
}

bool restartCapi(CallContext& ctx, Modem& modem) {
    closeComPort(modem);
    // The pause lies between closing the old port and registering anew.
    waitSeconds(ctx, 1.0);
    return startCapi(ctx, modem);
}

void disconnectCapi(Modem& modem) {
    if (CapiTransport* capi = capiOf(modem)) {
        capi->disconnectCapi();
    }
}

}  // namespace lv
