// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/buffer_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "system/services.h"

namespace lv {

namespace {

// All `size` bytes of `fd` from `offset`; false when the file ends before.
bool readAt(int fd, char* to, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        // pread leaves the position of `fd` alone and may deliver less than asked, so the loop
        // goes on from `done`.
        const ssize_t n = ::pread(fd, to + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// An existing file is emptied. A failed open is only remembered in ok_, and every later call then
// returns false.
BufferWriter::BufferWriter(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ok_ = fd_ >= 0;
    pending_.reserve(BUFFER_WRITE_BLOCK);
}

// Closes without writing what is still pending: the last bytes reach the file only through flush()
// or finish().
BufferWriter::~BufferWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The block is emptied even when writing failed, and ok_ never becomes true again.
bool BufferWriter::flush() {
    if (ok_ && !pending_.empty()) {
        ok_ = writeAll(fd_, pending_);
    }
    pending_.clear();
    return ok_;
}

bool BufferWriter::append(std::string_view bytes) {
    if (!ok_) {
        return false;
    }
    if (pending_.size() + bytes.size() > BUFFER_WRITE_BLOCK && !flush()) {
        return false;
    }
    // Anything pending was flushed just above, since the sum then exceeds the block, so writing
    // past the buffer keeps the order.
    if (bytes.size() >= BUFFER_WRITE_BLOCK) {
        return ok_ = writeAll(fd_, bytes);
    }
    pending_.append(bytes);
    return true;
}

bool BufferWriter::appendFrom(int fd, std::uint64_t offset, std::uint64_t length) {
    if (!ok_) {
        return false;
    }
    // A small body joins the block like a header; a large one is copied by the kernel.
    if (length < BUFFER_WRITE_BLOCK / 4) {
        if (pending_.size() + length > BUFFER_WRITE_BLOCK && !flush()) {
            return false;
        }
        const std::size_t at = pending_.size();
        pending_.resize(at + length);
        return ok_ = readAt(fd, pending_.data() + at, length, offset);
    }
    // The kernel copies to the current position of fd_, so pending bytes must be in the file
    // first.
    if (!flush()) {
        return false;
    }
    // The kernel moves `from` on with each copy. If 60000 of 100000 bytes are done when it
    // refuses, reading resumes at offset + 60000 with 40000 left.
    auto from = static_cast<off64_t>(offset);
    std::uint64_t left = length;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(fd, &from, fd_, nullptr, left, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            // A file system (or kernel) that cannot copy between these files.
            return copyByReading(fd, static_cast<std::uint64_t>(from), left);
        }
        // Zero means the source ended before `length` bytes, which counts as a failure.
        if (n <= 0) {
            return ok_ = false;
        }
        left -= static_cast<std::uint64_t>(n);
    }
    return true;
}

bool BufferWriter::copyByReading(int fd, std::uint64_t offset, std::uint64_t length) {
    std::string block(BUFFER_WRITE_BLOCK, '\0');
    while (ok_ && length > 0) {
        const std::size_t n = length < block.size() ? length : block.size();
        ok_ =
            readAt(fd, block.data(), n, offset) && writeAll(fd_, std::string_view(block.data(), n));
        offset += n;
        length -= n;
    }
    return ok_;
}

// Must be called to learn whether all bytes arrived, as close can still report a write error. fd_
// becomes -1 so that the destructor does not close it again.
bool BufferWriter::finish() {
    flush();
    if (fd_ >= 0 && ::close(fd_) != 0) {
        ok_ = false;
    }
    fd_ = -1;
    return ok_;
}

}  // namespace lv
