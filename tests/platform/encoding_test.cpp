// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/encoding.h"

#include <gtest/gtest.h>

namespace lv {
namespace {

TEST(Encoding, CodePages) {
    EXPECT_EQ(oemToUtf8("\x84\x94\x81\xe1"), "äöüß");
    EXPECT_EQ(utf8ToOem("äöüß"), "\x84\x94\x81\xe1");
    EXPECT_EQ(latin1ToUtf8("\xe4"), "ä");
    EXPECT_EQ(utf8ToLatin1("ä€"), "\xe4?");
    EXPECT_EQ(utf8ToOem("a€b"), "a?b");
    // Every byte of CP437 has a character, so no input is lost.
    std::string all;
    for (int c = 0; c < 256; ++c) {
        all += static_cast<char>(c);
    }
    EXPECT_EQ(utf8ToOem(oemToUtf8(all)), all);
}

TEST(Encoding, LocalTextFallsBackToCp1252) {
    EXPECT_EQ(localTextToUtf8("Grüße"), "Grüße");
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
    EXPECT_EQ(upperCaseUtf8("grüße ÿ÷"), "GRÜßE ÿ×");
}

}  // namespace
}  // namespace lv
