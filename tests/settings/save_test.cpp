// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "platform/encoding.h"
#include "settings/settings.h"
#include "settings_fixture.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Saves settings into a temporary directory and checks the result from two sides: by loading it
// into a fresh record and by looking at the bytes of the files. Most tests start from
// populatedSettings(), so the numbers and texts expected here must change together with that
// record. Further tests cover the upgrade of an earlier password, file permissions, failed writes
// and a box slot used for the first time. The permission helper returns 0 for a file that is not
// there, so a missing file also fails the comparison with 0600.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Bytes after the last CR LF are dropped: "a\r\nb" gives just "a". The result therefore counts
// ended lines, which the check for 40 lines relies on.
std::vector<std::string> splitCrLf(const std::string& bytes) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (std::size_t end; (end = bytes.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
        out.push_back(bytes.substr(pos, end - pos));
    }
    return out;
}

TEST(SaveSettings, RoundTripKeepsEveryField) {
    test::TempDir dir;
    SettingsFiles saved = test::populatedSettings();
    ASSERT_TRUE(saveSettings(saved, dir.path()));
    SettingsFiles loaded;
    const SettingsLoadResult r = loadSettings(loaded, dir.path());
    EXPECT_EQ(r.global, FileLoad::Loaded);
    EXPECT_EQ(r.point, FileLoad::Loaded);
    EXPECT_EQ(loaded.settings, saved.settings);
    EXPECT_EQ(loaded.point, saved.point);
    EXPECT_EQ(loaded.pointReserved, saved.pointReserved);
    // R: written to glori.dat, then overwritten by point data line 19, which holds the
    // reference date of the save.
    EXPECT_EQ(loaded.reserved, static_cast<std::int32_t>(saved.point.referenceDate));
    // populatedSettings() sets MODEM_RTS_CTS in modemFlags but not rtsCts itself, so the load has
    // to bring the two into line.
    EXPECT_TRUE(loaded.rtsCts);
    EXPECT_TRUE(checkProgramPassword(loaded.settings, "geheim"));
}

TEST(SaveSettings, WritesThePositionalLayout) {
    test::TempDir dir;
    SettingsFiles f = test::populatedSettings();
    ASSERT_TRUE(saveSettings(f, dir.path()));

    const std::string global = test::readFile(dir.path() + "glori.dat");
    EXPECT_TRUE(global.starts_with("3\r\njoe@box.zer\r\nFreund\x01"));
    EXPECT_NE(global.find("\r\nHans M\xc3\xbcller\r\n"), std::string::npos);
    EXPECT_TRUE(isValidUtf8(global));
    // Bit 31 set: a negative number; true: -1.
    EXPECT_NE(global.find("\r\n4711\r\n-1073741823\r\n-1\r\n"), std::string::npos);
    // The hash ends without a line end; the first colour follows directly.
    const std::string& hash = f.settings.programPassword;
    // The length line in front of the hash is what marks its end, since the digits of the
    // background colour, 0x00F0F0F0 = 15790320, come right behind it. The colours go from
    // background and text to quote 4 down to quote 1.
    EXPECT_TRUE(global.ends_with(std::to_string(hash.size()) + "\r\n" + hash +
                                 "15790320\r\n128\r\n254\r\n65280\r\n16646144\r\n"
                                 "16711934\r\nDejaVu Sans Mono\r\n"));

    const std::vector<std::string> point = splitCrLf(test::readFile(dir.path() + "lori0.dat"));
    ASSERT_EQ(point.size(), 40u);
    const std::string date = std::to_string(static_cast<std::int32_t>(f.point.referenceDate));
    // Makes sure the sample date really has its top bit set; otherwise the signed form would not
    // be tested.
    EXPECT_EQ(date[0], '-');
    EXPECT_EQ(point[18], date);  // line 19
    EXPECT_EQ(point[37], date);  // line 38
    EXPECT_EQ(point[23], "12");  // sysopFlags
    EXPECT_EQ(point[26], "1234");
    EXPECT_EQ(point[39], "0405551");
}

TEST(SaveSettings, KeepsTheBoxPasswordSealed) {
    test::TempDir dir;
    SettingsFiles f = test::populatedSettings();
    ASSERT_TRUE(saveSettings(f, dir.path()));
    const std::string point = test::readFile(dir.path() + "lori0.dat");
    EXPECT_EQ(point.find("boxgeheim"), std::string::npos);
    EXPECT_EQ(splitCrLf(point)[3].rfind(SEALED_PASSWORD_MARKER, 0), 0u);
    EXPECT_EQ(test::readFile(dir.path() + "glori.dat").find("Geheim"), std::string::npos);

    SettingsFiles loaded;
    loadSettings(loaded, dir.path());
    EXPECT_EQ(loaded.point.boxPassword, "boxgeheim");
    // Without its key the sealed line opens to nothing rather than to garbage.
    std::filesystem::remove(dir.path() + BOX_KEY_FILE);
    // The record still holds "boxgeheim" from the first load, so this also shows that a failed
    // opening clears the field instead of leaving the old value.
    loadSettings(loaded, dir.path());
    EXPECT_EQ(loaded.point.boxPassword, "");
}

