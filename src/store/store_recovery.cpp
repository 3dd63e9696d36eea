// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a box's store in the program that holds the data directory's lock: what an
// interruption left is put right in one pass over the message directory, so that no
// board needs a check of its own at start-up.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>
#include <vector>

#include "store/index_walk.h"
#include "store/messages.h"
#include "store/store_files.h"
#include "system/services.h"

namespace lv {

namespace store {

namespace {

struct NotedBoard {
    std::uint32_t boardId = 0;
    std::uint64_t indexLength = 0;
    std::uint64_t bodyLength = 0;
};

// The lines of the note that parse; a line cut off by a kill belongs to a board that got
// nothing yet. The first line of a board wins (the files before any of its filings).
std::vector<NotedBoard> readNote(std::string_view bytes) {
    std::vector<NotedBoard> boards;
    std::set<std::uint32_t> seen;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            break;
        }
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        NotedBoard b;
        const char* at = line.data();
        const char* last = line.data() + line.size();
        auto number = [&](auto& value) {
            const auto [next, error] = std::from_chars(at, last, value);
            at = next < last ? next + 1 : next;  // past the blank
            return error == std::errc() && (next == last || *next == ' ');
        };
        if (number(b.boardId) && number(b.indexLength) && number(b.bodyLength) && at == last &&
            seen.insert(b.boardId).second) {
            boards.push_back(b);
        }
    }
    return boards;
}

// Cuts one board back: the index after its last whole entry whose body is in the body
// file, the body file after the last body such an entry points at. Entries before the
// filing's start are trusted as they are; an entry the writer could never have made (a
// record too long) is damage, not an interruption, and the board is left alone.
bool cutBack(const std::string& messageDir, const NotedBoard& noted) {
    const std::string indexPath = indexFilePath(messageDir, noted.boardId);
    const std::string bodyPath = bodyFilePath(messageDir, noted.boardId);
    std::string index;
    const ReadStatus read = readWholeFile(indexPath, index);
    if (read != ReadStatus::Ok) {
        return read == ReadStatus::Missing;
    }
    const auto bodySize = static_cast<std::uint64_t>(std::max<std::int64_t>(fileSize(bodyPath), 0));
    // Files shorter than noted were replaced since: then every entry is looked at.
    const bool fromNote = noted.indexLength <= index.size() && noted.bodyLength <= bodySize;
    const std::size_t start = fromNote ? static_cast<std::size_t>(noted.indexLength) : 0;
    std::uint64_t bodyEnd = fromNote ? noted.bodyLength : 0;
    std::size_t keep = start;
    bool bodyMissing = false;
    std::size_t stop = 0;
    const MessageListLoad walk = walkIndexEntries(
        std::string_view(index).substr(start), stop, [&](std::size_t offset, std::uint32_t length) {
            if (bodyMissing) {
                return;
            }
            const std::string_view record = std::string_view(index).substr(start + offset, length);
            const std::uint64_t end = std::uint64_t{number32At(record, RECORD_BODY_OFFSET)} +
                                      number32At(record, RECORD_BODY_LENGTH);
            if (end > bodySize) {
                bodyMissing = true;
                return;
            }
            bodyEnd = std::max(bodyEnd, end);
            keep = start + offset + length;
        });
    if (walk == MessageListLoad::RecordTooLong) {
        return true;
    }
    if (keep < index.size() && ::truncate(indexPath.c_str(), static_cast<off_t>(keep)) != 0) {
        return false;
    }
    if (bodyEnd < bodySize && ::truncate(bodyPath.c_str(), static_cast<off_t>(bodyEnd)) != 0) {
        return false;
    }
    if (keep < index.size() || bodyEnd < bodySize) {
        boardFilesReplaced();
    }
    return true;
}

// The id a board file name carries: "<id>.dat" or "<id>.inx", with or without the
// suffixes of a compaction or a replacement after it.
bool boardIdOfName(std::string_view name, std::uint32_t& id, std::string_view& suffix) {
    const char* end = name.data() + name.size();
    const auto [next, error] = std::from_chars(name.data(), end, id);
    if (error != std::errc() || next == name.data()) {
        return false;
    }
    suffix = std::string_view(next, static_cast<std::size_t>(end - next));
    return suffix.starts_with(".dat") || suffix.starts_with(".inx");
}

}  // namespace

