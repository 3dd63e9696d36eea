// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/call_defaults.h"

#include "zconnect/command.h"

namespace lv {

// Completes a point record in place, testing the packer, port, modem commands and baud rate
// separately.
void fillCallDefaults(PointData& p) {
    // The pack command alone decides for all three packer fields, so that both commands and the
    // extension come from one packer.
    if (p.packCommand.empty()) {
        const PackerTemplates& zip = kPackers[0];
        p.packCommand = zip.packCommand;
        p.unpackCommand = zip.unpackCommand;
        p.packerExtension = zip.extension;
    }
    if (p.comPort.empty()) {
        p.comPort = DEFAULT_COM_PORT;
    }
    if (p.modemInit.empty()) {
        p.modemInit = DEFAULT_MODEM_INIT;
    }
    if (p.dialCommand.empty()) {
        p.dialCommand = DEFAULT_DIAL_COMMAND;
    }
    if (p.baudRate <= 0) {
        p.baudRate = DEFAULT_BAUD_RATE;
    }
}

}  // namespace lv
