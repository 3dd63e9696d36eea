// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/board_rows.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "view/columns.h"

namespace lv {

namespace {

// The remembered components of the tree view: names with up to ten '/' are provided
// for; deeper components are always shown.
constexpr std::size_t TREE_POSITIONS = 11;

// Name columns, and what a row holds besides the name up to its last count: the new
// mark, "Msgs: " / "Msg: " with four digits, " Neu: " with four or three.
constexpr int LEVEL_NAME_COLUMN = 40;
constexpr int LEVEL_ROW_COUNTS = 22;
constexpr int TREE_NAME_COLUMN = 53;
constexpr int TREE_ROW_COUNTS = 20;

std::string counts(int value, int width) {
    return padLeft(std::to_string(value), width);
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A component ending in '/' is a group, unless it is the '/' alone of a board whose name
// ends where the path does (a name from an older store): that row is the board itself.
bool isGroup(std::string_view component) {
    return component.size() > 1 && component.back() == '/';
}

}  // namespace

bool isSpecialBoard(int index, std::string_view name) {
    return index < FIRST_USER_BOARD || (!name.empty() && name[0] == '>');
}

std::string_view boardComponent(std::string_view name, std::string_view boardPath) {
    if (boardPath.empty() || !startsWith(name, boardPath)) {
        return {};
    }
    std::size_t from = boardPath.size() - 1;  // the last '/' of boardPath
    std::size_t next = name.find('/', from + 1);
    return next == std::string_view::npos ? name.substr(from) : name.substr(from, next - from + 1);
}

PackedTimestamp beforeReference(PackedTimestamp referenceDate) {
    return referenceDate == 0 ? 0 : referenceDate - 1;
}

BoardRows boardLevelRows(const BoardTable& table, std::string_view boardPath,
                         PackedTimestamp referenceDate, int rowChars) {
    const bool top = boardPath == "/";
    const int nameWidth = flexibleColumn(rowChars, LEVEL_ROW_COUNTS, LEVEL_NAME_COLUMN);
    // The newest arrival below each group, gathered in one pass: a board whose name
    // begins with boardPath + group has exactly that group as its component.
    std::unordered_map<std::string_view, PackedTimestamp> groupNewest;
    for (const Board& b : table.boards) {
        std::string_view c = boardComponent(b.name, boardPath);
        if (isGroup(c)) {
            PackedTimestamp& t = groupNewest[c];
            t = std::max(t, b.lastArrival);
        }
    }

    BoardRows out;
    std::string_view last;
    bool any = false;
    for (int i = 0; i <= table.boardLast(); ++i) {
        const Board& b = table.boards[static_cast<std::size_t>(i)];
        std::string_view c;
        if (isSpecialBoard(i, b.name)) {
            c = top ? std::string_view(b.name) : std::string_view();
        } else {
            c = boardComponent(b.name, boardPath);
        }
        if (c.empty() || (any && c == last)) {
            continue;
        }
        last = c;
        any = true;
        const bool group = isGroup(c) && !isSpecialBoard(i, b.name);
        PackedTimestamp newest = group ? groupNewest[c] : b.lastArrival;
        std::string row = newest >= referenceDate || b.newCount > 0 ? "- " : "  ";
        if (group) {
            row += boardNameText(c);
            out.rowBoard.push_back(-1);
            out.rowGroup.emplace_back(c);
        } else {
            row += fitText(boardNameText(c), nameWidth) + "Msgs: " + counts(b.messageCount, 4) +
                   " Neu: " + counts(b.newCount, 4) + " " + boardNameText(b.comment);
            out.rowBoard.push_back(i);
            out.rowGroup.emplace_back();
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

BoardRows boardTreeRows(const BoardTable& table, PackedTimestamp referenceDate, int rowChars) {
    const int nameWidth = flexibleColumn(rowChars, TREE_ROW_COUNTS, TREE_NAME_COLUMN);
    std::array<std::string, TREE_POSITIONS> remembered;
    BoardRows out;
    for (int i = 0; i <= table.boardLast(); ++i) {
        const Board& b = table.boards[static_cast<std::size_t>(i)];
        if (b.name.empty()) {
            continue;
        }
        std::string shown;
        if (isSpecialBoard(i, b.name)) {
            shown = b.name;
        } else {
            std::string_view name = b.name;
            std::size_t pos = 0;
            for (std::size_t k = 0;; ++k) {
                std::size_t slash = name.find('/', pos);
                std::string_view part = name.substr(
                    pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
                if (k < TREE_POSITIONS && part == remembered[k]) {
                    shown.append(part.size() + 1, ' ');
                } else {
                    shown += '-';
                    shown += part;
                    if (k < TREE_POSITIONS) {
                        remembered[k] = part;
                    }
                }
                if (slash == std::string_view::npos) {
                    break;
                }
                pos = slash + 1;
            }
        }
        std::string row = b.lastArrival >= referenceDate ? "* " : "  ";
        row += fitText(boardNameText(shown), nameWidth) + "Msg: " + counts(b.messageCount, 4) +
               " Neu: " + counts(b.newCount, 3);
        out.rows.push_back(std::move(row));
        out.rowBoard.push_back(i);
        out.rowGroup.emplace_back();
    }
    return out;
}

}  // namespace lv
