// Compaction: the kept records and their bodies are copied into fresh files, which then
// replace the board's files.
//
// Two files cannot be replaced in one step, so the replacement is a small protocol with
// the body file's rename as its commit point:
//   1. write <b>.dat.new (the kept bodies, no gaps) and <b>.inx.new (the kept records,
//      offsets into <b>.dat.new), and flush both to the disk;
//   2. rename <b>.dat.new -> <b>.dat            (commit)
//   3. rename <b>.inx.new -> <b>.inx
// recoverBoardFiles() reads the state from the names alone:
//   - <b>.dat.new exists: not committed. Both .new files are removed; the old pair is
//     untouched and complete.
//   - only <b>.inx.new exists: committed, step 3 is missing. It is renamed into place,
//     which brings back the one consistent pair.
// So a kill at any moment leaves either the old pair or the new pair, and every record
// that was not marked for removal is in it with its body. Only the process that holds
// the data directory's lock runs the recovery: once per store when it opens it
// (recoverStore), and for one board before compacting it or after its own compaction
// stopped between steps 2 and 3. Readers never do: they read the same state from the
// names (loadMessageList), and the store lock keeps them from opening the pair between
// the renames.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include "platform/ui.h"
#include "store/messages.h"
#include "store/record_bytes.h"
#include "store/store_files.h"
#include "system/services.h"

namespace lv {

namespace store {

std::string pendingIndexPath(const std::string& messageDir, std::uint32_t boardId) {
    return indexFilePath(messageDir, boardId) + ".new";
}

std::string pendingBodyPath(const std::string& messageDir, std::uint32_t boardId) {
    return bodyFilePath(messageDir, boardId) + ".new";
}

namespace {
std::uint64_t generationCounter = 0;
}  // namespace

std::uint64_t boardFilesGeneration() {
    return generationCounter;
}
void boardFilesReplaced() {
    ++generationCounter;
}

namespace {
// Boards whose compaction in this process committed but could not rename its index.
std::mutex unfinishedMutex;
std::set<std::pair<std::string, std::uint32_t>> unfinished;
}  // namespace

void noteUnfinishedCompaction(const std::string& messageDir, std::uint32_t boardId) {
    const std::lock_guard<std::mutex> guard(unfinishedMutex);
    unfinished.emplace(messageDir, boardId);
}

void finishCompaction(const std::string& messageDir, std::uint32_t boardId) {
    {
        const std::lock_guard<std::mutex> guard(unfinishedMutex);
        if (unfinished.erase({messageDir, boardId}) == 0) {
            return;
        }
    }
    recoverBoardFiles(messageDir, boardId);
    if (fileExists(pendingIndexPath(messageDir, boardId))) {
        const std::lock_guard<std::mutex> guard(unfinishedMutex);
        unfinished.emplace(messageDir, boardId);
    }
}

void recoverBoardFiles(const std::string& messageDir, std::uint32_t boardId) {
    const std::string pendingIndex = pendingIndexPath(messageDir, boardId);
    const std::string pendingBody = pendingBodyPath(messageDir, boardId);
    const StoreLock lock(messageDir, StoreLock::Mode::Exclusive);
    if (fileExists(pendingBody)) {
        removePendingFiles(messageDir, boardId);
    } else if (fileExists(pendingIndex)) {
        boardFilesReplaced();
        renameDurably(pendingIndex, indexFilePath(messageDir, boardId));
    }
}

void removePendingFiles(const std::string& messageDir, std::uint32_t boardId) {
    removeFile(pendingIndexPath(messageDir, boardId) + ".part");
    removeFile(pendingIndexPath(messageDir, boardId));
    removeFile(pendingBodyPath(messageDir, boardId));
}

}  // namespace store

namespace {

constexpr std::string_view COMPACTION_ERROR = "Ein Fehler trat auf";
// Reads of the old body file and writes of the new one go through windows of this size.
constexpr std::size_t COPY_WINDOW = 1024 * 1024;
// Smallest read for a body that does not follow the previous one.
constexpr std::size_t RANDOM_READ = 4096;
constexpr std::size_t LENGTH_WORD = 2;

// Reads ranges of the old body file through a window, so that bodies lying one after the
// other cost one read per window rather than one per body.
class BodyReader {
  public:
    explicit BodyReader(int fd) : fd_(fd) {}

