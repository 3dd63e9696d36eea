#include "settings/call_defaults.h"

namespace lv {

void fillCallDefaults(PointData& p) {
    if (p.packCommand.empty()) {
        p.packCommand = ZIP_PACK_COMMAND;
        p.unpackCommand = ZIP_UNPACK_COMMAND;
        p.packerExtension = ZIP_EXTENSION;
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
