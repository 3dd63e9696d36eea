// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checking the modes of what a program left in its data directory.

#include <sys/types.h>

#include <string>
#include <vector>

namespace lv::test {

// Sets the process umask for the life of the object and restores the old one.
class UmaskFor {
  public:
    explicit UmaskFor(mode_t mask);
    ~UmaskFor();
    UmaskFor(const UmaskFor&) = delete;
    UmaskFor& operator=(const UmaskFor&) = delete;

  private:
    mode_t old_;
};

// Makes `path` (ending with '/') a directory of the given mode, as a user would before
// pointing the program at it.
void makeDirectory(const std::string& path, mode_t mode);

// The permission bits of a file or directory (not following a symbolic link); -1 when it
// does not exist.
int modeOf(const std::string& path);

// Everything below `root` (root itself not included) that is not private to the user:
// "<relative path> <octal mode>" for each file whose mode is not 0600 and each directory
// whose mode is not 0700. The number of entries seen goes to `entries`.
std::vector<std::string> notPrivateBelow(const std::string& root, int& entries);

}  // namespace lv::test
