// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hash by which message ids are matched to references.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace lv {

// A hash of a short text eight bytes at a time; the final mixing spreads every input
// bit over both the top bits and the low bits, so that either may pick a table slot.
inline std::uint64_t textHash(std::string_view text) {
    constexpr std::uint64_t K1 = 0xFF51AFD7ED558CCDull;
    constexpr std::uint64_t K2 = 0xC4CEB9FE1A85EC53ull;
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
    const char* p = text.data();
    std::size_t left = text.size();
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * K1;
        h ^= h >> 32;
    }
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, left);
        h = (h ^ word) * K2;
        h ^= h >> 29;
    }
    h ^= h >> 33;
    h *= K1;
    h ^= h >> 33;
    h *= K2;
    return h ^ (h >> 33);
}

}  // namespace lv
