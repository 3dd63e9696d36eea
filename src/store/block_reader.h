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
    // `fd` < 0 reads as an empty file.
    BlockReader(int fd, std::size_t block) : fd_(fd), block_(block) {}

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
    std::string window_;
    std::uint64_t windowStart_ = 0;
};

}  // namespace lv::store
