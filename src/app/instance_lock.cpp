// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lv {

// Holds an flock on a file in the data directory until the object is destroyed or the process
// ends.
InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        close(fd_);  // releases the lock
    }
}

bool InstanceLock::acquire(const std::string& dataPath) {
    int fd = open((dataPath + "lorivane.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // LOCK_NB makes a second instance fail at once instead of waiting.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace lv
