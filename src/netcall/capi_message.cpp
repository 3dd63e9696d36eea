// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/capi_message.h"

#include <cstdio>

namespace lv {

namespace {

// Turns CAPI messages into bytes and back, lowest byte first, whatever the machine's own byte
// order. CapiWriter gathers the parameters and puts the header in front only in message(), once
// their total size is known. CapiReader walks a received message from byte 8 on, and its reads go
// through take(), which checks the end. The DATA_B3 functions build on both and carry the address
// of the data, not the data, so the block must stay in memory as long as the message is in use.
void putLittle(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        // 0x1234 in two bytes goes out as 0x34, then 0x12.
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

std::uint64_t getLittle(std::string_view in, std::size_t pos, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        // The inner cast keeps a byte such as 0x86 from being sign-extended where char is signed;
        // the outer one makes room for shifts of up to 56 bits.
        v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(in[pos + i])) << (8 * i);
    }
    return v;
}

}  // namespace

CapiWriter& CapiWriter::byte(std::uint8_t v) {
    putLittle(params_, v, 1);
    return *this;
}

CapiWriter& CapiWriter::word(std::uint16_t v) {
    putLittle(params_, v, 2);
    return *this;
}

CapiWriter& CapiWriter::dword(std::uint32_t v) {
    putLittle(params_, v, 4);
    return *this;
}

CapiWriter& CapiWriter::qword(std::uint64_t v) {
    putLittle(params_, v, 8);
    return *this;
}

CapiWriter& CapiWriter::structure(std::string_view content) {
    // 254 bytes get the length byte 0xFE; 255 bytes get 0xFF, then 0xFF 0x00, because 0xFF alone
    // marks the long form.
    if (content.size() < CAPI_STRUCT_LONG) {
        byte(static_cast<std::uint8_t>(content.size()));
    } else {
        byte(0xFF);
        word(static_cast<std::uint16_t>(content.size()));
    }
    params_ += content;
    return *this;
}

std::string CapiWriter::message(std::uint16_t appId, std::uint8_t command, std::uint8_t subcommand,
                                std::uint16_t number) const {
    std::string out;
    out.reserve(CAPI_HEADER_SIZE + params_.size());
    // The length counts the header too: a response with one dword has 8 + 4 = 12, written as 0x0C
    // 0x00.
    putLittle(out, CAPI_HEADER_SIZE + params_.size(), 2);
    putLittle(out, appId, 2);
    putLittle(out, command, 1);
    putLittle(out, subcommand, 1);
    putLittle(out, number, 2);
    out += params_;
    return out;
}

CapiReader::CapiReader(std::string_view message) : message_(message), pos_(CAPI_HEADER_SIZE) {}

bool CapiReader::take(std::size_t n, std::uint64_t& v) {
    // A message shorter than its header puts the cursor past the end from the start; without the
    // first test the unsigned subtraction would wrap and let the read through.
    if (pos_ > message_.size() || message_.size() - pos_ < n) {
        return false;
    }
    v = getLittle(message_, pos_, static_cast<int>(n));
    pos_ += n;
    return true;
}

// The size of T decides how many bytes are taken; v keeps its value when they are not there.
template <typename T>
bool CapiReader::number(T& v) {
    std::uint64_t x = 0;
    if (!take(sizeof(T), x)) {
        return false;
    }
    v = static_cast<T>(x);
    return true;
}

bool CapiReader::byte(std::uint8_t& v) {
    return number(v);
}

bool CapiReader::word(std::uint16_t& v) {
    return number(v);
}

bool CapiReader::dword(std::uint32_t& v) {
    return number(v);
}

bool CapiReader::qword(std::uint64_t& v) {
    return take(8, v);
}

// The content is a view into the message, not a copy, and is valid only as long as the message's
// bytes.
bool CapiReader::structure(std::string_view& content) {
    const std::size_t start = pos_;
    std::uint8_t first = 0;
    if (!byte(first)) {
        return false;
    }
    std::size_t size = first;
    if (first == 0xFF) {
        std::uint16_t longSize = 0;
        if (!word(longSize)) {
            // The length byte has been taken already, so the cursor goes back by hand.
            pos_ = start;
            return false;
        }
        size = longSize;
    }
    // The reads above succeeded, so pos_ is within the message and the subtraction cannot wrap.
    if (message_.size() - pos_ < size) {
        pos_ = start;
        return false;
    }
    content = message_.substr(pos_, size);
    pos_ += size;
    return true;
}

