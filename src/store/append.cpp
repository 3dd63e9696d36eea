// SPDX-License-Identifier: GPL-3.0-or-later
// Filing messages: bodies appended to <b>.dat, index entries to <b>.inx, through an
// append session that keeps the files of recently used boards open with write buffers.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <list>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "store/append_batch.h"
#include "store/messages.h"
#include "store/record_bytes.h"
#include "store/store_files.h"
#include "system/services.h"

namespace lv {

namespace {

// Open board file pairs per session; the least recently used pair is closed beyond it.
constexpr std::size_t MAX_OPEN_BOARDS = 256;
constexpr std::size_t BODY_BUFFER = 64 * 1024;
// Room for at least one record of the largest size beside what is buffered.
constexpr std::size_t INDEX_BUFFER = 16 * 1024 + MAX_INDEX_RECORD;
// One chunk of appendFilings: at most this many bodies in one writev (the system's
// IOV_MAX) and this many bytes of index entries written after them.
constexpr std::size_t FILING_CHUNK_BODIES = 1024;
constexpr std::size_t FILING_CHUNK_INDEX = 256 * 1024;
// appendFilingsToBoards opens this many boards' files, then writes them with up to this
// many threads (no more than there are processors). The window stays at half of
// MAX_OPEN_BOARDS, so that opening the next window closes none of the one being written.
constexpr std::size_t FILING_WINDOW = MAX_OPEN_BOARDS / 2;
constexpr std::size_t FILING_THREADS = 8;

// Writes all of the pieces, retrying short writes; `pieces` is used up.
bool writeAllPieces(int fd, std::vector<iovec>& pieces) {
    std::size_t first = 0;
    while (first < pieces.size()) {
        const ssize_t n =
            ::writev(fd, pieces.data() + first, static_cast<int>(pieces.size() - first));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        auto left = static_cast<std::size_t>(n);
        while (first < pieces.size() && left >= pieces[first].iov_len) {
            left -= pieces[first].iov_len;
            ++first;
        }
        if (left > 0) {
            pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
            pieces[first].iov_len -= left;
        }
    }
    return true;
}

// A file opened for appending. `length` counts the buffered bytes too; `flushedLength`
// is where the file ended after our last write.
struct AppendFile {
    std::string path;
    int fd = -1;
    std::uint64_t length = 0;
    std::uint64_t flushedLength = 0;
    std::string buffer;
    std::uint64_t generation = 0;

    bool open(const std::string& filePath) {
        path = filePath;
        generation = store::boardFilesGeneration();
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            return false;
        }
        length = flushedLength = static_cast<std::uint64_t>(st.st_size);
        return true;
    }
    // Where the file at `path` ends now. Reopens when the name no longer leads to our
    // descriptor's file (a compaction or deletion replaced it since `generation`).
    // -1 on failure.
    std::int64_t diskLength() {
        struct stat byName {};
        struct stat byFd {};
        if (::fstat(fd, &byFd) != 0) {
            return -1;
        }
        const bool replaced = generation != store::boardFilesGeneration();
        generation = store::boardFilesGeneration();
        if (replaced && (::stat(path.c_str(), &byName) != 0 || byName.st_ino != byFd.st_ino ||
                         byName.st_dev != byFd.st_dev)) {
            ::close(fd);
            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd < 0 || ::fstat(fd, &byFd) != 0) {
                return -1;
            }
        }
        return static_cast<std::int64_t>(byFd.st_size);
    }
    bool write(std::string_view bytes) {
        if (!writeAll(fd, bytes)) {
            return false;
        }
        flushedLength += bytes.size();
        return true;
    }
    bool close() {
        const bool ok = fd < 0 || ::close(fd) == 0;
        fd = -1;
        return ok;
    }
};

struct BoardFiles {
    AppendFile body;
    AppendFile index;
    bool broken = false;  // a write failed: the pair takes no more messages
    std::list<std::uint32_t>::iterator lru;

