// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/board_lookup.h"

#include <charconv>
#include <string>

#include "cli/cli_voice.h"
#include "platform/encoding.h"

namespace lv {

// Turns the words typed for a number or a board into values the store can use. The lookup tries
// the strict number parse first, so a board named "12" is found by name only while no board has
// the id 12.
bool parseCliNumber(std::string_view text, int& value) {
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use: "12x" gives 12 without an error, and
    // the end test refuses it.
    return error == std::errc() && end == text.data() + text.size();
}

int findCliBoard(std::FILE* err, const BoardTable& boards, std::string_view board) {
    int id = -1;
    if (parseCliNumber(board, id) && id >= 0) {
        if (const std::optional<int> index = boardIndexById(boards, static_cast<std::uint32_t>(id)))
            return *index;
    }
    const std::string oem = utf8ToOem(board);
    for (int i = 0; i <= boards.boardLast(); ++i) {
        const std::string& name = boards.boards[static_cast<std::size_t>(i)].name;
        if (name == board || name == oem)
            return i;
    }
    cliComplain(err, "Brett " + std::string(board) + " nicht gefunden", CLI_USAGE);
    return -1;
}

}  // namespace lv
