// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/password.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Exercises three ways of keeping passwords: the XOR form found in earlier files, the program
// password held as a hash in Settings, and the box password sealed with a key file. Program
// passwords are set and checked on a Settings record alone. Sealing and opening work on a
// directory, and both calls must get the same one because the key lies there.
TEST(ObscurePassword, XorsWithSevenTimesThePosition) {
    EXPECT_EQ(obscurePassword("AAA"), "\x46\x4f\x54");  // 'A' ^ 7, ^ 14, ^ 21
    // The fifth character '.' becomes CR, ')' becomes LF.
    EXPECT_EQ(obscurePassword("ABCD.")[4], '\r');
    EXPECT_EQ(obscurePassword("ABCD)")[4], '\n');
    // Covers all 256 byte values, NUL included. From position 37 on the factor exceeds a byte (7 *
    // 37 = 259), so it has to be cut down the same way in both passes for the second XOR to undo
    // the first.
    const std::string all = [] {
        std::string s;
        for (int c = 0; c < 256; ++c) {
            s += static_cast<char>(c);
        }
        return s;
    }();
    EXPECT_EQ(obscurePassword(obscurePassword(all)), all);
}

TEST(ProgramPassword, HashComparesWithoutLetterCase) {
    Settings s;
    ASSERT_TRUE(setProgramPassword(s, "Geheim für"));
    EXPECT_TRUE(isPasswordHash(s.programPassword));
    EXPECT_TRUE(hasProgramPassword(s));
    // Case folding has to reach beyond ASCII, Ü against ü, but must not reduce ü to u.
    EXPECT_TRUE(checkProgramPassword(s, "GEHEIM FÜR"));
    EXPECT_TRUE(checkProgramPassword(s, "geheim für"));
    EXPECT_FALSE(checkProgramPassword(s, "geheim fur"));
    EXPECT_FALSE(checkProgramPassword(s, ""));

    // Setting an empty password removes the protection; from then on the empty entry passes and
    // others are refused.
    ASSERT_TRUE(setProgramPassword(s, ""));
    EXPECT_FALSE(hasProgramPassword(s));
    EXPECT_TRUE(checkProgramPassword(s, ""));
    EXPECT_FALSE(checkProgramPassword(s, "x"));
}

TEST(ProgramPassword, EarlierFormStillChecks) {
    Settings s;
    // The file form is CP1252 bytes under the XOR, while the check below passes UTF-8, so the
    // conversion has to happen on the way in.
    s.programPassword = programPasswordFromFile(obscurePassword("M\xc4USE"));  // CP1252 Ä
    EXPECT_FALSE(isPasswordHash(s.programPassword));
    EXPECT_TRUE(checkProgramPassword(s, "mäuse"));
    EXPECT_FALSE(checkProgramPassword(s, "mause"));
}

TEST(BoxPassword, SealsAndOpens) {
    test::TempDir dir;
    std::string line;
    ASSERT_TRUE(sealBoxPassword(dir.path(), "", line));
    EXPECT_EQ(line, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + BOX_KEY_FILE));  // made on first need

    ASSERT_TRUE(sealBoxPassword(dir.path(), "pw", line));
    EXPECT_TRUE(line.starts_with(SEALED_PASSWORD_MARKER));
    EXPECT_EQ(openBoxPassword(dir.path(), line), "pw");
    std::string again;
    ASSERT_TRUE(sealBoxPassword(dir.path(), "pw", again));
    EXPECT_NE(again, line);  // a fresh nonce each time
    EXPECT_EQ(openBoxPassword(dir.path(), again), "pw");

    std::string damaged = line;
    // One flipped bit behind the marker must make opening fail as a whole, not give a slightly
    // wrong password.
    damaged[damaged.size() - 3] ^= 1;
    EXPECT_EQ(openBoxPassword(dir.path(), damaged), "");
    EXPECT_EQ(openBoxPassword(dir.path(), std::string(SEALED_PASSWORD_MARKER) + "!!"), "");
    EXPECT_EQ(openBoxPassword(dir.path(), SEALED_PASSWORD_MARKER), "");
    // Without the marker a line is taken as a plain password and returned unchanged.
    EXPECT_EQ(openBoxPassword(dir.path(), "plain old"), "plain old");
}

}  // namespace
}  // namespace lv
