// SPDX-License-Identifier: GPL-3.0-or-later
// The counts of the board list, straight from the index files: per board one open, one
// read (for an index below COUNT_READ / 2) and one close, through the directory's
// descriptor. A full table is counted by a few threads side by side: the work is almost
// all system calls, which run in parallel.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <thread>
#include <vector>

#include "store/index_walk.h"
#include "store/store_files.h"

namespace lv {

namespace {

// Room for one read of an index file; larger files take more reads.
constexpr std::size_t COUNT_READ = 64 * 1024;
// Boards are taken by the counting threads in slices of this many; fewer boards than
// this are counted by the calling thread alone.
constexpr std::size_t COUNT_SLICE = 512;
constexpr std::size_t COUNT_THREADS = 4;

// Counts one board from its index file; `bytes` is the thread's read buffer.
MessageListLoad countBoard(int directory, const std::string& messageDir, Board& board,
                           PackedTimestamp referenceDate, std::string& bytes) {
    board.messageCount = 0;
    board.newCount = 0;
    char name[16];
    const auto [end, error] = std::to_chars(name, name + sizeof name - 5, board.boardId);
    std::copy_n(".inx", 5, end);  // with its terminating zero
    const store::OpenFile file(
        directory >= 0
            ? ::openat(directory, name, O_RDONLY | O_CLOEXEC)
            : ::open(indexFilePath(messageDir, board.boardId).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd() < 0) {
        return errno == ENOENT ? MessageListLoad::Loaded : MessageListLoad::ReadError;
    }
    // Read until a read comes back short, which for a regular file is its end: no fstat
    // is needed to know the size, and the usual index takes one read.
    std::size_t done = 0;
    for (;;) {
        if (bytes.size() - done < COUNT_READ / 2) {
            bytes.resize(std::max(bytes.size() * 2, COUNT_READ));
        }
        const ssize_t n =
            ::pread(file.fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return MessageListLoad::ReadError;
        }
        done += static_cast<std::size_t>(n);
        if (done < bytes.size()) {
            break;
        }
    }
    const std::string_view index(bytes.data(), done);
    std::size_t stop = 0;
    int messages = 0;
    int fresh = 0;
    const MessageListLoad result =
        store::walkIndexEntries(index, stop, [&](std::size_t offset, std::uint32_t length) {
            const std::string_view record = index.substr(offset, length);
            ++messages;
            if (isNewMessage(store::number32At(record, RECORD_ARRIVAL),
                             store::number16At(record, RECORD_FLAGS), referenceDate)) {
                ++fresh;
            }
        });
    board.messageCount = messages;
    board.newCount = fresh;
    return result;
}

}  // namespace

void countBoardMessages(Ui& ui, const std::string& messageDir, std::span<Board* const> boards,
                        PackedTimestamp referenceDate) {
    for (Board* board : boards) {
        store::finishCompaction(messageDir, board->boardId);
    }
    std::vector<MessageListLoad> results(boards.size(), MessageListLoad::Loaded);
    {
        const store::StoreLock lock(messageDir, store::StoreLock::Mode::Shared);
        const store::OpenFile directory(
            ::open(messageDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        std::atomic<std::size_t> nextSlice{0};
        auto work = [&] {
            std::string bytes;
            for (std::size_t first = nextSlice.fetch_add(COUNT_SLICE); first < boards.size();
                 first = nextSlice.fetch_add(COUNT_SLICE)) {
                const std::size_t last = std::min(boards.size(), first + COUNT_SLICE);
                for (std::size_t i = first; i < last; ++i) {
                    results[i] =
                        countBoard(directory.fd(), messageDir, *boards[i], referenceDate, bytes);
                }
            }
        };
        const std::size_t threads =
            std::min<std::size_t>({COUNT_THREADS, std::max(1u, std::thread::hardware_concurrency()),
                                   (boards.size() + COUNT_SLICE - 1) / COUNT_SLICE});
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // fewer threads then
            }
        }
        work();
        for (std::thread& helper : helpers) {
            helper.join();
        }
    }
    for (std::size_t i = 0; i < boards.size(); ++i) {
        store::reportIndexLoad(ui, results[i], boards[i]->name);
    }
}

}  // namespace lv
