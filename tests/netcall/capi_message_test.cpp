// SPDX-License-Identifier: GPL-3.0-or-later
// CAPI 2.0 messages byte for byte: the header, the struct forms, the messages of an
// outgoing call and the DATA_B3 layout with its 64-bit pointer.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "netcall/capi_message.h"

namespace lv {
namespace {

// Compares CAPI messages made by CapiWriter with byte strings written out by hand, and reads
// messages back through CapiReader, readCapiHeader() and readDataB3(). Parameters are collected
// first; message() then puts the 8-byte header with the total length in front of them. The reading
// tests also feed in shortened or inconsistent bytes, which have to be refused.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) {
        out += static_cast<char>(b);
    }
    return out;
}

struct BuildRow {
    const char* name;
    std::string built;
    std::string expected;
};

// The order of the calls is the order of the bytes. Without an own number the calling party struct
// is a single zero byte, which with the seven empty structs makes the eight zeros expected below.
CapiWriter connectRequest(std::string_view digits, std::string_view own) {
    CapiWriter w;
    w.dword(2).word(CAPI_CIP_DIGITAL).structure(calledPartyNumber(digits));
    w.structure(callingPartyNumber(own));
    for (int i = 0; i < 7; ++i) {
        w.empty();
    }
    return w;
}

void PrintTo(const BuildRow& row, std::ostream* os) {
    *os << row.name;
}

struct Build : ::testing::TestWithParam<BuildRow> {};

TEST_P(Build, BytesAreExact) {
    EXPECT_EQ(GetParam().built, GetParam().expected);
}

// A struct of up to 254 bytes has one length byte; from 255 on, FF comes first and a little-endian
// word follows, so 300 (0x012C) gives FF 2C 01. The connect request without an own number is 31
// bytes long: 8 for the header, 4 and 2 for the dword and word, 9 for the called number and 8
// zeros. The own number 4711 turns one of those zeros into 7 bytes, which makes 37.
const BuildRow BUILD_ROWS[] = {
    {"HeaderIsLittleEndian", CapiWriter().dword(0x11223344).message(0x0102, 0x82, 0x80, 0xABCD),
     bytes({12, 0, 0x02, 0x01, 0x82, 0x80, 0xCD, 0xAB, 0x44, 0x33, 0x22, 0x11})},
    {"EmptyStructIsOneZeroByte", CapiWriter().empty().parameters(), bytes({0})},
    {"StructOf254HasTheShortForm", CapiWriter().structure(std::string(254, 'x')).parameters(),
     bytes({254}) + std::string(254, 'x')},
    {"StructOf255HasTheLongForm", CapiWriter().structure(std::string(255, 'x')).parameters(),
     bytes({0xFF, 0xFF, 0x00}) + std::string(255, 'x')},
    {"StructOf300HasTheLongForm", CapiWriter().structure(std::string(300, 'x')).parameters(),
     bytes({0xFF, 0x2C, 0x01}) + std::string(300, 'x')},
    {"ConnectRequestWithoutOwnNumber", connectRequest("0301234", "").message(1, 0x02, 0x80, 7),
     bytes({31, 0, 1, 0, 0x02, 0x80, 7, 0, 2, 0, 0, 0, 2, 0, 8, 0x80}) + "0301234" +
         std::string(8, '\0')},
    {"ConnectRequestWithOwnNumber", connectRequest("0301234", "4711").message(1, 0x02, 0x80, 7),
     bytes({37, 0, 1, 0, 0x02, 0x80, 7, 0, 2, 0, 0, 0, 2, 0, 8, 0x80}) + "0301234" +
         bytes({6, 0x00, 0x80}) + "4711" + std::string(7, '\0')},
};

INSTANTIATE_TEST_SUITE_P(Rows, Build, ::testing::ValuesIn(BUILD_ROWS),
                         [](const ::testing::TestParamInfo<BuildRow>& info) {
                             return std::string(info.param.name);
                         });

