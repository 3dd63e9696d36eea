// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/boards.h"

#include <algorithm>
#include <cstring>

#include "platform/encoding.h"
#include "store/messages.h"
#include "store/store_files.h"

namespace lv {

// Maintains the in-memory board table: sets up the fixed boards, then orders, creates, deletes and
// finds the others. A board's position in the vector is the index callers hold, and it shifts on
// sorting and deletion, while boardId stays with the board and names its files. Searches by name
// go through a hash map that is filled at the first search. Sorting and deletion drop that map
// because positions move, whereas creation appends and can extend it in place.
std::string boardListPath(const std::string& dataPath, int boxNumber) {
    return dataPath + "lorb" + std::to_string(boxNumber) + ".dat";
}

void makeSpecialBoards(BoardTable& table) {
    table.boards.clear();
    // The order of the pairs makes each special board's index equal its id.
    for (const auto& [name, id] :
         {std::pair{PRIVATE_BOARD_NAME, 0u}, std::pair{ARCHIVE_BOARD_NAME, 1u},
          std::pair{OUTGOING_BOARD_NAME, 2u}}) {
        Board board;
        board.name = std::string(name);
        board.boardId = id;
        table.boards.push_back(std::move(board));
    }
    table.nextBoardId = 3;
    invalidateBoardLookup(table);
}

bool boardSortKeyLess(std::string_view a, std::string_view b) {
    // The key replaces a leading '>' by a blank; the rest compares as unsigned bytes.
    auto firstKeyByte = [](std::string_view s) {
        return s[0] == '>' ? static_cast<unsigned char>(' ') : static_cast<unsigned char>(s[0]);
    };
    // Handled first because the key reads s[0]. An empty name sorts before a non-empty one, and
    // two empty names are equal, as a strict ordering requires.
    if (a.empty() || b.empty()) {
        return a.empty() && !b.empty();
    }
    const unsigned char fa = firstKeyByte(a);
    const unsigned char fb = firstKeyByte(b);
    if (fa != fb) {
        return fa < fb;
    }
    // Neither name is empty here, so the subtraction cannot wrap. For "ab" and "abc" one byte is
    // compared, 'b' with 'b', and the shorter name then sorts first.
    const std::size_t common = std::min(a.size(), b.size()) - 1;
    const int c = std::memcmp(a.data() + 1, b.data() + 1, common);
    if (c != 0) {
        return c < 0;
    }
    return a.size() < b.size();
}

void sortBoards(BoardTable& table) {
    // A last index of 3 means a single user board, so there is nothing to order.
    if (table.boardLast() <= FIRST_USER_BOARD) {
        return;
    }
    // The bubble sort of the file format swaps only on a strict "less", so it is stable;
    // a stable sort gives the same order in O(n log n).
    std::stable_sort(
        table.boards.begin() + FIRST_USER_BOARD, table.boards.end(),
        [](const Board& a, const Board& b) { return boardSortKeyLess(a.name, b.name); });
    invalidateBoardLookup(table);
}

std::string blankControlBytes(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and umlauts
        // would be blanked too.
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    return out;
}

bool namesBoard(std::string_view name) {
    return !name.starts_with('/') ||
           (!name.ends_with('/') && name.find("//") == std::string_view::npos);
}

std::optional<int> createBoard(BoardTable& table, std::string_view name, int holdDays,
                               PackedTimestamp today) {
    // A last index of 13999 means 14000 boards. The highest id given out is 0x7FFFFFFE, which
    // leaves the counter resting at MAX_BOARD_ID.
    if (table.boardLast() >= MAX_BOARDS - 1 || table.nextBoardId >= MAX_BOARD_ID ||
        !namesBoard(name)) {
        return std::nullopt;
    }
    Board board;
    board.name = blankControlBytes(name);
    board.comment = "erstellt am: " + formatDate(today);
    board.holdDays = static_cast<std::int16_t>(holdDays);
    board.lastArrival = 0;
    board.countsStale = true;
    board.boardId = table.nextBoardId++;
    table.boards.push_back(std::move(board));
    const int index = table.boardLast();
    // emplace keeps an existing entry, so with duplicate names the earlier board still wins. An
    // invalid map is left alone, since the next search rebuilds it.
    if (table.nameLookupValid) {
        table.nameLookup.emplace(table.boards[index].name, index);
    }
    return index;
}

bool deleteBoard(BoardTable& table, const std::string& messageDir, int index) {
    if (index < FIRST_USER_BOARD || index > table.boardLast()) {
        return false;
    }
    // Copied before the erase, because the file names depend on it.
    const std::uint32_t id = table.boards[index].boardId;
    store::boardFilesReplaced();
    const store::StoreLock lock(messageDir, store::StoreLock::Mode::Exclusive);
    // Pending compaction files first, so that a recovery can never bring them back.
    store::removeFile(store::pendingIndexPath(messageDir, id));
    // The pending body goes after the pending index: a pending index left alone would count as a
    // committed compaction, and recovery would rename it into place.
    store::removeFile(store::pendingBodyPath(messageDir, id));
    store::removeFile(indexFilePath(messageDir, id) + ".tmp");
    store::removeFile(indexFilePath(messageDir, id));
    store::removeFile(bodyFilePath(messageDir, id));
    table.boards.erase(table.boards.begin() + index);
    invalidateBoardLookup(table);
    return true;
}

namespace {

void buildNameLookup(const BoardTable& table) {
    table.nameLookup.clear();
    table.nameLookup.reserve(table.boards.size());
    // Starting at 3 keeps the special boards from being found by name.
    for (int i = FIRST_USER_BOARD; i <= table.boardLast(); ++i) {
        table.nameLookup.emplace(table.boards[i].name, i);  // keeps the first
    }
    table.nameLookupValid = true;
}

std::optional<int> lookUpName(const BoardTable& table, const std::string& name) {
    const auto found = table.nameLookup.find(name);
    if (found == table.nameLookup.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace

std::optional<int> boardIndexByName(const BoardTable& table, std::string_view name) {
    const std::string key(name);
    if (!table.nameLookupValid) {
        buildNameLookup(table);
    }
    std::optional<int> index = lookUpName(table, key);
    // The range is tested before the entry is read. Only hits are verified, so a board renamed
    // without invalidation would not be found under its new name.
    const bool stale = index && (*index > table.boardLast() || table.boards[*index].name != key);
    if (stale) {
        buildNameLookup(table);
        index = lookUpName(table, key);
    }
    return index;
}

std::optional<int> boardIndexById(const BoardTable& table, std::uint32_t boardId) {
    for (int i = 0; i <= table.boardLast(); ++i) {
        if (table.boards[i].boardId == boardId) {
            return i;
        }
    }
    return std::nullopt;
}

void invalidateBoardLookup(const BoardTable& table) {
    table.nameLookupValid = false;
    table.nameLookup.clear();
}

std::string boardNameText(std::string_view name) {
    return isValidUtf8(name) ? std::string(name) : oemToUtf8(name);
}

void markAllCountsStale(BoardTable& table) {
    for (Board& board : table.boards) {
        board.countsStale = true;
    }
}

}  // namespace lv
