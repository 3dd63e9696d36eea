// SPDX-License-Identifier: GPL-3.0-or-later
// The header reader on any bytes: it must stop at the end, always move forward, and keep
// its bounds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zconnect/header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view buffer(reinterpret_cast<const char*>(data), size);
    lv::HeaderFields fields;
    std::size_t pos = 0;
    while (pos < buffer.size()) {
        const std::size_t before = pos;
        lv::readHeader(buffer, pos, fields);
        if (pos <= before || pos > buffer.size())
            std::abort();
        if (fields.recipients.size() > lv::kMaxRecipients)
            std::abort();
        if (fields.recipientList.empty() || fields.recipientList.back() != '\0')
            std::abort();
        // Skip the body as the sorter does.
        pos += std::min<std::size_t>(fields.bodyLength, buffer.size() - pos);
    }
    return 0;
}
