// The counts of the board list, straight from the index files: per board one open, one
// fstat, one read and one close, through the directory's descriptor.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "store/index_walk.h"
#include "store/store_files.h"

namespace lv {

MessageCounter::MessageCounter(const std::string& messageDir)
    : messageDir_(messageDir),
      lock_(std::make_unique<store::StoreLock>(messageDir, store::StoreLock::Mode::Shared)),
      directory_(::open(messageDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

MessageCounter::~MessageCounter() {
    if (directory_ >= 0) {
        ::close(directory_);
    }
}

void MessageCounter::countBoard(Ui& ui, Board& board, PackedTimestamp referenceDate) {
    board.messageCount = 0;
    board.newCount = 0;
    store::finishCompaction(messageDir_, board.boardId);
    char name[16];
    const auto [end, error] = std::to_chars(name, name + sizeof name - 5, board.boardId);
    std::copy_n(".inx", 5, end);  // with its terminating zero
    const store::OpenFile file(
        directory_ >= 0
            ? ::openat(directory_, name, O_RDONLY | O_CLOEXEC)
            : ::open(indexFilePath(messageDir_, board.boardId).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd() < 0) {
        if (errno != ENOENT) {
            store::reportIndexLoad(ui, MessageListLoad::ReadError, board.name);
        }
        return;
    }
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) {
        store::reportIndexLoad(ui, MessageListLoad::ReadError, board.name);
        return;
    }
    // What the file held when it was opened; entries appended since then are not counted.
    bytes_.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes_.size()) {
        const ssize_t n = ::pread(file.fd(), bytes_.data() + done, bytes_.size() - done,
                                  static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool complete = done == bytes_.size();
    bytes_.resize(done);
    const std::string_view bytes = bytes_;
    std::size_t stop = 0;
    int messages = 0;
    int fresh = 0;
    MessageListLoad result =
        store::walkIndexEntries(bytes, stop, [&](std::size_t offset, std::uint32_t length) {
            const std::string_view record = bytes.substr(offset, length);
            ++messages;
            if (isNewMessage(store::number32At(record, RECORD_ARRIVAL),
                             store::number16At(record, RECORD_FLAGS), referenceDate)) {
                ++fresh;
            }
        });
    if (!complete && result == MessageListLoad::Loaded) {
        result = MessageListLoad::ReadError;
    }
    board.messageCount = messages;
    board.newCount = fresh;
    store::reportIndexLoad(ui, result, board.name);
}

}  // namespace lv