TEST(SaveSettings, StoresAnEarlierPasswordAsItsHash) {
    test::TempDir dir;
    test::writeFile(dir.path() + "glori.dat", test::fixture("glori_earlier.dat"));
    SettingsFiles f;
    loadSettings(f, dir.path());
    ASSERT_TRUE(saveSettings(f, dir.path()));
    // The obscured form can be undone by anyone who knows the XOR, so no copy of it may stay in
    // the file after a save.
    EXPECT_EQ(test::readFile(dir.path() + "glori.dat").find(obscurePassword("ABCD.")),
              std::string::npos);
    SettingsFiles loaded;
    loadSettings(loaded, dir.path());
    EXPECT_TRUE(isPasswordHash(loaded.settings.programPassword));
    EXPECT_TRUE(checkProgramPassword(loaded.settings, "abcd."));
    // The font name stands behind the password, and the obscured "ABCD." has a CR inside it. A
    // wrongly measured password would shift the values that follow.
    EXPECT_EQ(loaded.settings.fontName, "Courier");
}

TEST(SaveSettings, FilesAreOwnerOnly) {
    test::TempDir dir;
    // The file exists beforehand with wider rights, so 0600 has to come from the save and cannot
    // be inherited from the old file.
    test::writeFile(dir.path() + "glori.dat", "");
    ::chmod((dir.path() + "glori.dat").c_str(), 0644);
    SettingsFiles f = test::populatedSettings();
    ASSERT_TRUE(saveSettings(f, dir.path()));
    ASSERT_TRUE(saveWindowState(f, dir.path()));
    for (const char* name :
         {"glori.dat", "lori0.dat", "lorivane.key", "lorivane.env", "lorivane.lpo"}) {
        EXPECT_EQ(modeOf(dir.path() + name), 0600u) << name;
    }
}

TEST(SaveSettings, FailedWriteLeavesTheOldFile) {
    test::TempDir dir;
    const std::string old = test::fixture("glori_earlier.dat");
    test::writeFile(dir.path() + "glori.dat", old);
    SettingsFiles f = test::populatedSettings();

    // The temporary file cannot be created.
    std::filesystem::create_directory(dir.path() + "glori.dat.tmp");
    // A directory occupies the temporary name, so opening it for writing fails before glori.dat is
    // touched.
    EXPECT_FALSE(saveSettings(f, dir.path()));
    EXPECT_EQ(test::readFile(dir.path() + "glori.dat"), old);
    std::filesystem::remove(dir.path() + "glori.dat.tmp");

    // The disk fills up in the middle of the write.
    std::signal(SIGXFSZ, SIG_IGN);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error that the save can report.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Lowers the soft limit alone. The hard limit stays, so the old value can be restored without
    // privileges; 100 bytes are less than the first e-mail comment by itself.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = saveSettings(f, dir.path());
    // Restored before the result is checked, so that the limit cannot cut off test output written
    // to a file or disturb later tests.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(test::readFile(dir.path() + "glori.dat"), old);
    // The half-written temporary file has to be cleaned up as well.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "glori.dat.tmp"));
}

TEST(SaveSettings, FreeSlotGetsItsName) {
    test::TempDir dir;
    SettingsFiles f = test::populatedSettings();
    ASSERT_TRUE(saveSettings(f, dir.path()));
    // No point data were saved for slot 6 yet, so this load meets a free slot while the record
    // still holds the data of slot 0.
    f.activeBox = 6;
    loadSettings(f, dir.path());
    EXPECT_EQ(f.point.domain, ".zer");  // taken over from slot 0
    f.point.boxName = "Neue Box";
    ASSERT_TRUE(saveSettings(f, dir.path()));
    const auto slots = listBoxSlots(dir.path());
    EXPECT_EQ(slots[6], "Neue Box");
    // Saving with slot 6 active must leave the name in slot 0 alone.
    EXPECT_EQ(slots[0], "KISTE");
    EXPECT_EQ(findBoxByName(dir.path(), "NEUE BOX"), 6);
}

}  // namespace
}  // namespace lv
