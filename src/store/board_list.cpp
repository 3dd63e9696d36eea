// SPDX-License-Identifier: GPL-3.0-or-later
// The board list file lorb<n>.dat: nextBoardId, then five lines per board (name,
// comment, holdDays, lastArrival, boardId), CR LF line ends.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"
#include "store/boards.h"
#include "store/store_files.h"
#include "system/frame.h"

namespace lv {

namespace {

constexpr std::string_view OLD_ARCHIVE_NAME = ">> archvierte Nachrichten";
constexpr std::string_view OLD_MAILING_LIST_NAME = ">> Lorivane Mailingliste";
constexpr std::string_view STALE_COMMENT_PREFIX = "Msgs:";
constexpr std::string_view BOARD_LIST_ERROR = "Fehler in der Brettdatei";
constexpr int LINES_PER_BOARD = 5;

// Cuts the file into lines of any length. A line ends with LF (a CR before it is
// dropped); text after the last LF is one more line.
std::vector<std::string_view> splitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = next;
    }
    return lines;
}

// A decimal number with an optional '-', blanks around it allowed, within [lo, hi].
bool parseNumber(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value < lo ||
        value > hi) {
        return false;
    }
    out = value;
    return true;
}

// 32-bit values are written as signed numbers (a lastArrival from 2012 on is negative);
// either reading gives back the same 32 bits.
bool parse32(std::string_view text, std::uint32_t& out) {
    std::int64_t value = 0;
    if (!parseNumber(text, INT32_MIN, UINT32_MAX, value)) {
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

// Reads the boards of the file; false at the first fault, with the complete entries read
// before it in `boards`.
bool readBoardList(std::string_view bytes, std::uint32_t& nextBoardId, std::vector<Board>& boards) {
    const std::vector<std::string_view> lines = splitLines(bytes);
    if (lines.empty() || !parse32(lines[0], nextBoardId)) {
        return false;
    }
    std::size_t at = 1;
    while (at < lines.size()) {
        if (lines.size() - at < LINES_PER_BOARD || static_cast<int>(boards.size()) >= MAX_BOARDS) {
            return false;
        }
        Board board;
        board.name = std::string(lines[at]);
        board.comment = std::string(lines[at + 1]);
        std::int64_t hold = 0;
        if (!parseNumber(lines[at + 2], INT16_MIN, INT16_MAX, hold) ||
            !parse32(lines[at + 3], board.lastArrival) || !parse32(lines[at + 4], board.boardId)) {
            return false;
        }
        board.holdDays = static_cast<std::int16_t>(hold);
        boards.push_back(std::move(board));
        at += LINES_PER_BOARD;
    }
    return true;
}

Board freshBoard(std::string_view name, BoardTable& table) {
    Board board;
    board.name = std::string(name);
    board.boardId = table.nextBoardId;
    if (table.nextBoardId < MAX_BOARD_ID) {
        ++table.nextBoardId;
    }
    return board;
}

// Steps 3-5 of a load: the special boards exist and nextBoardId is usable. True when
// the outgoing board had to be inserted.
bool ensureSpecialBoards(BoardTable& table) {
    if (table.boards.size() <= 1) {
        // Ids the file had handed out stay used: their files may still exist.
        const std::uint32_t next = table.nextBoardId;
        makeSpecialBoards(table);
        table.nextBoardId = std::max(next, table.nextBoardId);
    }
    if (table.nextBoardId == 0) {
        table.nextBoardId = 3;
    }
    // An id handed out again would make two boards share their files.
    for (const Board& board : table.boards) {
        if (board.boardId >= table.nextBoardId && board.boardId < MAX_BOARD_ID) {
            table.nextBoardId = board.boardId + 1;
        }
    }
    if (table.boardLast() >= BOARD_OUTGOING &&
        table.boards[BOARD_OUTGOING].name == OUTGOING_BOARD_NAME) {
        return false;
    }
    table.boards.insert(table.boards.begin() + BOARD_OUTGOING,
                        freshBoard(OUTGOING_BOARD_NAME, table));
    if (static_cast<int>(table.boards.size()) > MAX_BOARDS) {
        // A full table has no room for the outgoing board: the last board gives way, and
        // the file is kept as .bak at the next save.
        table.boards.pop_back();
        table.backupBeforeSave = true;
    }
    return true;
}

// A negative hold time (a damaged or hand-edited file) would make a crunch delete every
// message of the board: it loads as 0, keep for ever, and the protocol says so.
void keepNegativeHoldTimesForEver(BoardTable& table, const std::string& path) {
    const std::string dataPath = path.substr(0, path.rfind('/') + 1);
    for (Board& board : table.boards) {
        if (board.holdDays < 0) {
            logProtocol(dataPath, "Negative Haltezeit " + std::to_string(board.holdDays) +
                                      " von Brett " + blankControlBytes(board.name) +
                                      " als 0 (unbegrenzt) geladen");
            board.holdDays = 0;
        }
    }
}

void appendLine(std::string& out, std::string_view text) {
    out += blankControlBytes(text);
    out += "\r\n";
}

}  // namespace

BoardListLoadResult loadBoardList(Ui& ui, const std::string& path, BoardTable& table) {
    BoardListLoadResult result;
    table.boards.clear();
    table.nextBoardId = 0;
    table.backupBeforeSave = false;
    invalidateBoardLookup(table);

    std::string bytes;
    const store::ReadStatus read = store::readWholeFile(path, bytes);
    if (read == store::ReadStatus::Missing) {
        makeSpecialBoards(table);
        result.status = BoardListLoad::Missing;
        return result;
    }
    const bool complete =
        read == store::ReadStatus::Ok && readBoardList(bytes, table.nextBoardId, table.boards);
    keepNegativeHoldTimesForEver(table, path);
    if (!complete) {
        ui.messageBox(BOARD_LIST_ERROR, "Meldung", Icon::None);
        // The rest of the file is kept in "<name>.bak" at the first save; the special
        // boards are needed by everything else, so they are made to exist in memory.
        table.backupBeforeSave = read == store::ReadStatus::Ok;
        ensureSpecialBoards(table);
        markAllCountsStale(table);
        invalidateBoardLookup(table);
        result.status = BoardListLoad::Damaged;
        return result;
    }

    result.status = BoardListLoad::Loaded;
    if (table.boardLast() >= BOARD_ARCHIVE &&
        table.boards[BOARD_ARCHIVE].name == OLD_ARCHIVE_NAME) {
        table.boards[BOARD_ARCHIVE].name = std::string(ARCHIVE_BOARD_NAME);
    }
    bool save = ensureSpecialBoards(table);
    if (table.boardLast() >= FIRST_USER_BOARD &&
        table.boards[FIRST_USER_BOARD].name == OLD_MAILING_LIST_NAME) {
        table.boards.erase(table.boards.begin() + FIRST_USER_BOARD);
        save = true;
    }
    for (int i = 0; i < FIRST_USER_BOARD; ++i) {
        if (table.boards[i].comment.starts_with(STALE_COMMENT_PREFIX)) {
            table.boards[i].comment.clear();
        }
    }
    markAllCountsStale(table);
    invalidateBoardLookup(table);
    if (save) {
        saveBoardList(path, table);
        result.saveMainSettings = true;
    }
    return result;
}

bool saveBoardList(const std::string& path, BoardTable& table) {
    sortBoards(table);
    std::string out;
    out.reserve(64 + table.boards.size() * 64);
    appendLine(out, std::to_string(table.nextBoardId));
    for (const Board& board : table.boards) {
        appendLine(out, board.name);
        appendLine(out, board.comment);
        appendLine(out, std::to_string(board.holdDays));
        appendLine(out, std::to_string(static_cast<std::int32_t>(board.lastArrival)));
        appendLine(out, std::to_string(board.boardId));
    }
    if (table.backupBeforeSave && store::fileExists(path)) {
        if (!store::copyToBackup(path)) {
            return false;  // never overwrite the only copy of an unread rest
        }
    }
    table.backupBeforeSave = false;
    return store::replaceFileAtomically(path, out);
}

bool saveBoardListKeeping(const std::string& path, BoardTable& table, int& index) {
    if (index < 0 || index > table.boardLast()) {
        return saveBoardList(path, table);
    }
    const std::uint32_t id = table.boards[static_cast<std::size_t>(index)].boardId;
    const bool saved = saveBoardList(path, table);
    index = boardIndexById(table, id).value_or(index);
    return saved;
}

}  // namespace lv
