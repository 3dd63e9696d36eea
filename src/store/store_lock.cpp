// SPDX-License-Identifier: GPL-3.0-or-later
// The store lock: one flock per process and message directory, shared by every hold in
// the process (see store_files.h).

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "store/store_files.h"

namespace lv::store {

namespace {

// Shares one flock per lock file path among the StoreLock objects of the process. The constructor
// that finds no hold on its path opens the file and locks it, later ones raise the depth, and the
// destructor that brings the depth to zero closes the file and drops the map entry. holdsMutex
// guards the map and stays held during flock, so waiting for another process also blocks StoreLock
// calls on other threads.
struct Hold {
    int fd = -1;
    int depth = 0;
    bool exclusive = false;
};

std::mutex holdsMutex;
std::map<std::string, Hold> holds;  // by lock file path

void lockFile(int fd, bool exclusive) {
    while (fd >= 0 && ::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
}

}  // namespace

OpenFile::~OpenFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

StoreLock::StoreLock(const std::string& messageDir, Mode mode)
    : path_(messageDir + STORE_LOCK_FILE) {
    const bool exclusive = mode == Mode::Exclusive;
    const std::lock_guard<std::mutex> guard(holdsMutex);
    Hold& hold = holds[path_];
    if (hold.depth == 0) {
        hold.fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (hold.fd < 0) {
            hold.fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        }
        lockFile(hold.fd, exclusive);
        hold.exclusive = exclusive;
    } else if (exclusive && !hold.exclusive) {
        // Raises the shared lock on the same descriptor. It then stays exclusive until the last
        // hold ends, even when the exclusive hold ends earlier.
        lockFile(hold.fd, true);
        hold.exclusive = true;
    }
    ++hold.depth;
}

StoreLock::~StoreLock() {
    const std::lock_guard<std::mutex> guard(holdsMutex);
    const auto found = holds.find(path_);
    if (found == holds.end() || --found->second.depth > 0) {
        return;
    }
    if (found->second.fd >= 0) {
        ::close(found->second.fd);  // releases the flock
    }
    holds.erase(found);
}

}  // namespace lv::store
