// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/archive.h"

#include <algorithm>

namespace lv {

// Picks out the user boards whose names mark them as archives, and copies single messages from a
// message list to the end of another board. The range check comes first because the index is used
// unchecked on the table.
bool isArchiveBoard(const BoardTable& table, int index) {
    if (index < FIRST_USER_BOARD || index > table.boardLast()) {
        return false;
    }
    const std::string& name = table.boards[static_cast<std::size_t>(index)].name;
    return name.starts_with(">>") && name.find('<') == std::string::npos;
}

std::vector<int> archiveBoards(const BoardTable& table) {
    std::vector<int> boards;
    for (int i = FIRST_USER_BOARD; i <= table.boardLast(); ++i) {
        if (isArchiveBoard(table, i)) {
            boards.push_back(i);
        }
    }
    return boards;
}

// Overwrites the front of the id and keeps its length: 42 on ABCDEF gives 42CDEF, 12345 on ABC
// gives 123, and an empty id stays empty.
std::string renumberedMessageId(std::string_view id, std::uint32_t counter) {
    std::string result(id);
    const std::string digits = std::to_string(counter);
    const std::size_t n = std::min(digits.size(), result.size());
    result.replace(0, n, digits, 0, n);
    return result;
}

bool copyMessageToBoard(const MessageList& list, int n, Board& target, PackedTimestamp now,
                        std::string_view newId) {
    IndexRecord record;
    if (!decodeIndexRecord(recordBytes(list, n), record)) {
        return false;
    }
    std::string body;
    if (record.bodyLength != 0) {
        // What the body file holds of the range; a short or missing file gives less.
        readMessageBody(list, n, body);
    }
    record.arrival = now;
    if (!newId.empty()) {
        record.messageId = std::string(newId);
    }
    // The old body offset and length in the record do no harm: appendMessage overwrites both with
    // the new position and body.size().
    return appendMessage(list.messageDir, target, record, body);
}

}  // namespace lv
