// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Scratch directories and file syncs of the store benchmarks.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lv::bench {

// A directory below the system's temporary directory, removed at the end.
struct BenchDir {
    BenchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lvbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern + "/";
    }
    ~BenchDir() { std::filesystem::remove_all(path); }
    std::string path;
};

inline void syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
}

}  // namespace lv::bench
