// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/copies.h"

#include <filesystem>
#include <system_error>

#include "system/services.h"

namespace lv {

namespace {

namespace fs = std::filesystem;

// Keeps a fixed number of numbered copies by freeing number 1, moving the others down in ascending
// order and giving the newest the number `count`. Both rotations build their paths from the
// sanitized name, and a failed rename or removal raises no exception.
std::string numbered(const std::string& base, int k) {
    return base + std::to_string(k);
}

}  // namespace

std::string copyBaseName(const std::string& boxName) {
    return sanitizeFileName(boxName);
}

void keepBufferCopy(const std::string& directory, const std::string& boxName,
                    const std::string& file, int count) {
    if (count <= 0) {
        return;
    }
    const std::string base = directory + copyBaseName(boxName) + ".";
    // The loop starts at 2, so with a single copy nothing else would clear number 1.
    if (count == 1) {
        deleteFileLong(numbered(base, 1));
    }
    for (int k = 2; k <= count; ++k) {
        // With count 3, .1 is deleted and .2 becomes .1, then .3 becomes .2, which leaves .3 free
        // for the new file.
        deleteFileLong(numbered(base, k - 1));
        std::error_code ec;
        if (fs::exists(numbered(base, k), ec) && !fs::exists(numbered(base, k - 1), ec)) {
            fs::rename(numbered(base, k), numbered(base, k - 1), ec);
        }
    }
    if (fileExistsLong(file)) {
        copyFileLong(file, numbered(base, count));
    }
}

std::string rotateCopyDirectories(const std::string& directory, const std::string& prefix,
                                  int count) {
    if (count <= 0) {
        return {};
    }
    const std::string base = directory + copyBaseName(prefix);
    std::error_code ec;
    fs::remove_all(numbered(base, 1), ec);
    for (int i = 2; i <= count; ++i) {
        if (fs::is_directory(numbered(base, i), ec) && !fs::exists(numbered(base, i - 1), ec)) {
            fs::rename(numbered(base, i), numbered(base, i - 1), ec);
        }
    }
    const std::string newest = numbered(base, count) + "/";
    // If the last rename was skipped or failed, the old directory still has this number; removing
    // it keeps stale files out of the one returned.
    fs::remove_all(newest, ec);
    fs::create_directories(newest, ec);
    return fs::is_directory(newest, ec) ? newest : std::string();
}

}  // namespace lv
