// SPDX-License-Identifier: GPL-3.0-or-later
// The MessageList: the index file of the current board in memory.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/ui.h"
#include "store/crunch.h"
#include "store/index_walk.h"
#include "store/messages.h"
#include "store/record_bytes.h"
#include "store/store_files.h"

namespace lv {

namespace {

// Holds a board's index file in memory, serves its records by number and writes changed flags
// back. Loading releases the previous list, takes the index bytes and an open body file under one
// shared lock, and notes where each record lies in those bytes. The field readers go through
// recordBytes with numbers starting at 1, while setRecordFlags patches the bytes in place and
// marks the list dirty. Releasing rebuilds the index file from the noted records and the unread
// tail, then resets the list.
void clearList(MessageList& list) {
    list = MessageList{};
}

}  // namespace

namespace store {

// The index that belongs to the body file: a compaction that committed but was stopped
// before renaming its index left that index as <b>.inx.new (see compaction.cpp). It is
// read from there, so that a reader, which never renames, sees what the lock holder's
// recovery will make of it.
int openCurrentIndex(const std::string& messageDir, std::uint32_t boardId) {
    const int pending =
        ::open(store::pendingIndexPath(messageDir, boardId).c_str(), O_RDONLY | O_CLOEXEC);
    if (pending >= 0) {
        // While the pending body is still there, the new body has not taken its place, so the
        // pending index does not yet match the body file and the old index is used.
        if (!store::fileExists(store::pendingBodyPath(messageDir, boardId))) {
            return pending;
        }
        ::close(pending);
    }
    // When this open fails, loadMessageList tells a missing index from an error by its errno.
    return ::open(indexFilePath(messageDir, boardId).c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace store

MessageListLoad loadMessageList(Ui& ui, MessageList& list, const std::string& messageDir,
                                const Board& board) {
    releaseMessageList(list);
    // Needed although the release normally empties the list: after a failed write the old records
    // would still be there.
    clearList(list);
    list.loaded = true;
    list.boardId = board.boardId;
    list.boardName = board.name;
    list.messageDir = messageDir;

    store::finishCompaction(messageDir, board.boardId);
    store::ReadStatus read = store::ReadStatus::Missing;
    {
        // Both files as they are at one moment: bodies are read later through this
        // descriptor, whatever replaced the files meanwhile.
        const store::StoreLock lock(messageDir, store::StoreLock::Mode::Shared);
        const int index = store::openCurrentIndex(messageDir, board.boardId);
        if (index < 0) {
            read = errno == ENOENT ? store::ReadStatus::Missing : store::ReadStatus::Error;
        } else {
            const store::OpenFile indexFile(index);
            const int body =
                ::open(bodyFilePath(messageDir, board.boardId).c_str(), O_RDONLY | O_CLOEXEC);
            if (body >= 0) {
                // Stays null when the body file cannot be opened; the list still loads, and
                // reading a body then returns false.
                list.bodyFile = std::make_shared<const store::OpenFile>(body);
            }
            read = store::readWholeFd(index, list.bytes);
        }
    }
    // A board without an index is a valid empty list, so no box appears and write-back stays
    // possible.
    if (read == store::ReadStatus::Missing) {
        return MessageListLoad::Loaded;
    }
    // Writing back after a partial read would replace the whole file with only the part that was
    // read.
    list.writeBackBlocked = read != store::ReadStatus::Ok;

    std::size_t end = 0;
    // Only positions are noted; the records stay where they are in list.bytes, length words
    // included.
    MessageListLoad result =
        store::walkIndexEntries(list.bytes, end, [&list](std::size_t offset, std::uint32_t length) {
            list.nodes.push_back({offset, length});
        });
    // A read that broke off exactly between two entries looks complete to the walk, so the error
    // is restored here.
    if (read != store::ReadStatus::Ok && result == MessageListLoad::Loaded) {
        result = MessageListLoad::ReadError;
    }
    // Records of 100 and 200 bytes take 304 bytes with their length words. If the next length word
    // says 20000, the walk stops at 304 and the tail starts with that word.
    if (end < list.bytes.size()) {
        list.unreadTail = list.bytes.substr(end);
    }
    store::reportIndexLoad(ui, result, board.name);
    return result;
}

namespace store {

void reportIndexLoad(Ui& ui, MessageListLoad result, const std::string& boardName) {
    if (result == MessageListLoad::RecordTooLong) {
        ui.messageBox("Fehler in " + boardNameText(boardName), "Meldung", Icon::None);
    } else if (result == MessageListLoad::ReadError) {
        ui.messageBox("Ladefehler", "Meldung", Icon::None);
    }
}

}  // namespace store

bool releaseMessageList(MessageList& list) {
    // A clean list needs no write, and a blocked one must not be written, so both go straight to
    // clearList.
    if (list.loaded && list.messageListDirty && !list.writeBackBlocked) {
        std::string out;
        out.reserve(list.bytes.size() + list.unreadTail.size());
        for (const MessageList::Node& node : list.nodes) {
            // Low byte first, as the walk reads it: a length of 300 is written as 0x2C 0x01. The
            // walk admits nothing above MAX_INDEX_RECORD, so two bytes are enough.
            out.push_back(static_cast<char>(node.length & 0xFF));
            out.push_back(static_cast<char>(node.length >> 8));
            out.append(list.bytes, node.offset, node.length);
        }
        out += list.unreadTail;
        const store::StoreLock lock(list.messageDir, store::StoreLock::Mode::Exclusive);
        if (!store::replaceFileAtomically(indexFilePath(list.messageDir, list.boardId), out)) {
            // Returns before the list is cleared, so its changes survive and the release can be
            // tried again.
            return false;
        }
    }
    clearList(list);
    return true;
}

std::string_view recordBytes(const MessageList& list, int n) {
    if (n < 1 || n > recordCount(list)) {
        return {};
    }
    const MessageList::Node& node = list.nodes[n - 1];
    // The view points into list.bytes and must not be used after the list is released or reloaded.
    return std::string_view(list.bytes).substr(node.offset, node.length);
}

std::string recordField(const MessageList& list, int n, int slot) {
    // For a number out of range recordBytes gives an empty view, which recordSlotText turns into
    // "".
    return std::string(recordSlotText(recordBytes(list, n), slot));
}

std::string extraField(const MessageList& list, int n, int k) {
    return std::string(recordExtraText(recordBytes(list, n), k));
}

std::vector<std::string> recordRecipients(const MessageList& list, int n) {
    std::vector<std::string> out;
    std::string_view text = recordSlotText(recordBytes(list, n), SLOT_RECIPIENTS);
    // Splits as decodeIndexRecord does: A, 0x01, B, 0x01 gives A and B, and a last name without
    // its 0x01 still counts.
    while (!text.empty()) {
        const std::size_t end = text.find('\x01');
        out.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return out;
}

PackedTimestamp recordArrival(const MessageList& list, int n) {
    return store::number32At(recordBytes(list, n), RECORD_ARRIVAL);
}

MessageFlags recordFlags(const MessageList& list, int n) {
    return store::number16At(recordBytes(list, n), RECORD_FLAGS);
}

std::uint32_t recordBodyOffset(const MessageList& list, int n) {
    return store::number32At(recordBytes(list, n), RECORD_BODY_OFFSET);
}

std::uint32_t recordBodyLength(const MessageList& list, int n) {
    return store::number32At(recordBytes(list, n), RECORD_BODY_LENGTH);
}

std::uint32_t recordCommentLength(const MessageList& list, int n) {
    return store::number32At(recordBytes(list, n), RECORD_COMMENT_LENGTH);
}

void setRecordFlags(MessageList& list, int n, MessageFlags flags) {
    // The walk accepts entries shorter than the fixed part. Without the check for 14 bytes, the
    // flag word of such an entry would be written over the bytes behind it.
    if (n < 1 || n > recordCount(list) || list.nodes[n - 1].length < RECORD_FLAGS + 2) {
        return;
    }
    store::put16(list.bytes, list.nodes[n - 1].offset + RECORD_FLAGS, flags);
    list.messageListDirty = true;
}

namespace {

// Up to `length` bytes from `offset` of the open body file; true when all were there.
bool readBody(int fd, std::uint32_t bodyOffset, std::uint32_t bodyLength, std::string& out) {
    out.clear();
    if (fd < 0) {
        return false;
    }
    // A damaged record may claim more than the file holds; only what is there is read.
    struct stat st {};
    // A failed fstat counts as an empty file, so nothing is read.
    const std::uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // The comparison keeps the unsigned subtraction from wrapping when the offset lies beyond the
    // end of the file.
    const std::uint64_t available = size > bodyOffset ? size - bodyOffset : 0;
    // In a file of 1000 bytes, offset 900 and length 500 leave 100 bytes to read; `out` gets those
    // and the result is false.
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bodyLength, available)));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done,
                                  static_cast<off_t>(bodyOffset) + done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended earlier than fstat said; as after an error, what has arrived
        // so far is kept.
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    // Compared with the length asked for, not with the shortened buffer, so a cut-off body is
    // reported.
    return done == bodyLength;
}

}  // namespace

bool readMessageBody(const std::string& messageDir, std::uint32_t boardId, std::uint32_t bodyOffset,
                     std::uint32_t bodyLength, std::string& out) {
    // Opens the file that bears the name now, unlike the list versions, which stay with the
    // descriptor taken at load. A failed open reaches readBody as a negative descriptor and gives
    // false.
    const store::OpenFile body(
        ::open(bodyFilePath(messageDir, boardId).c_str(), O_RDONLY | O_CLOEXEC));
    return readBody(body.fd(), bodyOffset, bodyLength, out);
}

bool readMessageBody(const MessageList& list, int n, std::string& out) {
    return readMessageBodyPart(list, n, recordBodyLength(list, n), out);
}

bool readMessageBodyPart(const MessageList& list, int n, std::uint32_t length, std::string& out) {
    if (n < 1 || n > recordCount(list) || !list.bodyFile) {
        out.clear();
        return false;
    }
    // `length` is not compared with the record's body length. Bodies lie back to back, so a larger
    // value would read on into the next one; callers must stay within recordBodyLength.
    return readBody(list.bodyFile->fd(), recordBodyOffset(list, n), length, out);
}

}  // namespace lv

namespace lv {

int markExpiredMessages(MessageList& list, int holdDays, PackedTimestamp now) {
    int marked = 0;
    for (int n = 1; n <= recordCount(list); ++n) {
        if (crunchRemoves(recordFlags(list, n), recordArrival(list, n), holdDays, now)) {
            // Only notes the number; the record stays in the list, so the numbers of the others do
            // not shift during the loop. One that was marked before is counted again, though the
            // set holds it once.
            list.deleteMark.insert(n);
            ++marked;
        }
    }
    return marked;
}

}  // namespace lv
