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

}  // namespace lv::test
