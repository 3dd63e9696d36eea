// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lv::test {

// Gives tests a scratch directory that lives as long as its object, and helpers that move whole
// files or streams through strings as raw bytes.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lvtest-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs the string's own writable buffer.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string streamText(std::FILE* stream) {
    std::fflush(stream);
    // Rewinding moves the caller's position too; reading then leaves it at the end.
    std::rewind(stream);
    std::string text;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace lv::test
