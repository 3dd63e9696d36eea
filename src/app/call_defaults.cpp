/*
 * Completes the point data a net call needs. Values already set are kept, apart from the packer
 * group, and the test box setup fills in its own fields before it takes the same defaults.
 */
#include "app/call_defaults.h"

namespace lv {

namespace {

constexpr const char* ZIP_PACK = "zip -j -q $A $F";
constexpr const char* ZIP_UNPACK = "unzip -o -j -qq $A -d";
constexpr const char* ZIP_EXTENSION = ".ZIP";
constexpr std::int32_t DEFAULT_BAUD = 38400;

}  // namespace

void fillCallDefaults(PointData& p) {
    // The pack command decides for all three packer fields: if it is empty, an unpack command or
    // extension already set is replaced too, so the three always match.
    if (p.packCommand.empty()) {
        p.packCommand = ZIP_PACK;
        p.unpackCommand = ZIP_UNPACK;
        p.packerExtension = ZIP_EXTENSION;
    }
    if (p.comPort.empty()) {
        p.comPort = "TCP";
    }
    if (p.modemInit.empty()) {
        p.modemInit = "ATZ";
    }
    if (p.dialCommand.empty()) {
        p.dialCommand = "ATD";
    }
    // Zero and negative rates both become 38400.
    if (p.baudRate <= 0) {
        p.baudRate = DEFAULT_BAUD;
    }
}

void setUpTestBoxCall(PointData& p, int port) {
    p.boxName = DEMO_BOX_NAME;
    p.domain = DEMO_BOX_DOMAIN;
    p.pointName = DEMO_POINT_NAME;
    p.userName = DEMO_USER_NAME;
    p.boxPassword = TESTBOX_PASSWORD;
    p.comPort = "TCP";
    p.phoneNumber = "127.0.0.1:" + std::to_string(port);
    fillCallDefaults(p);
}

}  // namespace lv
