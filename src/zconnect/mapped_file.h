// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A buffer file mapped read-only into memory, so that a large buffer is read without
// being copied.

#include <cstddef>
#include <string>
#include <string_view>

namespace lv {

class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the whole file. False when it cannot be opened or mapped; an empty file maps
    // to an empty view.
    bool open(const std::string& path);
    std::string_view bytes() const { return {data_, size_}; }

  private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;
};

}  // namespace lv
