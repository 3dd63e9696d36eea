#include "store/block_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lv::store {

namespace {

// Smallest read for a range that does not follow the window (a list sorted out of filing
// order): little more than the range itself.
constexpr std::size_t RANDOM_READ = 4096;

}  // namespace

bool BlockReader::view(std::uint64_t offset, std::size_t length, std::string_view& out) {
    const std::uint64_t windowEnd = windowStart_ + window_.size();
    if (offset < windowStart_ || offset + length > windowEnd) {
        // Reading on from inside the window or where it ended: a whole block.
        const bool sequential = offset >= windowStart_ && offset <= windowEnd;
        const std::size_t size =
            std::max(length, sequential ? block_ : std::clamp(length, RANDOM_READ, block_));
        if (!fill(offset, size)) {
            out = {};
            return false;
        }
    }
    const std::size_t at = static_cast<std::size_t>(offset - windowStart_);
    out = std::string_view(window_).substr(std::min(at, window_.size()), length);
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
            return true;  // end of file
        }
        out.append(part);
        offset += part.size();
        length -= part.size();
    }
    return true;
}

bool BlockReader::fill(std::uint64_t offset, std::size_t size) {
    window_.resize(size);
    windowStart_ = offset;
    std::size_t done = 0;
    while (done < window_.size()) {
        const ssize_t n = fd_ < 0 ? 0
                                  : ::pread(fd_, window_.data() + done, window_.size() - done,
                                            static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            window_.clear();
            return false;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    window_.resize(done);
    return true;
}

}  // namespace lv::store
