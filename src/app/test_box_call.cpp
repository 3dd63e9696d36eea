// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/test_box_call.h"

#include "settings/call_defaults.h"

namespace lv {

void setUpTestBoxCall(PointData& p, int port) {
    p.boxName = DEMO_BOX_NAME;
    p.domain = DEMO_BOX_DOMAIN;
    p.pointName = DEMO_POINT_NAME;
    p.userName = DEMO_USER_NAME;
    p.boxPassword = TESTBOX_PASSWORD;
    p.comPort = DEFAULT_COM_PORT;
    p.phoneNumber = "127.0.0.1:" + std::to_string(port);
    fillCallDefaults(p);
}

}  // namespace lv
