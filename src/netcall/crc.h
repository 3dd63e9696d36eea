#pragma once
// The two ZModem checks: CRC-16 of the CCITT polynomial 0x1021 (most significant bit
// first, the XMODEM table) and CRC-32 of the reflected IEEE 802.3 polynomial 0xEDB88320.
// Both tables are built at compile time by the standard bitwise construction.

#include <array>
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

}  // namespace lv