    // Another writer in this process (a nested sort, a reaction, a compaction) may have
    // changed the files since our last write. The buffered index entries then get the
    // body offsets of where their bodies will really land.
    bool reconcile() {
        const std::int64_t bodyOnDisk = body.diskLength();
        const std::int64_t indexOnDisk = index.diskLength();
        if (bodyOnDisk < 0 || indexOnDisk < 0) {
            return false;
        }
        const std::int64_t delta = bodyOnDisk - static_cast<std::int64_t>(body.flushedLength);
        if (delta != 0) {
            std::size_t at = 0;
            while (at + 2 <= index.buffer.size()) {
                const std::size_t length = store::get16(index.buffer, at);
                const std::size_t record = at + 2;
                if (length >= RECORD_BODY_OFFSET + 4) {
                    const std::uint32_t offset = store::get32(index.buffer, record);
                    if (offset >= body.flushedLength) {
                        const std::int64_t moved = static_cast<std::int64_t>(offset) + delta;
                        if (moved < 0 || moved > static_cast<std::int64_t>(MAX_BODY_FILE)) {
                            return false;
                        }
                        store::put32(index.buffer, record, static_cast<std::uint32_t>(moved));
                    }
                }
                at = record + length;
            }
            body.length =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(body.length) + delta);
            body.flushedLength = static_cast<std::uint64_t>(bodyOnDisk);
        }
        index.length += static_cast<std::uint64_t>(indexOnDisk) - index.flushedLength;
        index.flushedLength = static_cast<std::uint64_t>(indexOnDisk);
        return true;
    }

    // Bodies reach the disk before the index entries that point at them.
    bool flush(const std::string& messageDir) {
        if (broken) {
            return false;
        }
        if (body.buffer.empty() && index.buffer.empty()) {
            return true;
        }
        const store::StoreLock lock(messageDir, store::StoreLock::Mode::Exclusive);
        if (!reconcile() || !body.write(body.buffer) || !index.write(index.buffer)) {
            broken = true;
        }
        body.buffer.clear();
        index.buffer.clear();
        return !broken;
    }
    bool close(const std::string& messageDir) {
        const bool ok = flush(messageDir);
        const bool bodyClosed = body.close();
        const bool indexClosed = index.close();
        return ok && bodyClosed && indexClosed;
    }
};

// One thread's chunk memory for writeFilings: a chunk's bodies and its index entries.
struct FilingScratch {
    std::vector<iovec> pieces;
    std::string entries;
};

// Writes the filings into the board's files, which are up to date with the disk: each
// chunk's bodies (one writev straight from where they are), then the index entries that
// point at them. Touches only `files` and `run`, so boards can be written side by side.
// Returns how many were written; `failed` is set on a write error or a full body file.
std::size_t writeFilings(BoardFiles& files, BoardFilings& run, const RecordEncoder& encoder,
                         FilingScratch& scratch, bool& failed) {
    const std::span<const PreparedFiling> filings = run.filings;
    std::string& entries = scratch.entries;
    std::size_t written = 0;
    while (written < filings.size()) {
        scratch.pieces.clear();
        std::size_t end = written;
        bool full = false;
        for (; end < filings.size() && scratch.pieces.size() < FILING_CHUNK_BODIES &&
               entries.size() < FILING_CHUNK_INDEX;
             ++end) {
            const PreparedFiling& p = filings[end];
            if (files.body.length + p.body.size() > MAX_BODY_FILE) {
                full = true;
                break;
            }
            if (!p.body.empty()) {
                scratch.pieces.push_back({const_cast<char*>(p.body.data()), p.body.size()});
            }
            const std::size_t at = entries.size();
            entries.append(2, '\0');
            const std::size_t length = encoder.appendRecord(entries, p);
            store::put16(entries, at, static_cast<std::uint16_t>(length));
            store::put32(entries, at + 2 + RECORD_BODY_OFFSET,
                         static_cast<std::uint32_t>(files.body.length));
            store::put32(entries, at + 2 + RECORD_BODY_LENGTH,
                         static_cast<std::uint32_t>(p.body.size()));
            store::put16(entries, at + 2 + RECORD_FLAGS, p.flags);
            files.body.length += p.body.size();
            files.index.length += 2 + length;
        }
        bool ok = writeAllPieces(files.body.fd, scratch.pieces);
        if (ok) {
            files.body.flushedLength = files.body.length;
            ok = files.index.write(entries);
        }
        entries.clear();
        if (!ok) {
            files.broken = true;
            failed = true;
            return written;
        }
        for (; written < end; ++written) {
            if (filings[written].update == ArrivalUpdate::SetLastArrival) {
                run.arrivalSet = true;
                run.lastArrival = filings[written].arrival;
            }
        }
        if (full) {
            failed = true;
            return written;
        }
    }
    return written;
}

}  // namespace

