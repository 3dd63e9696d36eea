// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/support_files.h"

#include <fstream>
#include <iterator>

namespace lv {

// Moves whole files between disk and memory in binary mode, so line ends and other bytes pass
// unchanged. Each call opens its own stream and reports failure only through its return value.
bool readWorkFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeWorkFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // result.
    out.close();
    return static_cast<bool>(out);
}

bool appendWorkFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace lv
