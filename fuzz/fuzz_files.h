#pragma once
// What the file-loading fuzzers share: a check that stops the run, one scratch directory
// per fuzzer process, and whole files written and read back.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace lv::fuzz {

inline void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

inline const std::string& scratchDirectory() {
    static const std::string path = [] {
        // A memory file system where there is one: the loaders sync what they write.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "lvfuzz-XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr);
        return pattern + "/";
    }();
    return path;
}

inline void writeBytes(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr);
    check(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    std::fclose(f);
}

inline std::string readBytes(const std::string& path) {
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            out.append(buffer, n);
        }
        std::fclose(f);
    }
    return out;
}

}  // namespace lv::fuzz
