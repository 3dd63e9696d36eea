// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The demo in one step: the bundled test box started in the background with a few
// buffers queued for the point, and a demo data directory whose box 0 calls it.

#include <sys/types.h>

#include <string>

#include "app/app.h"

namespace lv {

// The test box process: started on a free loopback port, serving call after call from
// `spool`, ended (SIGTERM) with this object.
class DemoBox {
  public:
    DemoBox(const std::string& program, const std::string& spool);
    ~DemoBox();
    DemoBox(const DemoBox&) = delete;
    DemoBox& operator=(const DemoBox&) = delete;
    // The port it listens on; 0 when it did not start.
    int port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// The demo data directory: `dataDirOption` when given, else lorivane-demo/ under
// $XDG_RUNTIME_DIR, else lorivane-demo-<uid>/ under $TMPDIR (or /tmp); absolute and
// ending with '/'.
std::string demoDataPath(const std::string& dataDirOption);
// The test box's spool beside the data directory ("<dir>.spool/").
std::string demoSpoolPath(const std::string& dataPath);

// Box 0 of `dataPath` set up to call the test box on `port`, and the box's buffers for
// the point queued in `spool`: the demo boards with their threads and binary message,
// and a private message. False (said on the Ui) when a step failed.
bool prepareDemo(App& app, const std::string& dataPath, const std::string& spool, int port);

}  // namespace lv