TEST(CapiMessage, DataB3CarriesThePointerInData64) {
    const unsigned char block[3] = {1, 2, 3};
    DataB3 d;
    d.ncci = 0x00010101;
    d.data = block;
    d.length = 3;
    d.handle = 32000;
    const std::string m = dataB3Parameters(d).message(1, CAPI_DATA_B3, CAPI_REQ, 9);
    ASSERT_EQ(m.size(), CAPI_DATA_B3_SIZE);
    EXPECT_EQ(m.substr(0, 2), bytes({30, 0}));
    EXPECT_EQ(m.substr(8, 4), bytes({0x01, 0x01, 0x01, 0x00}));
    // Length 3, then the handle 32000 (0x7D00) with its low byte first, then a zero word.
    EXPECT_EQ(m.substr(16, 6), bytes({3, 0, 0x00, 0x7D, 0, 0}));
    std::uint64_t data64 = 0;
    // Offset 22 is not aligned for a 64-bit value, so the bytes are copied out instead of being
    // read through a cast pointer.
    std::memcpy(&data64, m.data() + 22, 8);
    EXPECT_EQ(data64, reinterpret_cast<std::uintptr_t>(block));
    std::uint32_t data32 = 0;
    std::memcpy(&data32, m.data() + 12, 4);
    // The 32-bit field holds the address only where a pointer fits into it; otherwise it is zero
    // and the address stands in the last 8 bytes alone.
    EXPECT_EQ(data32, sizeof(void*) > 4 ? 0u : static_cast<std::uint32_t>(data64));

    DataB3 back;
    ASSERT_TRUE(readDataB3(m, back));
    // The same address comes back: the message carries a pointer and not the data, so the block
    // has to outlive it.
    EXPECT_EQ(back.data, block);
    EXPECT_EQ(back.length, 3);
    EXPECT_EQ(back.handle, 32000);
    EXPECT_EQ(back.ncci, d.ncci);
}

TEST(CapiMessage, DataB3WithoutData64IsRefusedOnA64BitMachine) {
    DataB3 d;
    std::string m = dataB3Parameters(d).message(1, CAPI_DATA_B3, CAPI_IND, 1);
    m.resize(CAPI_DATA_B3_SIZE_32);
    // The header length is adjusted to the shortened message, so that a refusal comes from the
    // absent 64-bit field and not from a wrong length.
    m[0] = static_cast<char>(CAPI_DATA_B3_SIZE_32);
    EXPECT_EQ(readDataB3(m, d), sizeof(void*) == 4);
}

TEST(CapiMessage, ReaderStopsAtTheEndAndKeepsItsPlace) {
    // A struct that claims more than the message holds, then a word that is there.
    std::string m = CapiWriter().byte(5).byte('a').message(1, 2, 3, 4);
    CapiReader r(m);
    std::string_view s;
    EXPECT_FALSE(r.structure(s));
    std::uint16_t w = 0;
    ASSERT_TRUE(r.word(w));
    // The failed struct read consumed nothing, so the word starts at the length byte: 05 61 is
    // 0x6105. After that the message is used up.
    EXPECT_EQ(w, 0x6105);
    std::uint8_t b = 0;
    EXPECT_FALSE(r.byte(b));

    const std::string longForm = CapiWriter().structure(std::string(400, 'y')).message(1, 2, 3, 4);
    CapiReader whole(longForm);
    ASSERT_TRUE(whole.structure(s));
    EXPECT_EQ(s, std::string(400, 'y'));
    // One byte short: the struct still claims 400 bytes, but only 399 are there.
    const std::string shortened = longForm.substr(0, longForm.size() - 1);
    CapiReader cut(shortened);
    EXPECT_FALSE(cut.structure(s));
}

TEST(CapiMessage, HeaderLengthMustFitTheBytes) {
    CapiHeader h;
    const std::string m = CapiWriter().dword(1).message(7, CAPI_CONNECT, CAPI_CONF, 0xFFFF);
    ASSERT_TRUE(readCapiHeader(m, h));
    EXPECT_EQ(h.length, 12);
    EXPECT_EQ(h.appId, 7);
    EXPECT_EQ(h.command, CAPI_CONNECT);
    EXPECT_EQ(h.subcommand, CAPI_CONF);
    EXPECT_EQ(h.number, 0xFFFF);
    // The header still says 12, but 11 bytes are left. The next two cases are a message shorter
    // than the 8-byte header and one whose stated length of 7 is below that size.
    EXPECT_FALSE(readCapiHeader(m.substr(0, 11), h));
    EXPECT_FALSE(readCapiHeader(m.substr(0, 7), h));
    EXPECT_FALSE(readCapiHeader(bytes({7, 0, 1, 0, 2, 0x81, 0, 0}), h));
}

}  // namespace
}  // namespace lv
