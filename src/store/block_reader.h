// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads of a board file through one window of a large block, so that records or bodies
// lying one after the other cost one read per block. Internal to src/store.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lv::store {

// The block the big walks over board files read at a time.
inline constexpr std::size_t FILE_BLOCK = 4 * 1024 * 1024;

class BlockReader {
  public:
    // `fd` < 0 reads as an empty file. The window lives in `storage`, which only grows,
    // so that one storage serves the files of many boards without new allocations.
    // A file's length as it is at the start bounds the reads, so that a small file
    // never costs a whole block of memory.
    BlockReader(int fd, std::size_t block, std::string& storage);

    // Sets `out` to up to `length` bytes from `offset`, fewer when the file ends earlier;
    // the view lasts until the next call. The window grows to `length` for a range longer
    // than one block. False on a read error.
    bool view(std::uint64_t offset, std::size_t length, std::string_view& out);

    // Appends up to `length` bytes from `offset` to `out` a block at a time; fewer when
    // the file ends earlier. False on a read error.
    bool copy(std::uint64_t offset, std::uint64_t length, std::string& out);

  private:
    bool fill(std::uint64_t offset, std::size_t size);

    int fd_;
    std::size_t block_;
    std::string& window_;
    std::size_t windowLength_ = 0;  // bytes of window_ read from the file
    std::uint64_t windowStart_ = 0;
    std::uint64_t fileLength_ = 0;
};

}  // namespace lv::store
