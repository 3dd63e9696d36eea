// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order of a threaded message list: every record once, replies below the message
// they refer to, indented by their depth.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lv {

struct MessageList;

struct ThreadRow {
    int record = 0;          // 1-based record number
    std::uint8_t depth = 0;  // reply depth, a byte as the list keeps it (wraps after 255)
};

// Threads records 1..n given their message ids and references (index n - 1). A record
// is placed, in list order, at the top level or below the first placed record whose id
// equals its reference (exact bytes) when that record's replies are gathered before the
// top-level scan reaches it. Linear in time and memory (flat arrays, each text hashed
// once); the result equals the recursive placement that scans the whole list for the
// replies of every placed record.
std::vector<ThreadRow> threadMessages(std::span<const std::string_view> messageIds,
                                      std::span<const std::string_view> references);

// The threaded order of a loaded list, from the hashes its loader kept per record.
std::vector<ThreadRow> threadMessageList(const MessageList& list);

}  // namespace lv
