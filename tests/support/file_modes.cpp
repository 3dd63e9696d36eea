// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/file_modes.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace lv::test {

namespace fs = std::filesystem;

// Helpers that set up directories and modes for a test and then list what in a directory tree is
// open to others. umask returns the mask it replaces, which is how the old one is kept for the
// destructor.
UmaskFor::UmaskFor(mode_t mask) : old_(::umask(mask)) {}

UmaskFor::~UmaskFor() {
    ::umask(old_);
}

void makeDirectory(const std::string& path, mode_t mode) {
    fs::create_directories(path);
    ::chmod(path.c_str(), mode);
}

int modeOf(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        return -1;
    }
    // Setuid, setgid and sticky bits are kept too, so a directory with mode 01700 does not pass as
    // 0700.
    return static_cast<int>(st.st_mode & 07777);
}

std::vector<std::string> notPrivateBelow(const std::string& root, int& entries) {
    std::vector<std::string> wrong;
    entries = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        ++entries;
        const std::string path = e.path().string();
        const int expected = e.is_directory() ? 0700 : 0600;
        const int mode = modeOf(path);
        if (mode != expected) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
            wrong.push_back(path.substr(root.size()) + " " + octal);
        }
    }
    return wrong;
}

}  // namespace lv::test
