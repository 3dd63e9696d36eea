// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The box side of one call: the Janus/Janus2 login with its prompts, the password
// check, the packing pause and the NAK/ACK handshake, then the point's files received
// with the real rz and the box's queued buffers sent with the real sz.

#include <string>

#include "app/test_box_call.h"
#include "box_line.h"

namespace lv::testbox {

struct BoxOptions {
    std::string spool = "testbox-spool/";  // ends with '/'
    std::string password = TESTBOX_PASSWORD;
    std::string prompts = "de";  // de, en, mixed
    int packSeconds = 1;
    int timeoutSeconds = 60;
    bool wrongPassword = false;
    bool silent = false;
    bool keepExisting = false;  // rz skips a file the box already has (ZSKIP)
    bool endless = false;       // after the buffers sz sends /dev/zero: 0 bytes announced
    bool awaitHangup = false;   // after the transfer the point clears the line
    Faults faults;
};

// Serves one connection on `line` until the call ends. Progress goes to stderr; the
// password itself never does.
void serveCall(BoxLine& line, const BoxOptions& options);

}  // namespace lv::testbox