    // Appends up to `length` bytes from `offset` to `out`; fewer when the file ends
    // earlier. False on a read error.
    bool copy(std::uint64_t offset, std::uint64_t length, std::string& out) {
        while (length > 0) {
            if (offset < windowStart_ || offset >= windowStart_ + window_.size()) {
                // Reading on where the window ended: a whole window. Elsewhere (a list
                // sorted out of filing order): little more than the body itself.
                const bool sequential = offset == windowStart_ + window_.size();
                const std::size_t size = sequential
                                             ? COPY_WINDOW
                                             : static_cast<std::size_t>(std::clamp<std::uint64_t>(
                                                   length, RANDOM_READ, COPY_WINDOW));
                if (!fill(offset, size)) {
                    return false;
                }
                if (window_.empty()) {
                    return true;  // end of file
                }
            }
            const std::size_t at = static_cast<std::size_t>(offset - windowStart_);
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, window_.size() - at));
            out.append(window_, at, n);
            offset += n;
            length -= n;
        }
        return true;
    }

  private:
    bool fill(std::uint64_t offset, std::size_t size) {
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

    int fd_;
    std::string window_;
    std::uint64_t windowStart_ = 0;
};

struct CompactionFiles {
    int oldBody = -1;
    int newBody = -1;
    ~CompactionFiles() {
        if (oldBody >= 0) {
            ::close(oldBody);
        }
        if (newBody >= 0) {
            ::close(newBody);
        }
    }
};

// Steps 1 of the protocol. False on any error; the .new files may then remain and are
// removed by the caller.
bool writeCompactedFiles(const std::string& messageDir, std::uint32_t id, std::string_view index,
                         const std::set<int>& deleteMark, int& kept) {
    CompactionFiles files;
    files.oldBody = ::open(bodyFilePath(messageDir, id).c_str(), O_RDONLY | O_CLOEXEC);
    if (files.oldBody < 0 && errno != ENOENT) {
        return false;
    }
    const std::string newBodyPath = store::pendingBodyPath(messageDir, id);
    files.newBody = createAsideFile(newBodyPath, 0644);
    if (files.newBody < 0) {
        return false;
    }
    BodyReader reader(files.oldBody);
    std::string bodyOut;
    std::string indexOut;
    std::uint64_t newLength = 0;
    std::size_t pos = 0;
    int number = 0;
    kept = 0;
    while (pos < index.size()) {
        if (index.size() - pos < LENGTH_WORD) {
            return false;
        }
        const std::uint16_t length = store::get16(index, pos);
        if (length > MAX_INDEX_RECORD || index.size() - pos - LENGTH_WORD < length) {
            return false;
        }
        std::string record(index.substr(pos + LENGTH_WORD, length));
        pos += LENGTH_WORD + length;
        ++number;
        if (deleteMark.count(number) != 0) {
            continue;
        }
        const std::size_t before = bodyOut.size();
        if (!reader.copy(store::number32At(record, RECORD_BODY_OFFSET),
                         store::number32At(record, RECORD_BODY_LENGTH), bodyOut)) {
            return false;
        }
        // A body the old file did not fully hold keeps the bytes that were there.
        const std::uint64_t copied = bodyOut.size() - before;
        if (record.size() >= INDEX_HEADER_SIZE) {
            store::put32(record, RECORD_BODY_OFFSET, static_cast<std::uint32_t>(newLength));
            store::put32(record, RECORD_BODY_LENGTH, static_cast<std::uint32_t>(copied));
        }
        newLength += copied;
        indexOut.push_back(static_cast<char>(length & 0xFF));
        indexOut.push_back(static_cast<char>(length >> 8));
        indexOut += record;
        ++kept;
        if (bodyOut.size() >= COPY_WINDOW) {
            if (!writeAll(files.newBody, bodyOut)) {
                return false;
            }
            bodyOut.clear();
        }
    }
    if (!writeAll(files.newBody, bodyOut) || ::fsync(files.newBody) != 0) {
        return false;
    }
    const int closed = ::close(files.newBody);
    files.newBody = -1;
    if (closed != 0) {
        return false;
    }
    // Written under its final .new name only once complete (see recoverBoardFiles).
    const std::string pendingIndex = store::pendingIndexPath(messageDir, id);
    const std::string partial = pendingIndex + ".part";
    const int fd = createAsideFile(partial, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = writeAll(fd, indexOut) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(partial.c_str(), pendingIndex.c_str()) != 0) {
        store::removeFile(partial);
        return false;
    }
    return true;
}

// Steps 2 and 3, or the removal of both files when no record was kept. Readers open the
// pair only while the store lock is not held, so none sees it half replaced.
bool replaceBoardFiles(const std::string& messageDir, std::uint32_t id, bool anyKept) {
    const std::string indexPath = indexFilePath(messageDir, id);
    const std::string bodyPath = bodyFilePath(messageDir, id);
    const store::StoreLock lock(messageDir, store::StoreLock::Mode::Exclusive);
    if (!anyKept) {
        store::removePendingFiles(messageDir, id);
        // The index first: a body file without an index is an empty board.
        if (!store::removeFile(indexPath) || !store::removeFile(bodyPath)) {
            return false;
        }
        store::syncDirectoryOf(indexPath);
        return true;
    }
    if (!store::renameDurably(store::pendingBodyPath(messageDir, id), bodyPath)) {
        store::removePendingFiles(messageDir, id);
        return false;
    }
    if (!store::renameDurably(store::pendingIndexPath(messageDir, id), indexPath)) {
        // Committed: the next use of the board in this process completes the rename.
        store::noteUnfinishedCompaction(messageDir, id);
        return false;
    }
    return true;
}

}  // namespace

