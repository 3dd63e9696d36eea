// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An outgoing buffer file written as one stream: small pieces (the headers) gathered into
// large blocks, the bodies copied from the board's body file by the kernel, so that
// writing a buffer costs about what copying its bytes does.

#include <cstdint>
#include <string>
#include <string_view>

namespace lv {

// Headers are gathered up to this many bytes before they are written.
inline constexpr std::size_t BUFFER_WRITE_BLOCK = 1 << 20;

class BufferWriter {
  public:
    // Creates (or empties) the file at `path`.
    explicit BufferWriter(const std::string& path);
    ~BufferWriter();
    BufferWriter(const BufferWriter&) = delete;
    BufferWriter& operator=(const BufferWriter&) = delete;

    // Each returns false once anything could not be written; later calls then do nothing.
    bool append(std::string_view bytes);
    // `length` bytes of the open file `fd` from `offset`, which must hold them.
    bool appendFrom(int fd, std::uint64_t offset, std::uint64_t length);
    // Writes what is gathered and closes the file.
    bool finish();

  private:
    bool flush();
    bool copyByReading(int fd, std::uint64_t offset, std::uint64_t length);

    int fd_ = -1;
    bool ok_ = false;
    std::string pending_;
};

}  // namespace lv
