/*
 * Turns a typed board or number into a value: a word is first read as an index, and when it is no
 * number or lies out of range it is looked up among the board names.
 */
#include "cli/board_lookup.h"

#include <charconv>

#include "platform/encoding.h"

namespace lv {

bool parseCliNumber(std::string_view text, int& value) {
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so 12x reads as 12 and only the
    // end check refuses it.
    return error == std::errc() && end == text.data() + text.size();
}

int findCliBoard(std::FILE* err, const BoardTable& boards, std::string_view board) {
    int index = -1;
    // With boardLast() at 12 the word 99 goes on to the name search, while 5 gives index 5 even if
    // another board is named 5.
    if (parseCliNumber(board, index) && index >= 0 && index <= boards.boardLast())
        return index;
    const std::string oem = utf8ToOem(board);
    for (int i = 0; i <= boards.boardLast(); ++i) {
        const std::string& name = boards.boards[static_cast<std::size_t>(i)].name;
        if (name == board || name == oem)
            return i;
    }
    std::fprintf(err, "lorivane-cli: Brett %.*s nicht gefunden\n", static_cast<int>(board.size()),
                 board.data());
    return -1;
}

}  // namespace lv
