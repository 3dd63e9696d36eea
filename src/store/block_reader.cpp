// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/block_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lv::store {

namespace {

// Smallest read for a range that does not follow the window (a list sorted out of filing
// order): little more than the range itself.
constexpr std::size_t RANDOM_READ = 4096;

}  // namespace

BlockReader::BlockReader(int fd, std::size_t block, std::string& storage)
    : fd_(fd), block_(block), window_(storage) {
    // A failed fstat leaves fileLength_ at 0, which only turns off the trimming in view(); reads
    // then still end where pread reports the end of the file.
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        fileLength_ = static_cast<std::uint64_t>(st.st_size);
    }
}

bool BlockReader::view(std::uint64_t offset, std::size_t length, std::string_view& out) {
    const std::uint64_t windowEnd = windowStart_ + windowLength_;
    // A range that sticks out of the window on either side causes a refill starting at its own
    // offset. With a window over bytes 0 to 1000, a request for 20 bytes at 990 counts as
    // sequential and reads bytes 990 to 999 again.
    if (offset < windowStart_ || offset + length > windowEnd) {
        // Reading on from inside the window or where it ended: a whole block.
        const bool sequential = offset >= windowStart_ && offset <= windowEnd;
        // std::clamp requires block_ to be no smaller than RANDOM_READ.
        std::size_t size = sequential ? block_ : std::clamp(length, RANDOM_READ, block_);
        if (offset < fileLength_) {
            size = static_cast<std::size_t>(std::min<std::uint64_t>(size, fileLength_ - offset));
        }
        // Undoes the trimming where it cut into the request itself: with a length of 1000 at the
        // start, 300 bytes wanted at 900 are trimmed to 100 and raised to 300 again, so bytes
        // appended since are still found.
        size = std::max(size, length);
        if (!fill(offset, size)) {
            out = {};
            return false;
        }
    }
    const std::size_t at = static_cast<std::size_t>(offset - windowStart_);
    out =
        std::string_view(window_.data(), windowLength_).substr(std::min(at, windowLength_), length);
    return true;
}

bool BlockReader::copy(std::uint64_t offset, std::uint64_t length, std::string& out) {
    while (length > 0) {
        std::string_view part;
        if (!view(offset, static_cast<std::size_t>(std::min<std::uint64_t>(length, block_)),
                  part)) {
            return false;
        }
        if (part.empty()) {
            // Without this exit the loop would never end, as an empty part does not shorten
            // `length`.
            return true;  // end of file
        }
        out.append(part);
        offset += part.size();
        length -= part.size();
    }
    return true;
}

bool BlockReader::fill(std::uint64_t offset, std::size_t size) {
    if (window_.size() < size) {
        window_.resize(size);
    }
    windowStart_ = offset;
    // Only windowLength_ tells which bytes are valid, since window_ may be larger and hold bytes
    // of an earlier read.
    windowLength_ = 0;
    while (windowLength_ < size) {
        const ssize_t n = fd_ < 0
                              ? 0
                              : ::pread(fd_, window_.data() + windowLength_, size - windowLength_,
                                        static_cast<off_t>(offset + windowLength_));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // Drops a partly read window, so that no later view() serves bytes from it.
            windowLength_ = 0;
            return false;
        }
        if (n == 0) {
            break;
        }
        windowLength_ += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace lv::store
