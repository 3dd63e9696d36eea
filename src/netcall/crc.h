// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two ZModem checks: CRC-16 of the CCITT polynomial 0x1021 (most significant bit
// first, the XMODEM table) and CRC-32 of the reflected IEEE 802.3 polynomial 0xEDB88320.
// Both tables are built at compile time by the standard bitwise construction. Blocks
// go eight bytes a step for CRC-32 (slicing by eight) and through one table per byte
// for CRC-16.

#include <array>
#include <cstddef>
#include <cstdint>

namespace lv {

inline constexpr std::uint16_t CRC16_POLYNOMIAL = 0x1021;
inline constexpr std::uint32_t CRC32_POLYNOMIAL = 0xEDB88320;
inline constexpr std::uint32_t CRC32_START = 0xFFFFFFFF;
// What the CRC-32 register holds after a block followed by its own (complemented,
// low byte first) CRC.
inline constexpr std::uint32_t CRC32_RESIDUE = 0xDEBB20E3;

constexpr std::array<std::uint16_t, 256> makeCrc16Table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? (crc << 1) ^ CRC16_POLYNOMIAL : crc << 1;
        }
        table[i] = static_cast<std::uint16_t>(crc & 0xFFFF);
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> makeCrc32Table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? (crc >> 1) ^ CRC32_POLYNOMIAL : crc >> 1;
        }
        table[i] = crc;
    }
    return table;
}

inline constexpr std::array<std::uint16_t, 256> crc16Table = makeCrc16Table();
inline constexpr std::array<std::uint32_t, 256> crc32Table = makeCrc32Table();

static_assert(crc16Table[1] == 0x1021 && crc16Table[255] == 0x1EF0);
static_assert(crc32Table[1] == 0x77073096 && crc32Table[255] == 0x2D02EF8D);

// The byte enters at the low end: a CRC is finished by feeding two zero bytes, and a
// block followed by its CRC (high byte first) gives 0.
constexpr std::uint16_t updateCrc16(std::uint8_t b, std::uint16_t crc) {
    return static_cast<std::uint16_t>(crc16Table[(crc >> 8) & 0xFF] ^ ((crc << 8) & 0xFFFF) ^ b);
}

constexpr std::uint32_t updateCrc32(std::uint8_t b, std::uint32_t crc) {
    return crc32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

// slice[k][b]: the CRC-32 register change of byte b followed by k zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeCrc32Slices() {
    std::array<std::array<std::uint32_t, 256>, 8> slices{};
    slices[0] = crc32Table;
    for (int k = 1; k < 8; ++k) {
        for (int b = 0; b < 256; ++b) {
            std::uint32_t prev = slices[k - 1][b];
            slices[k][b] = crc32Table[prev & 0xFF] ^ (prev >> 8);
        }
    }
    return slices;
}
inline constexpr std::array<std::array<std::uint32_t, 256>, 8> crc32Slices = makeCrc32Slices();

// updateCrc16 over a block.
inline std::uint16_t crc16Block(const std::uint8_t* data, std::size_t size, std::uint16_t crc) {
    for (std::size_t i = 0; i < size; ++i) {
        crc = updateCrc16(data[i], crc);
    }
    return crc;
}

// updateCrc32 over a block, eight bytes a step.
inline std::uint32_t crc32Block(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    const auto& t = crc32Slices;
    for (; size >= 8; size -= 8, data += 8) {
        // Little-endian assembly by hand, so that the byte order does not depend on the
        // machine.
        std::uint32_t lo = crc ^ (std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                                  std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24);
        std::uint32_t hi = std::uint32_t(data[4]) | std::uint32_t(data[5]) << 8 |
                           std::uint32_t(data[6]) << 16 | std::uint32_t(data[7]) << 24;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (std::size_t i = 0; i < size; ++i) {
        crc = updateCrc32(data[i], crc);
    }
    return crc;
}

}  // namespace lv