struct AppendSession {
    std::string messageDir;
    // One per filing thread, kept for the session so that the memory stays warm.
    std::vector<FilingScratch> scratch;
    std::unordered_map<std::uint32_t, BoardFiles> boards;
    std::list<std::uint32_t> recent;  // front = most recently used
    bool failed = false;
    // SessionNote::Kept: the boards already in the note, and the note's descriptor.
    bool noting = false;
    std::unordered_set<std::uint32_t> noted;
    int noteFd = -1;

    BoardFiles* filesOf(std::uint32_t boardId) {
        auto found = boards.find(boardId);
        if (found != boards.end()) {
            recent.splice(recent.begin(), recent, found->second.lru);
            return &found->second;
        }
        if (boards.size() >= MAX_OPEN_BOARDS) {
            const std::uint32_t oldest = recent.back();
            failed = !boards[oldest].close(messageDir) || failed;
            boards.erase(oldest);
            recent.pop_back();
        }
        store::finishCompaction(messageDir, boardId);
        BoardFiles& files = boards[boardId];
        recent.push_front(boardId);
        files.lru = recent.begin();
        if (!files.body.open(bodyFilePath(messageDir, boardId)) ||
            !files.index.open(indexFilePath(messageDir, boardId))) {
            files.broken = true;
        } else if (noting && !noted.contains(boardId)) {
            // In the note before anything is written, or no messages for the board.
            if (store::noteBoardBeingWritten(noteFd, messageDir, boardId, files.index.length,
                                             files.body.length)) {
                noted.insert(boardId);
            } else {
                files.broken = true;
            }
        }
        return &files;
    }

    // Closes every file; then the note goes, after a failed write only once the noted
    // boards are cut back to their last complete record.
    bool close() {
        bool ok = !failed;
        for (auto& [id, files] : boards) {
            ok = files.close(messageDir) && ok;
        }
        boards.clear();
        if (noteFd >= 0) {
            ::close(noteFd);
            noteFd = -1;
            if (ok) {
                store::removeFile(messageDir + store::FILING_NOTE_FILE);
            } else {
                store::cutBackNotedBoards(messageDir);
            }
        }
        return ok;
    }
};

void AppendSessionDeleter::operator()(AppendSession* session) const {
    if (session != nullptr) {
        session->close();
        delete session;
    }
}

AppendSessionPtr openAppendSession(const std::string& messageDir, SessionNote note) {
    AppendSessionPtr session(new AppendSession);
    session->messageDir = messageDir;
    session->noting = note == SessionNote::Kept;
    return session;
}

bool appendMessage(AppendSession& session, Board& board, const IndexRecord& record,
                   std::string_view body, ArrivalUpdate update) {
    BoardFiles& files = *session.filesOf(board.boardId);
    const bool large = body.size() > BODY_BUFFER;
    if (large || files.body.buffer.size() + body.size() > BODY_BUFFER) {
        files.flush(session.messageDir);
    }
    // With nothing buffered, the lengths are brought up to date with the disk now; what
    // is buffered is corrected when it is written (reconcile).
    if (!files.broken && files.body.buffer.empty() && files.index.buffer.empty() &&
        !files.reconcile()) {
        files.broken = true;
    }
    if (files.broken || files.body.length + body.size() > MAX_BODY_FILE) {
        session.failed = true;
        return false;
    }
    const auto bodyOffset = static_cast<std::uint32_t>(files.body.length);
    if (large) {
        // Straight to the file; the buffers are empty after the flush above.
        if (!files.body.write(body)) {
            files.broken = true;
            session.failed = true;
            return false;
        }
    } else {
        files.body.buffer.append(body);
    }
    files.body.length += body.size();

    if (files.index.buffer.size() + 2 + MAX_INDEX_RECORD > INDEX_BUFFER &&
        !files.flush(session.messageDir)) {
        session.failed = true;
        return false;
    }
    std::string& entries = files.index.buffer;
    const std::size_t at = entries.size();
    entries.append(2, '\0');
    const std::size_t length = appendIndexRecord(entries, record);
    store::put16(entries, at, static_cast<std::uint16_t>(length));
    store::put32(entries, at + 2 + RECORD_BODY_OFFSET, bodyOffset);
    store::put32(entries, at + 2 + RECORD_BODY_LENGTH, static_cast<std::uint32_t>(body.size()));
    files.index.length += 2 + length;

    board.countsStale = true;
    if (update == ArrivalUpdate::SetLastArrival) {
        board.lastArrival = record.arrival;
    }
    return true;
}