CompactionResult compactCurrentBoard(Ui& ui, MessageList& list, Board& board) {
    if (!list.loaded) {
        return CompactionResult::NoFiles;
    }
    const std::set<int> deleteMark = list.deleteMark;
    const std::string messageDir = list.messageDir;
    const std::uint32_t id = list.boardId;
    // An index that loaded only in part cannot be compacted without losing its unread
    // rest, whose bodies would no longer be where it points.
    const bool damaged = !list.unreadTail.empty() || list.writeBackBlocked;
    const bool released = releaseMessageList(list);
    board.countsStale = true;
    if (damaged || !released) {
        ui.messageBox(COMPACTION_ERROR, "Meldung", Icon::None);
        return CompactionResult::Failed;
    }

    store::boardFilesReplaced();
    store::recoverBoardFiles(messageDir, id);
    const std::string indexPath = indexFilePath(messageDir, id);
    const std::string bodyPath = bodyFilePath(messageDir, id);
    std::string index;
    const store::ReadStatus read = store::readWholeFile(indexPath, index);
    if (read == store::ReadStatus::Missing) {
        const store::StoreLock lock(messageDir, store::StoreLock::Mode::Exclusive);
        store::removeFile(bodyPath);
        return CompactionResult::NoFiles;
    }
    int kept = 0;
    if (read != store::ReadStatus::Ok ||
        !writeCompactedFiles(messageDir, id, index, deleteMark, kept)) {
        store::removePendingFiles(messageDir, id);
        ui.messageBox(COMPACTION_ERROR, "Meldung", Icon::None);
        return CompactionResult::Failed;
    }
    if (!replaceBoardFiles(messageDir, id, kept > 0)) {
        ui.messageBox(COMPACTION_ERROR, "Meldung", Icon::None);
        return CompactionResult::Failed;
    }
    return CompactionResult::Compacted;
}

}  // namespace lv