bool noteBoardBeingWritten(int& noteFd, const std::string& messageDir, std::uint32_t boardId,
                           std::uint64_t indexLength, std::uint64_t bodyLength) {
    if (noteFd < 0) {
        noteFd = ::open((messageDir + FILING_NOTE_FILE).c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (noteFd < 0) {
            return false;
        }
    }
    const std::string line = std::to_string(boardId) + ' ' + std::to_string(indexLength) + ' ' +
                             std::to_string(bodyLength) + '\n';
    return writeAll(noteFd, line);
}

bool cutBackNotedBoards(const std::string& messageDir) {
    const std::string notePath = messageDir + FILING_NOTE_FILE;
    std::string note;
    const ReadStatus read = readWholeFile(notePath, note);
    if (read != ReadStatus::Ok) {
        return read == ReadStatus::Missing;
    }
    const StoreLock lock(messageDir, StoreLock::Mode::Exclusive);
    bool ok = true;
    for (const NotedBoard& noted : readNote(note)) {
        ok = cutBack(messageDir, noted) && ok;
    }
    return ok && removeFile(notePath);
}

}  // namespace store

std::string orphanBoardName(std::uint32_t boardId) {
    return std::string(ORPHAN_BOARD_PREFIX) + std::to_string(boardId);
}

std::vector<std::uint32_t> unnamedBoardFiles(const std::string& messageDir,
                                             const BoardTable& table) {
    std::set<std::uint32_t> named;
    for (const Board& b : table.boards) named.insert(b.boardId);
    std::set<std::uint32_t> found;
    DIR* dir = ::opendir(messageDir.c_str());
    if (dir == nullptr) {
        return {};
    }
    while (const dirent* entry = ::readdir(dir)) {
        std::uint32_t id = 0;
        std::string_view suffix;
        if (store::boardIdOfName(entry->d_name, id, suffix) && !named.contains(id)) {
            found.insert(id);
        }
    }
    ::closedir(dir);
    return {found.begin(), found.end()};
}

bool recoverStore(const std::string& messageDir, BoardTable& table,
                  std::vector<std::uint32_t>* attached) {
    const store::StoreLock lock(messageDir, store::StoreLock::Mode::Exclusive);
    DIR* dir = ::opendir(messageDir.c_str());
    if (dir == nullptr) {
        return false;
    }
    std::set<std::uint32_t> compacting;
    bool noted = false;
    bool anyBoardFile = false;
    std::uint32_t highestId = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        std::uint32_t id = 0;
        std::string_view suffix;
        if (name == store::FILING_NOTE_FILE) {
            noted = true;
        } else if (store::boardIdOfName(name, id, suffix)) {
            anyBoardFile = true;
            highestId = std::max(highestId, id);
            if (suffix == ".dat.new" || suffix == ".inx.new") {
                compacting.insert(id);
            }
        }
    }
    ::closedir(dir);
    for (const std::uint32_t id : compacting) {
        store::recoverBoardFiles(messageDir, id);
    }
    if (noted) {
        store::cutBackNotedBoards(messageDir);
    }
    bool changed = false;
    if (anyBoardFile && highestId >= table.nextBoardId && highestId < MAX_BOARD_ID) {
        table.nextBoardId = highestId + 1;
        changed = true;
    }
    // Files no board names (a board list that lost its entries): their names are gone, so
    // they are shown under names of their own rather than staying invisible.
    const PackedTimestamp today = timestampNow();
    for (const std::uint32_t id :
         anyBoardFile ? unnamedBoardFiles(messageDir, table) : std::vector<std::uint32_t>{}) {
        if (table.boardLast() >= MAX_BOARDS - 1 || id >= MAX_BOARD_ID) {
            continue;
        }
        Board board;
        board.name = orphanBoardName(id);
        board.comment = "eingehängt am: " + formatDate(today);
        board.boardId = id;
        table.boards.push_back(std::move(board));
        invalidateBoardLookup(table);
        if (attached != nullptr) {
            attached->push_back(id);
        }
        changed = true;
    }
    return changed;
}

}  // namespace lv
