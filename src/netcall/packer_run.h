// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the packer as a program beside the call: started, left to work while the
// call goes on (on a socket line the connection is made meanwhile), and waited for only
// when its archive is needed.

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/ui.h"

namespace lv {

// A waiting packer is looked at this often.
inline constexpr int PACKER_POLL_MS = 10;

class PackerRun {
  public:
    // Starts the command line (split into words, no shell) in `workDir`, its input
    // /dev/null. When it cannot be started, it counts as ended with status -1.
    PackerRun(std::string_view command, const std::string& workDir);
    // A packer still running (the call ended before it needed the archive) is stopped.
    ~PackerRun();
    PackerRun(const PackerRun&) = delete;
    PackerRun& operator=(const PackerRun&) = delete;

    // Waits until the packer has ended, processing window events; its exit status, -1
    // when it never started.
    int wait(Ui& ui, Clock& clock);
    // Ends a packer still running; its status is then that of a killed program.
    void stop();

  private:
    bool running();

    int pid_ = -1;
    int ended_ = -1;
    int status_ = -1;
};

}  // namespace lv
