// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/packer_run.h"

#include <unistd.h>

#include "platform/process.h"

namespace lv {

namespace {

// The status processRunning gives a program ended by SIGKILL.
constexpr int KILLED_STATUS = 128 + 9;

}  // namespace

PackerRun::PackerRun(std::string_view command, const std::string& workDir) {
    const std::vector<std::string> words = splitCommandLine(command);
    if (words.empty()) {
        status_ = 0;
        return;
    }
    // A group of its own, so that stopping it ends whatever it started as well.
    ProgramStreams streams;
    streams.ownProcessGroup = true;
    pid_ = startProgram(words, workDir, false, streams);
    if (pid_ > 0) {
        ended_ = programEndDescriptor(pid_);
    }
}

PackerRun::~PackerRun() {
    stop();
}

bool PackerRun::running() {
    if (pid_ <= 0) {
        return false;
    }
    if (processRunning(pid_, status_)) {
        return true;
    }
    pid_ = -1;
    if (ended_ >= 0) {
        ::close(ended_);
        ended_ = -1;
    }
    return false;
}

int PackerRun::wait(Ui& ui, Clock& clock) {
    // Once also for a packer that has ended already, as a program run in the foreground.
    ui.processEvents();
    while (running()) {
        ui.processEvents();
        clock.idleUntilReadable(ended_, PACKER_POLL_MS);
    }
    return status_;
}

void PackerRun::stop() {
    if (running()) {
        stopProgram(pid_);
        status_ = KILLED_STATUS;
        pid_ = -1;
    }
    if (ended_ >= 0) {
        ::close(ended_);
        ended_ = -1;
    }
}

}  // namespace lv
