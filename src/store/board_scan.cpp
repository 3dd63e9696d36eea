// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/board_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "store/block_reader.h"
#include "store/index_walk.h"
#include "store/record_bytes.h"
#include "store/store_files.h"

namespace lv {

namespace {

// Both files of the board as they are at one moment, and the index length then.
struct BoardFiles {
    // Stays null when the board has no index file; with indexLength at 0 the walk then ends at
    // once as Loaded.
    std::unique_ptr<store::OpenFile> index;
    std::unique_ptr<store::OpenFile> body;
    std::uint64_t indexLength = 0;
};

// False when the index could not be opened for another reason than its absence.
bool openBoardFiles(const std::string& messageDir, std::uint32_t boardId, BoardFiles& files) {
    store::finishCompaction(messageDir, boardId);
    // The lock ends with this function, but the open descriptors go on referring to the same two
    // files, so the walk itself runs without it.
    const store::StoreLock lock(messageDir, store::StoreLock::Mode::Shared);
    const int index = store::openCurrentIndex(messageDir, boardId);
    if (index < 0) {
        return errno == ENOENT;
    }
    files.index = std::make_unique<store::OpenFile>(index);
    struct stat st {};
    if (::fstat(index, &st) != 0) {
        return false;
    }
    // Fixes the end of the walk, so entries appended later are left out.
    files.indexLength = static_cast<std::uint64_t>(st.st_size);
    // A body file that cannot be opened does not fail the call, since a walk over the index alone
    // has no use for it.
    files.body = std::make_unique<store::OpenFile>(
        ::open(bodyFilePath(messageDir, boardId).c_str(), O_RDONLY | O_CLOEXEC));
    return true;
}

// The walk of walkIndexEntries over a file read block by block.
MessageListLoad walkIndexFile(const BoardFiles& files, std::string& block,
                              const IndexVisit& visit) {
    store::BlockReader reader(files.index ? files.index->fd() : -1, store::FILE_BLOCK, block);
    std::uint64_t pos = 0;
    int number = 0;
    while (pos < files.indexLength) {
        std::string_view word;
        if (!reader.view(pos, store::INDEX_LENGTH_WORD, word) ||
            word.size() < store::INDEX_LENGTH_WORD ||
            files.indexLength - pos < store::INDEX_LENGTH_WORD) {
            return MessageListLoad::ReadError;
        }
        // The length is copied out here because the next view() may replace the bytes `word`
        // points to.
        const std::uint16_t length = store::get16(word, 0);
        if (length > MAX_INDEX_RECORD) {
            return MessageListLoad::RecordTooLong;
        }
        pos += store::INDEX_LENGTH_WORD;
        std::string_view record;
        // The first test keeps the record within the length noted at opening: with 30 bytes left,
        // an entry claiming 40 ends the walk as a ReadError and is never visited in part. `pos`
        // never passes indexLength, so the subtraction cannot wrap.
        if (files.indexLength - pos < length || !reader.view(pos, length, record) ||
            record.size() < length) {
            return MessageListLoad::ReadError;
        }
        pos += length;
        // Numbers start at 1. A visitor that stops the walk still gets Loaded, as if the end had
        // been reached.
        if (!visit(++number, record)) {
            break;
        }
    }
    return MessageListLoad::Loaded;
}

}  // namespace

MessageFlags recordFlagsOf(std::string_view record) {
    return store::number16At(record, RECORD_FLAGS);
}

// The record views point into indexBlock_, so `visit` must not start another walk on the same
// scanner, which would overwrite the block in use.
MessageListLoad BoardScanner::index(const std::string& messageDir, std::uint32_t boardId,
                                    const IndexVisit& visit) {
    BoardFiles files;
    if (!openBoardFiles(messageDir, boardId, files)) {
        return MessageListLoad::ReadError;
    }
    return walkIndexFile(files, indexBlock_, visit);
}

MessageListLoad BoardScanner::bodies(const std::string& messageDir, std::uint32_t boardId,
                                     const IndexVisit& want, const BodyVisit& visit) {
    BoardFiles files;
    if (!openBoardFiles(messageDir, boardId, files)) {
        return MessageListLoad::ReadError;
    }
    // Bodies get a window of their own, so reading one leaves the record view intact for `visit`.
    store::BlockReader bodies(files.body ? files.body->fd() : -1, store::FILE_BLOCK, bodyBlock_);
    bool bodyError = false;
    const MessageListLoad result =
        walkIndexFile(files, indexBlock_, [&](int number, std::string_view record) {
            if (!want(number, record)) {
                // Goes on to the next entry; false would end the whole walk.
                return true;
            }
            std::string_view body;
            if (!bodies.view(store::number32At(record, RECORD_BODY_OFFSET),
                             store::number32At(record, RECORD_BODY_LENGTH), body)) {
                // Stopping the walk from inside makes walkIndexFile return Loaded, so this flag
                // carries the failure out to the final return. A body cut short by the end of the
                // file is no failure and is visited with the bytes there are.
                bodyError = true;
                return false;
            }
            return visit(number, record, body);
        });
    return bodyError ? MessageListLoad::ReadError : result;
}

}  // namespace lv
