// SPDX-License-Identifier: GPL-3.0-or-later
// CAPI message parsing on any bytes, as a driver library might hand them over: the header
// check, the parameter cursor driven through byte, word, dword and struct reads in an
// order the input chooses, and the DATA_B3 layout. Every read stays inside the message, a
// failed read moves nothing, and what the writer builds from the values read back the same.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.h"
#include "netcall/capi_message.h"

namespace {

using lv::fuzz::check;

struct Read {
    unsigned kind = 0;
    std::uint64_t value = 0;
    std::string content;
};

// One read of the kind; false when it failed.
bool readOne(lv::CapiReader& reader, unsigned kind, Read& out) {
    out.kind = kind;
    bool ok = false;
    switch (kind) {
        case 0: {
            std::uint8_t v = 0;
            ok = reader.byte(v);
            out.value = v;
            break;
        }
        case 1: {
            std::uint16_t v = 0;
            ok = reader.word(v);
            out.value = v;
            break;
        }
        case 2: {
            std::uint32_t v = 0;
            ok = reader.dword(v);
            out.value = v;
            break;
        }
        default: {
            std::string_view content;
            ok = reader.structure(content);
            out.content = std::string(content);
            break;
        }
    }
    return ok;
}

std::size_t restByteByByte(lv::CapiReader& reader) {
    std::uint8_t b = 0;
    std::size_t n = 0;
    while (reader.byte(b)) {
        ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    lv::CapiHeader header;
    if (!lv::readCapiHeader(input, header)) {
        return 0;
    }
    check(header.length >= lv::CAPI_HEADER_SIZE && header.length <= input.size());
    const std::string_view message = input.substr(0, header.length);
    (void)lv::capiMessageName(header.command, header.subcommand);
    lv::DataB3 d;
    (void)lv::readDataB3(message, d);

    // The order of the reads comes from the bytes after the message, two bits a read.
    const std::string_view order = input.substr(header.length);
    lv::CapiReader reader(message);
    lv::CapiWriter copy;
    std::vector<Read> reads;
    std::size_t consumed = 0;
    for (std::size_t i = 0;; ++i) {
        const unsigned kind =
            order.empty()
                ? 3u
                : (static_cast<std::uint8_t>(order[(i / 4) % order.size()]) >> (2 * (i % 4))) & 3u;
        Read r;
        if (!readOne(reader, kind, r)) {
            // A failed read moved nothing: the rest still reads byte by byte.
            check(restByteByByte(reader) == message.size() - lv::CAPI_HEADER_SIZE - consumed);
            break;
        }
        switch (kind) {
            case 0:
                copy.byte(static_cast<std::uint8_t>(r.value));
                consumed += 1;
                break;
            case 1:
                copy.word(static_cast<std::uint16_t>(r.value));
                consumed += 2;
                break;
            case 2:
                copy.dword(static_cast<std::uint32_t>(r.value));
                consumed += 4;
                break;
            default:
                copy.structure(r.content);
                // The short form, or 0xFF and a word.
                consumed +=
                    r.content.size() +
                    (static_cast<std::uint8_t>(message[lv::CAPI_HEADER_SIZE + consumed]) == 0xFF
                         ? 3
                         : 1);
                break;
        }
        check(consumed <= message.size() - lv::CAPI_HEADER_SIZE);
        reads.push_back(std::move(r));
    }

    const std::string again =
        copy.message(header.appId, header.command, header.subcommand, header.number);
    lv::CapiHeader h2;
    check(lv::readCapiHeader(again, h2) && h2.command == header.command &&
          h2.subcommand == header.subcommand && h2.number == header.number);
    lv::CapiReader back(again);
    for (const Read& r : reads) {
        Read b;
        check(readOne(back, r.kind, b));
        check(b.value == r.value && b.content == r.content);
    }
    check(restByteByByte(back) == 0);
    return 0;
}
