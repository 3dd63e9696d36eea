// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The slot of a demo that calls the bundled test box.

#include <string>

#include "settings/settings.h"

namespace lv {

// The test box (lorivane-testbox) without options: its port on 127.0.0.1 and its
// password; the demo box's names.
inline constexpr int TESTBOX_DEFAULT_PORT = 4223;
inline constexpr const char* TESTBOX_PASSWORD = "geheim";
inline constexpr const char* DEMO_BOX_NAME = "TESTBOX";
inline constexpr const char* DEMO_BOX_DOMAIN = ".de";
inline constexpr const char* DEMO_POINT_NAME = "PUNKT";
inline constexpr const char* DEMO_USER_NAME = "demo";

// The slot set up to call a test box on 127.0.0.1:`port` over the TCP modem.
void setUpTestBoxCall(PointData& p, int port);

}  // namespace lv
