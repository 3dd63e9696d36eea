// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>

namespace lv {
namespace {

TEST(Encoding, CodePages) {
    EXPECT_EQ(oemToUtf8("\x84\x94\x81\xe1"), "äöüß");
    EXPECT_EQ(utf8ToOem("äöüß"), "\x84\x94\x81\xe1");
    EXPECT_EQ(latin1ToUtf8("\xe4"), "ä");
    EXPECT_EQ(utf8ToLatin1("ä€"), "\xe4?");
    // The euro sign has no place in CP437, so one '?' stands for the whole three-byte character.
    EXPECT_EQ(utf8ToOem("a€b"), "a?b");
    // Every byte of CP437 has a character, so no input is lost.
    std::string all;
    for (int c = 0; c < 256; ++c) {
        all += static_cast<char>(c);
    }
    EXPECT_EQ(utf8ToOem(oemToUtf8(all)), all);
}

// The DOS code page goes through a table made once; it must give what the system's
// converter gives for every byte, alone and within longer texts.
TEST(Encoding, DosCodePageTableMatchesTheConverter) {
    auto byConverter = [](const std::string& in) {
        iconv_t cd = iconv_open("UTF-8", "IBM437");
        EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
        std::string out(in.size() * 4, '\0');
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<std::size_t>(-1));
        iconv_close(cd);
        out.resize(out.size() - dstLeft);
        return out;
    };
    std::string all;
    for (int c = 0; c < 256; ++c) {
        const std::string one(1, static_cast<char>(c));
        EXPECT_EQ(oemToUtf8(one), byConverter(one)) << "byte " << c;
        all += one;
    }
    std::mt19937 rng(437);
    std::string mixed;
    for (int i = 0; i < 5000; ++i) {
        mixed += static_cast<char>(rng() % 256);
    }
    EXPECT_EQ(oemToUtf8(all), byConverter(all));
    EXPECT_EQ(oemToUtf8(mixed), byConverter(mixed));
    EXPECT_EQ(oemToUtf8(""), "");
}

TEST(Encoding, LocalTextFallsBackToCp1252) {
    EXPECT_EQ(localTextToUtf8("Grüße"), "Grüße");
    // The literal is split because a hex escape would otherwise swallow the following 'e'.
    EXPECT_EQ(localTextToUtf8("Gr\xfc\xdf"
                              "e \x80"),
              "Grüße €");
    EXPECT_FALSE(isValidUtf8("\xc3"));
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));  // a surrogate
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));      // overlong
    EXPECT_TRUE(isValidUtf8("\xf0\x9f\x98\x80"));
}

TEST(Encoding, UpperCaseRule) {
    EXPECT_EQ(upperCase("abz{"), "ABZ{");
    EXPECT_EQ(upperCase("\xe4\xfe\xff\xdf"), "\xc4\xde\xff\xdf");
    // Upper case lies 0x20 lower, so ÷ (0xF7) becomes × (0xD7); ß and ÿ stay.
    EXPECT_EQ(upperCaseUtf8("grüße ÿ÷"), "GRÜßE ÿ×");
}

}  // namespace
}  // namespace lv
