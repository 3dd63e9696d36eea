// SPDX-License-Identifier: GPL-3.0-or-later
// Checking a store without changing it: what `lorivane-cli check` reports.

#include <dirent.h>

#include <set>
#include <string_view>

#include "store/index_walk.h"
#include "store/messages.h"
#include "store/store_files.h"

namespace lv {

namespace {

using Kind = StoreInconsistency::Kind;

// Takes names such as "12.inx.x": digits up to the first dot, then .dat. or .inx. with its closing
// dot, so a plain "12.dat" does not match. Use id only when the result is true, since a rejected
// name may leave part of a number in it.
bool isPendingSuffix(std::string_view name, std::uint32_t& id) {
    const auto dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    const std::string_view suffix = name.substr(dot);
    if (!suffix.starts_with(".dat.") && !suffix.starts_with(".inx.")) {
        return false;
    }
    id = 0;
    for (const char c : name.substr(0, dot)) {
        if (c < '0' || c > '9') {
            return false;
        }
        id = id * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return true;
}

// Leftovers of an interruption: the filing note and the files of a compaction.
void checkLeftovers(const std::string& messageDir, std::vector<StoreInconsistency>& found) {
    DIR* dir = ::opendir(messageDir.c_str());
    if (dir == nullptr) {
        return;
    }
    // A set, so that a pending index and a pending body of the same board give one finding, and
    // the findings come out in id order whatever order readdir returns.
    std::set<std::uint32_t> compacting;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        std::uint32_t id = 0;
        if (name == store::FILING_NOTE_FILE) {
            found.push_back({Kind::InterruptedFiling});
        } else if (isPendingSuffix(name, id)) {
            compacting.insert(id);
        }
    }
    ::closedir(dir);
    for (const std::uint32_t id : compacting) {
        found.push_back({Kind::InterruptedCompaction, id});
    }
}

void checkIds(const BoardTable& table, std::vector<StoreInconsistency>& found) {
    std::set<std::uint32_t> seen;
    for (int i = 0; i <= table.boardLast(); ++i) {
        const std::uint32_t id = table.boards[static_cast<std::size_t>(i)].boardId;
        // A repeat is reported at its later position and skips the range test, which the first
        // board with that id already went through. With nextBoardId 5 and ids 3, 3, 5, position 1
        // is a duplicate and position 2 was not handed out.
        if (!seen.insert(id).second) {
            found.push_back({Kind::DuplicateId, id, i});
        } else if (id >= table.nextBoardId || id >= MAX_BOARD_ID) {
            found.push_back({Kind::IdNotHandedOut, id, i});
        }
    }
}

// The board's index against its body file: every entry whole, every body inside the file.
void checkBoard(const std::string& messageDir, const BoardTable& table, int board,
                std::vector<StoreInconsistency>& found) {
    const std::uint32_t id = table.boards[static_cast<std::size_t>(board)].boardId;
    std::string index;
    if (store::readWholeFile(indexFilePath(messageDir, id), index) != store::ReadStatus::Ok) {
        return;  // no index: a board without messages
    }
    const std::int64_t bodySize = store::fileSize(bodyFilePath(messageDir, id));
    // A body file whose size cannot be read counts as empty, so the first decodable entry whose
    // body ends past 0 is reported.
    const auto bodyEnd = static_cast<std::uint64_t>(bodySize < 0 ? 0 : bodySize);
    int record = 0;
    bool bodyReported = false;
    std::size_t stop = 0;
    const MessageListLoad walk =
        store::walkIndexEntries(index, stop, [&](std::size_t offset, std::uint32_t length) {
            ++record;
            const std::string_view bytes = std::string_view(index).substr(offset, length);
            IndexRecord decoded;
            // Added in 64 bits: offset 4294967290 plus length 10 gives 4294967300, where 32 bits
            // would wrap to 4 and seem to lie inside the file.
            const std::uint64_t end = std::uint64_t{store::number32At(bytes, RECORD_BODY_OFFSET)} +
                                      store::number32At(bytes, RECORD_BODY_LENGTH);
            if (!decodeIndexRecord(bytes, decoded)) {
                found.push_back({Kind::DamagedIndex, id, board, record});
            } else if (end > bodyEnd && !bodyReported) {
                // One line per board: after a cut-off body file every later entry lacks too.
                found.push_back({Kind::BodyMissing, id, board, record});
                bodyReported = true;
            }
        });
    // The callback has counted the entries handed to it, so the damage is put at the one after
    // them: after 7 entries, at record 8.
    if (walk != MessageListLoad::Loaded) {
        found.push_back({Kind::DamagedIndex, id, board, record + 1});
    }
}

}  // namespace

std::vector<StoreInconsistency> checkStore(const std::string& messageDir, const BoardTable& table) {
    std::vector<StoreInconsistency> found;
    // Held until the function returns, so that a writer, which needs the lock exclusive, cannot
    // rename or truncate files between the steps below.
    const store::StoreLock lock(messageDir, store::StoreLock::Mode::Shared);
    checkLeftovers(messageDir, found);
    checkIds(table, found);
    for (const std::uint32_t id : unnamedBoardFiles(messageDir, table)) {
        found.push_back({Kind::UnnamedFiles, id});
    }
    for (int b = 0; b <= table.boardLast(); ++b) {
        checkBoard(messageDir, table, b, found);
    }
    return found;
}

}  // namespace lv
