// SPDX-License-Identifier: GPL-3.0-or-later
// The UU and Base64 decoder on any message body; and our own UU output of the same bytes
// must decode back to them exactly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "compose/uucode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const lv::DecodedAttachment found = lv::decodeAttachmentText(bytes);
    if (found.data.size() > size)
        std::abort();  // decoding never produces more than the body holds
    (void)lv::safeAttachmentName(found.name);
    const lv::DecodedAttachment back = lv::decodeAttachmentText(lv::uuencodeText("f", bytes));
    if (back.kind != lv::DecodedAttachment::Kind::Uu || back.data != bytes)
        std::abort();
    return 0;
}
