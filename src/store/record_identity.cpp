// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/record_identity.h"

#include <map>

namespace lv {

namespace {

// The parts of a record a compaction or a flag change rewrites.
constexpr std::size_t OFFSET_FIELD_SIZE = 4;
constexpr std::size_t FLAGS_FIELD_SIZE = 2;

// Overwrites in place, so the length stays the same. A record too short to hold the whole field is
// left untouched, which also lets the empty bytes of an out-of-range record pass through as "".
void blank(std::string& bytes, std::size_t at, std::size_t size) {
    if (bytes.size() >= at + size) {
        bytes.replace(at, size, size, '\0');
    }
}

}  // namespace

std::string recordIdentity(const MessageList& list, int n) {
    std::string bytes(recordBytes(list, n));
    blank(bytes, RECORD_BODY_OFFSET, OFFSET_FIELD_SIZE);
    blank(bytes, RECORD_FLAGS, FLAGS_FIELD_SIZE);
    return bytes;
}

bool recordHasIdentity(const MessageList& list, int n, std::string_view identity) {
    // The size test comes before the copy: blanking never changes a length, so a record of another
    // size is ruled out cheaply.
    return !identity.empty() && recordBytes(list, n).size() == identity.size() &&
           recordIdentity(list, n) == identity;
}

int findRecord(const MessageList& list, std::string_view identity) {
    for (int r = 1; r <= recordCount(list); ++r) {
        if (recordHasIdentity(list, r, identity)) {
            return r;
        }
    }
    return 0;
}

std::set<int> findRecords(const MessageList& list, const std::vector<std::string>& identities) {
    std::map<std::string, int, std::less<>> wanted;
    for (const std::string& identity : identities) {
        if (!identity.empty()) {
            // Counts the copies wanted: with one identity given twice and held by records 4, 9 and
            // 12, the count goes 2, 1, 0 and the result is 4 and 9.
            ++wanted[identity];
        }
    }
    std::set<int> found;
    for (int r = 1; r <= recordCount(list) && !wanted.empty(); ++r) {
        auto it = wanted.find(recordIdentity(list, r));
        if (it == wanted.end()) {
            continue;
        }
        found.insert(r);
        if (--it->second == 0) {
            wanted.erase(it);
        }
    }
    return found;
}

}  // namespace lv
