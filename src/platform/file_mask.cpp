// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_mask.h"

#include <sys/stat.h>

#include <atomic>

namespace lv {

namespace {

// The umask the program was started with; -1 until keepCreatedFilesPrivate ran. The
// umask belongs to the process, so this is the one place that remembers it.
std::atomic<int> startMask{-1};

}  // namespace

void keepCreatedFilesPrivate() {
    const mode_t previous = ::umask(PRIVATE_FILE_MASK);
    int unset = -1;
    startMask.compare_exchange_strong(unset, static_cast<int>(previous));
}

unsigned userFileMask() {
    const int remembered = startMask.load();
    if (remembered >= 0) {
        return static_cast<unsigned>(remembered);
    }
    const mode_t current = ::umask(PRIVATE_FILE_MASK);
    ::umask(current);
    return current;
}

void restoreUserFileMask() {
    const int remembered = startMask.load();
    if (remembered >= 0) {
        ::umask(static_cast<mode_t>(remembered));
    }
}

}  // namespace lv