bool readCapiHeader(std::string_view message, CapiHeader& header) {
    if (message.size() < CAPI_HEADER_SIZE) {
        return false;
    }
    CapiHeader h;
    h.length = static_cast<std::uint16_t>(getLittle(message, 0, 2));
    h.appId = static_cast<std::uint16_t>(getLittle(message, 2, 2));
    h.command = static_cast<std::uint8_t>(message[4]);
    h.subcommand = static_cast<std::uint8_t>(message[5]);
    h.number = static_cast<std::uint16_t>(getLittle(message, 6, 2));
    // Bytes after the stated length are accepted; `header` is written only when all checks pass.
    if (h.length < CAPI_HEADER_SIZE || h.length > message.size()) {
        return false;
    }
    header = h;
    return true;
}

// Nothing is copied, and p must have at least two readable bytes. The view is as long as the
// header says, so readCapiHeader can then refuse it only for being shorter than 8.
std::string_view capiMessageAt(const unsigned char* p) {
    const std::size_t length = p[0] | (static_cast<std::size_t>(p[1]) << 8);
    return {reinterpret_cast<const char*>(p), length};
}

std::string calledPartyNumber(std::string_view digits) {
    // "123" becomes 0x80 0x31 0x32 0x33; the length byte in front comes from
    // CapiWriter::structure.
    return std::string(1, static_cast<char>(CAPI_NUMBER_PLAN)) + std::string(digits);
}

std::string callingPartyNumber(std::string_view digits) {
    if (digits.empty()) {
        return {};
    }
    // The braces make a string of these two bytes; parentheses would mean a count and a fill
    // character.
    return std::string{static_cast<char>(CAPI_CALLING_TYPE),
                       static_cast<char>(CAPI_PRESENTATION_ALLOWED)} +
           std::string(digits);
}

CapiWriter dataB3Parameters(const DataB3& d) {
    const auto address = reinterpret_cast<std::uintptr_t>(d.data);
    const std::uint32_t data32 =
        sizeof(std::uintptr_t) <= 4 ? static_cast<std::uint32_t>(address) : 0;
    CapiWriter w;
    // 4 + 4 + 2 + 2 + 2 + 8 = 22 bytes, the order that readDataB3 expects.
    w.dword(d.ncci).dword(data32).word(d.length).word(d.handle).word(d.flags).qword(address);
    return w;
}

bool readDataB3(std::string_view message, DataB3& d) {
    CapiReader r(message);
    DataB3 out;
    std::uint32_t data32 = 0;
    if (!r.dword(out.ncci) || !r.dword(data32) || !r.word(out.length) || !r.word(out.handle) ||
        !r.word(out.flags)) {
        return false;
    }
    std::uint64_t data64 = 0;
    // A failed read is no error yet: a 32-bit machine takes the pointer from Data and accepts the
    // message without this field.
    const bool hasData64 = r.qword(data64);
    if constexpr (sizeof(std::uintptr_t) > 4) {
        if (!hasData64) {
            return false;
        }
        out.data = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(data64));
    } else {
        out.data = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(data32));
    }
    d = out;
    return true;
}

std::string capiMessageName(std::uint8_t command, std::uint8_t subcommand) {
    const char* name = nullptr;
    switch (command) {
        case CAPI_CONNECT:
            name = "CONNECT";
            break;
        case CAPI_CONNECT_ACTIVE:
            name = "CONNECT_ACTIVE";
            break;
        case CAPI_DISCONNECT:
            name = "DISCONNECT";
            break;
        case CAPI_CONNECT_B3:
            name = "CONNECT_B3";
            break;
        case CAPI_CONNECT_B3_ACTIVE:
            name = "CONNECT_B3_ACTIVE";
            break;
        case CAPI_DISCONNECT_B3:
            name = "DISCONNECT_B3";
            break;
        case CAPI_DATA_B3:
            name = "DATA_B3";
            break;
        default:
            break;
    }
    const char* sub = nullptr;
    switch (subcommand) {
        case CAPI_REQ:
            sub = "REQ";
            break;
        case CAPI_CONF:
            sub = "CONF";
            break;
        case CAPI_IND:
            sub = "IND";
            break;
        case CAPI_RESP:
            sub = "RESP";
            break;
        default:
            break;
    }
    char text[32];
    // One unknown half is enough for the hex form: CONNECT with subcommand 0x99 gives "02_99".
    if (name == nullptr || sub == nullptr) {
        std::snprintf(text, sizeof text, "%02X_%02X", command, subcommand);
        return text;
    }
    return std::string(name) + "_" + sub;
}

}  // namespace lv