bool flushAppendSession(AppendSession& session) {
    const store::StoreLock lock(session.messageDir, store::StoreLock::Mode::Exclusive);
    for (auto& [id, files] : session.boards) {
        if (!files.flush(session.messageDir)) {
            session.failed = true;
        }
    }
    return !session.failed;
}

bool closeAppendSession(AppendSessionPtr session) {
    const store::StoreLock lock(session->messageDir, store::StoreLock::Mode::Exclusive);
    return session->close();
}

bool appendMessage(const std::string& messageDir, Board& board, const IndexRecord& record,
                   std::string_view body, ArrivalUpdate update) {
    AppendSessionPtr session = openAppendSession(messageDir);
    const bool appended = appendMessage(*session, board, record, body, update);
    return closeAppendSession(std::move(session)) && appended;
}

namespace {

struct FilingJob {
    BoardFilings* run = nullptr;
    BoardFiles* files = nullptr;
    bool failed = false;
};

// Opens the files of the boards of runs[first ..] up to a window's worth, in the calling
// thread (the session's table is not shared), and returns where the window ends. False
// in `ok` when a board's files could not be brought up to date.
std::size_t openWindow(AppendSession& session, std::span<BoardFilings> runs, std::size_t first,
                       std::vector<FilingJob>& jobs, bool& ok) {
    jobs.clear();
    const std::size_t end = std::min(runs.size(), first + FILING_WINDOW);
    for (std::size_t i = first; i < end; ++i) {
        BoardFilings& run = runs[i];
        if (run.filings.empty()) {
            continue;
        }
        const std::uint32_t id = run.boardId;
        BoardFiles& files = *session.filesOf(id);
        // Whatever appendMessage buffered goes first; then the lengths are those on the
        // disk.
        if (!files.flush(session.messageDir) || !files.reconcile()) {
            files.broken = true;
            ok = false;
            continue;
        }
        jobs.push_back({&run, &files, false});
    }
    return end;
}

}  // namespace

bool appendFilingsToBoards(AppendSession& session, std::span<BoardFilings> runs,
                           const RecordEncoder& encoder) {
    for (BoardFilings& run : runs) {
        run.written = 0;
        run.arrivalSet = false;
    }
    // Sized once: the threads hold on to their elements.
    // At most one thread per processor; the writing is mostly the kernel's copying.
    const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, FILING_THREADS);
    session.scratch.resize(threads);
    std::vector<FilingJob> jobs;
    std::vector<FilingJob> nextJobs;
    bool ok = true;
    // Readers wait while the batch is written, so that none meets a half-written entry.
    const store::StoreLock lock(session.messageDir, store::StoreLock::Mode::Exclusive);
    std::size_t opened = openWindow(session, runs, 0, jobs, ok);
    while (!jobs.empty()) {
        std::atomic<std::size_t> next{0};
        auto work = [&jobs, &next, &encoder](FilingScratch& scratch) {
            for (std::size_t i = next++; i < jobs.size(); i = next++) {
                FilingJob& job = jobs[i];
                job.run->written = writeFilings(*job.files, *job.run, encoder, scratch, job.failed);
            }
        };
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < std::min(threads, jobs.size()); ++t) {
            try {
                helpers.emplace_back(work, std::ref(session.scratch[t]));
            } catch (const std::system_error&) {
                break;  // fewer threads then; the work is shared by those there are
            }
        }
        // While the helpers write this window, the next one is opened here. Its boards
        // are other boards, and opening it closes only boards of earlier windows.
        nextJobs.clear();
        if (ok && opened < runs.size()) {
            opened = openWindow(session, runs, opened, nextJobs, ok);
        }
        work(session.scratch[0]);
        for (std::thread& helper : helpers) {
            helper.join();
        }
        for (const FilingJob& job : jobs) {
            ok = ok && !job.failed;
        }
        jobs.swap(nextJobs);
        if (!ok) {
            break;
        }
    }
    if (!ok) {
        session.failed = true;
    }
    return ok;
}

void applyFilings(const BoardFilings& run, Board& board) {
    if (run.written > 0) {
        board.countsStale = true;
    }
    if (run.arrivalSet) {
        board.lastArrival = run.lastArrival;
    }
}

void createBoardFiles(const std::string& messageDir, std::uint32_t boardId) {
    for (const std::string& path :
         {bodyFilePath(messageDir, boardId), indexFilePath(messageDir, boardId)}) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

}  // namespace lv
