// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A record's identity across reloads of its board's list: what stays the same when a
// compaction moves the bodies or reading changes the flags. Commands that hold a record
// over a reload (the shown message, the deletions of a reading walk) find it again by it.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/messages.h"

namespace lv {

// The bytes of record n with its body offset and flag word zeroed; "" when n is outside
// 1 .. count.
std::string recordIdentity(const MessageList& list, int n);

// Whether record n has that identity (never for "").
bool recordHasIdentity(const MessageList& list, int n, std::string_view identity);

// The first record with that identity; 0 when none has it.
int findRecord(const MessageList& list, std::string_view identity);

// The records of several identities, each record taken once, so that copies of one
// message marked twice stay two records; identities no record has are left out.
std::set<int> findRecords(const MessageList& list, const std::vector<std::string>& identities);

}  // namespace lv
