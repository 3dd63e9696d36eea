// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the file-loading fuzzers share: a check that stops the run, one scratch directory
// per fuzzer process, whole files written and read back, and one input split in two.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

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

// The input before the first `separator` and the input after it (empty without one).
inline std::pair<std::string_view, std::string_view> splitInput(std::string_view input,
                                                                std::string_view separator) {
    const std::size_t at = input.find(separator);
    if (at == std::string_view::npos) {
        return {input, {}};
    }
    return {input.substr(0, at), input.substr(at + separator.size())};
}

}  // namespace lv::fuzz
