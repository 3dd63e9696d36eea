// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One running instance per data directory.

#include <string>

namespace lv {

class InstanceLock {
  public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock file "lorivane.lock" of the data directory; false when another
    // process holds it (or it cannot be created).
    bool acquire(const std::string& dataPath);

    // Whether this process holds the lock (only the holder changes the store).
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace lv
