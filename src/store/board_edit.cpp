// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/board_edit.h"

#include "platform/encoding.h"

namespace lv {

namespace {

// The first board other than `except` with exactly this name.
std::optional<int> boardNamed(const BoardTable& table, std::string_view name, int except) {
    // boardLast() is the index of the last board, hence the inclusive bound.
    for (int i = 0; i <= table.boardLast(); ++i) {
        if (i != except && table.boards[static_cast<std::size_t>(i)].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

// Upper-casing works on UTF-8, so it comes before the conversion to the DOS code page; control
// bytes are blanked last, in the bytes that get stored.
std::string boardNameFromText(std::string_view text) {
    return blankControlBytes(utf8ToOem(upperCaseUtf8(text)));
}

std::string boardNameRefusal(const BoardTable& table, int index, std::string_view name) {
    if (name.find_first_not_of(' ') == std::string_view::npos) {
        return "Der Brettname darf nicht leer sein";
    }
    if (!namesBoard(name)) {
        return "Der Name " + std::string(name) + " bezeichnet kein Brett";
    }
    // Leaving out `index` lets a board keep its own name.
    if (boardNamed(table, name, index)) {
        return "Ein Brett " + std::string(name) + " gibt es schon";
    }
    return {};
}

// Skips blanks, takes one optional sign and stops at the first character that is no digit: " +14
// Tage" gives 14, and "-" gives 0.
std::optional<int> parseHoldDays(std::string_view text) {
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string_view::npos) {
        return 0;
    }
    bool negative = false;
    if (text[pos] == '-' || text[pos] == '+') {
        negative = text[pos] == '-';
        ++pos;
    }
    long value = 0;
    bool digits = false;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        digits = true;
        value = value * 10 + (text[pos] - '0');
        // Checked after each digit, so `value` never exceeds 327679 and cannot overflow, however
        // long the text is.
        if (value > MAX_HOLD_DAYS) {
            return std::nullopt;
        }
    }
    // "-0" passes as 0, while "-5" is refused.
    if (negative && digits && value != 0) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<PackedTimestamp> parseLastArrival(std::string_view text) {
    if (text.find_first_not_of(' ') == std::string_view::npos) {
        return PackedTimestamp{0};
    }
    const PackedTimestamp t = parseTimestamp(text);
    // 0 is taken as parseTimestamp's sign of failure; the blank field, for which 0 is a valid
    // result, has been dealt with above.
    if (t == 0) {
        return std::nullopt;
    }
    return t;
}

// The closing '/' keeps the prefix from matching half a name: "/A/" takes "/A/B" but not "/AB".
// The value is narrowed to 16 bits, so the caller must pass one that fits, as parseHoldDays
// returns.
int setGroupHoldDays(BoardTable& table, std::string_view groupPath, int holdDays) {
    if (groupPath.size() < 2 || groupPath.back() != '/') {
        return 0;
    }
    int changed = 0;
    for (Board& board : table.boards) {
        if (board.name.starts_with(groupPath)) {
            board.holdDays = static_cast<std::int16_t>(holdDays);
            ++changed;
        }
    }
    return changed;
}

std::optional<int> createBoardIfMissing(BoardTable& table, std::string_view name, int holdDays,
                                        PackedTimestamp today) {
    // No board has index -1, so none is left out of the comparison. A board found this way keeps
    // its own hold time.
    if (const std::optional<int> found = boardNamed(table, name, -1)) {
        return found;
    }
    return createBoard(table, name, holdDays, today);
}

}  // namespace lv
