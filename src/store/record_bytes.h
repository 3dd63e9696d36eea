// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian numbers inside record bytes. Internal to src/store; callers check the
// bounds before reading.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lv::store {

inline void put16(std::string& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

inline void put32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

inline std::uint16_t get16(std::string_view in, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(in[at]) |
                                      (static_cast<unsigned char>(in[at + 1]) << 8));
}

inline std::uint32_t get32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    }
    return v;
}

// 0 when the record is too short to hold the number.
inline std::uint32_t number32At(std::string_view record, std::size_t at) {
    return record.size() >= at + 4 ? get32(record, at) : 0;
}

inline std::uint16_t number16At(std::string_view record, std::size_t at) {
    return record.size() >= at + 2 ? get16(record, at) : 0;
}

}  // namespace lv::store
