// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the store tests: index entries from record bytes.

#include <cstdint>
#include <string>

namespace lv::test {

// The 16-bit little-endian length word followed by the record.
inline std::string indexEntry(const std::string& record) {
    std::string out;
    out.push_back(static_cast<char>(record.size() & 0xFF));
    out.push_back(static_cast<char>((record.size() >> 8) & 0xFF));
    return out + record;
}

}  // namespace lv::test

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "store/messages.h"

namespace lv::test {

inline IndexRecord messageRecord(const std::string& messageId, PackedTimestamp arrival = 0,
                                 MessageFlags flags = 0) {
    IndexRecord r;
    r.recipients = {"/TEST"};
    r.sender = "absender@box.de";
    r.messageId = messageId;
    r.subject = "Betreff " + messageId;
    r.arrival = arrival;
    r.flags = flags;
    return r;
}

// Message id and body of every record of the board as a load gives them; the list must
// load whole and every body must be there.
using Contents = std::vector<std::pair<std::string, std::string>>;
inline Contents boardContents(Ui& ui, const std::string& messageDir, const Board& board) {
    MessageList list;
    EXPECT_EQ(loadMessageList(ui, list, messageDir, board), MessageListLoad::Loaded);
    Contents out;
    for (int n = 1; n <= recordCount(list); ++n) {
        std::string text;
        EXPECT_TRUE(readMessageBody(list, n, text)) << n;
        out.emplace_back(recordField(list, n, SLOT_MESSAGE_ID), text);
    }
    return out;
}

}  // namespace lv::test
