// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user_dirs.h"

#include <sys/stat.h>

#include <cstdlib>

namespace lv {

namespace {

// Turns environment variables into directory names ending with '/', so that a file name can be
// appended directly; an unset and an empty variable both give an empty string, which sends the
// lookups below to their fallbacks.
std::string environmentDirectory(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return {};
    }
    std::string dir(value);
    if (dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

}  // namespace

std::string configDirectory() {
    std::string dir = environmentDirectory("XDG_CONFIG_HOME");
    if (dir.empty()) {
        dir = environmentDirectory("HOME") + ".config/";
    }
    return dir;
}

std::string runtimeDirectory() {
    std::string dir = environmentDirectory("XDG_RUNTIME_DIR");
    return dir.empty() ? std::string("/tmp/") : dir;
}

bool globalAtomExists(std::string_view name) {
    const std::string path = runtimeDirectory() + std::string(name);
    struct stat st;
    // An empty name is refused first, because the path would then be the directory itself.
    return !name.empty() && stat(path.c_str(), &st) == 0;
}

}  // namespace lv
