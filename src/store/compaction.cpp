// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include "platform/ui.h"
#include "store/block_reader.h"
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
constexpr std::size_t LENGTH_WORD = 2;

struct CompactionFiles {
    int oldBody = -1;
    int newBody = -1;
    int newIndex = -1;
    ~CompactionFiles() {
        for (const int fd : {oldBody, newBody, newIndex}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
};

// Writes `bytes` when a block has gathered (or at the end, `all`) and empties it.
bool writeGathered(int fd, std::string& bytes, bool all) {
    if (bytes.size() < store::FILE_BLOCK && !all) {
        return true;
    }
    const bool written = writeAll(fd, bytes);
    bytes.clear();
    return written;
}

// Step 1 of the protocol, streamed: the index is read and both new files are written a
// block at a time, so memory stays at a few blocks whatever the board holds. False on
// any error; the .new files may then remain and are removed by the caller.
bool writeCompactedFiles(const std::string& messageDir, std::uint32_t id, int indexFd,
                         std::uint64_t indexLength, const store::KeepRecord& keep, int& kept,
                         int& removed) {
    CompactionFiles files;
    files.oldBody = ::open(bodyFilePath(messageDir, id).c_str(), O_RDONLY | O_CLOEXEC);
    if (files.oldBody < 0 && errno != ENOENT) {
        return false;
    }
    files.newBody = createAsideFile(store::pendingBodyPath(messageDir, id), 0644);
    // Renamed to its final .new name only once complete (see recoverBoardFiles).
    const std::string pendingIndex = store::pendingIndexPath(messageDir, id);
    const std::string partial = pendingIndex + ".part";
    files.newIndex = createAsideFile(partial, 0644);
    if (files.newBody < 0 || files.newIndex < 0) {
        return false;
    }
    std::string indexBlock;
    std::string bodyBlock;
    store::BlockReader index(indexFd, store::FILE_BLOCK, indexBlock);
    store::BlockReader bodies(files.oldBody, store::FILE_BLOCK, bodyBlock);
    std::string bodyOut;
    std::string indexOut;
    std::string record;
    std::uint64_t newLength = 0;
    std::uint64_t pos = 0;
    int number = 0;
    kept = 0;
    removed = 0;
    while (pos < indexLength) {
        std::string_view bytes;
        if (indexLength - pos < LENGTH_WORD || !index.view(pos, LENGTH_WORD, bytes) ||
            bytes.size() < LENGTH_WORD) {
            return false;
        }
        const std::uint16_t length = store::get16(bytes, 0);
        pos += LENGTH_WORD;
        if (length > MAX_INDEX_RECORD || indexLength - pos < length ||
            !index.view(pos, length, bytes) || bytes.size() < length) {
            return false;
        }
        pos += length;
        if (!keep(++number, bytes)) {
            ++removed;
            continue;
        }
        record.assign(bytes);
        const std::size_t before = bodyOut.size();
        if (!bodies.copy(store::number32At(record, RECORD_BODY_OFFSET),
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
        if (!writeGathered(files.newBody, bodyOut, false) ||
            !writeGathered(files.newIndex, indexOut, false)) {
            return false;
        }
    }
    if (!writeGathered(files.newBody, bodyOut, true) ||
        !writeGathered(files.newIndex, indexOut, true) || ::fsync(files.newBody) != 0 ||
        ::fsync(files.newIndex) != 0) {
        return false;
    }
    const int bodyClosed = ::close(files.newBody);
    const int indexClosed = ::close(files.newIndex);
    files.newBody = -1;
    files.newIndex = -1;
    if (bodyClosed != 0 || indexClosed != 0 ||
        ::rename(partial.c_str(), pendingIndex.c_str()) != 0) {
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

namespace store {

CompactionResult compactBoardFiles(Ui& ui, const std::string& messageDir, Board& board,
                                   const KeepRecord& keep, int& removed) {
    const std::uint32_t id = board.boardId;
    removed = 0;
    board.countsStale = true;
    boardFilesReplaced();
    recoverBoardFiles(messageDir, id);
    const std::string indexPath = indexFilePath(messageDir, id);
    const OpenFile index(::open(indexPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (index.fd() < 0 && errno == ENOENT) {
        const StoreLock lock(messageDir, StoreLock::Mode::Exclusive);
        removeFile(bodyFilePath(messageDir, id));
        return CompactionResult::NoFiles;
    }
    struct stat st {};
    int kept = 0;
    if (index.fd() < 0 || ::fstat(index.fd(), &st) != 0 ||
        !writeCompactedFiles(messageDir, id, index.fd(), static_cast<std::uint64_t>(st.st_size),
                             keep, kept, removed)) {
        removePendingFiles(messageDir, id);
        ui.messageBox(COMPACTION_ERROR, "Meldung", Icon::None);
        return CompactionResult::Failed;
    }
    if (!replaceBoardFiles(messageDir, id, kept > 0)) {
        ui.messageBox(COMPACTION_ERROR, "Meldung", Icon::None);
        return CompactionResult::Failed;
    }
    return CompactionResult::Compacted;
}

}  // namespace store

CompactionResult compactCurrentBoard(Ui& ui, MessageList& list, Board& board) {
    if (!list.loaded) {
        return CompactionResult::NoFiles;
    }
    const std::set<int> deleteMark = list.deleteMark;
    const std::string messageDir = list.messageDir;
    // An index that loaded only in part cannot be compacted without losing its unread
    // rest, whose bodies would no longer be where it points.
    const bool damaged = !list.unreadTail.empty() || list.writeBackBlocked;
    const bool released = releaseMessageList(list);
    board.countsStale = true;
    if (damaged || !released) {
        ui.messageBox(COMPACTION_ERROR, "Meldung", Icon::None);
        return CompactionResult::Failed;
    }
    int removed = 0;
    return store::compactBoardFiles(
        ui, messageDir, board,
        [&deleteMark](int number, std::string_view) { return deleteMark.count(number) == 0; },
        removed);
}

}  // namespace lv
