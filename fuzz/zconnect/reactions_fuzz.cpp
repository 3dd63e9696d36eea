// SPDX-License-Identifier: GPL-3.0-or-later
// The reactions' checks on any message header and any pgp.lst: the input up to the first
// "\0PGP\0" is a header (its STAT, ABS, BET and PGP-ID lines), the rest pgp.lst. A key
// id's entry stays one line of the list and is found again once appended as the sort
// appends it; the list service is recognised by its own address and subject only.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "zconnect/header.h"
#include "zconnect/reactions.h"

namespace {

using lv::fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto [headerBytes, list] = lv::fuzz::splitInput(input, std::string_view("\0PGP\0", 5));

    lv::HeaderFields fields;
    std::size_t pos = 0;
    lv::readHeader(headerBytes, pos, fields);

    const std::string entry = lv::pgpListEntry(fields.pgpId);
    check(entry.size() == fields.pgpId.size());
    for (char c : entry) {
        check(static_cast<unsigned char>(c) >= 0x20);
    }
    check(lv::pgpListEntry(entry) == entry);
    (void)lv::pgpListHolds(list, entry);
    if (!entry.empty()) {
        check(lv::pgpListHolds(entry + "\r\n", entry));
        check(lv::pgpListHolds(std::string(list) + lv::pgpListAddition(list, entry), entry));
    }

    // The sender's own address as the list service: recognised; at another host: not.
    const std::string_view sender = fields.sender;
    const std::string_view address = sender.substr(0, sender.find(" ("));
    const std::size_t at = address.find('@');
    if (at != std::string_view::npos && at > 0 && at + 1 < address.size()) {
        lv::ListService service{std::string(address.substr(0, at)), fields.subject,
                                std::string(address.substr(at + 1))};
        check(lv::isListServiceReply(fields, service));
        service.host += "X";
        check(!lv::isListServiceReply(fields, service));
    }
    return 0;
}
