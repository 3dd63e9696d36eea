// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>

#include "settings/settings.h"
#include "settings_fixture.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

using test::lines;

// Files of an earlier installation: CP1252, a plain box password, an obscured program
// password whose fifth character obscures to CR, point data ending after line 26.
TEST(LoadSettings, ReadsFilesOfAnEarlierInstallation) {
    test::TempDir dir;
    test::writeFile(dir.path() + "glori.dat", test::fixture("glori_earlier.dat"));
    test::writeFile(dir.path() + "lori0.dat", test::fixture("lori0_earlier.dat"));
    SettingsFiles f;
    // Three values the short file does not reach. The checks below show that the first two survive
    // the load and the ISDN number is cleared.
    f.point.referenceDate = 0x12345678;
    f.point.loginFormat = 1;
    f.point.ownIsdnNumber = "999";
    const SettingsLoadResult r = loadSettings(f, dir.path());
    EXPECT_EQ(r.global, FileLoad::Loaded);
    EXPECT_EQ(r.point, FileLoad::Loaded);

    const Settings& s = f.settings;
    ASSERT_EQ(s.emailCount, 2);
    EXPECT_EQ(s.emailAddress[1], "ann@box.zer");
    // Four parts, each closed by its own control character from 1 to 4. The literal is split after
    // \x02 because the digits of "040" would otherwise be taken into the hex escape.
    EXPECT_EQ(s.emailComment[0],
              "Joe\x01Joe Smith\x02"
              "040-123\x03Hauptstr. 1\x04");
    EXPECT_EQ(s.realName, "Hans Müller");
    EXPECT_EQ(s.editorProgram, "notepad.exe");
    EXPECT_EQ(s.pgpFlags, PGP_KEY_REQUESTABLE | PGP_AUTO_IMPORT_KEYS);
    ASSERT_EQ(s.filterCount, 1);
    EXPECT_EQ(s.filterEntry[0], "spam@x.y");
    EXPECT_EQ(s.midCounter, 77);
    EXPECT_EQ(s.generalFlags,
              GENERAL_DELETE_QUESTION | GENERAL_QUIT_QUESTION | GENERAL_LETTER_COPY_TO_PM);
    EXPECT_TRUE(s.boardTreeView);  // "5"
    // The dot is the character stored as CR. A reader that took the password as a text line would
    // stop there, lose the dot and misplace the colours behind it.
    EXPECT_TRUE(checkProgramPassword(s, "abcd."));
    EXPECT_FALSE(checkProgramPassword(s, "ABCD"));
    // The colours follow the obscured characters directly.
    EXPECT_EQ(s.colourBackground, 15790320u);
    // In hex the two colours are 0xF0F0F0 and 0xFF00FF.
    EXPECT_EQ(s.colourQuote1, 16711935u);
    EXPECT_EQ(s.fontName, "Courier");

    const PointData& p = f.point;
    EXPECT_EQ(p.boxName, "KISTE");
    EXPECT_EQ(p.boxPassword, "geheim");
    EXPECT_EQ(p.userName, "Häns");
    EXPECT_EQ(p.modemFlags, MODEM_RTS_CTS | MODEM_USE_CAPI);
    // Bit 31 is set, so the value must come through as unsigned.
    EXPECT_EQ(p.sysopFlags, 0x80000005u);
    EXPECT_EQ(p.transferProtocol, 7);
    EXPECT_EQ(p.packerExtension, ".ZIP");
    // The file ends before the maps lines, so these texts are the built-in defaults.
    EXPECT_EQ(p.mapsUserName, "MAPS");
    EXPECT_EQ(p.mapsListReplySubject, "RE: LIST OTHER BRETTER");
    EXPECT_EQ(p.mapsHoldOffSubject, "HOLD OFF");
    EXPECT_EQ(p.ownIsdnNumber, "");
    EXPECT_EQ(p.referenceDate, 0x12345678u);
    EXPECT_EQ(p.loginFormat, 1);

    EXPECT_EQ(f.reserved, -1234);  // point data line 19 comes last
    // Follows MODEM_RTS_CTS in the modemFlags just read.
    EXPECT_TRUE(f.rtsCts);
    // Depends on the day of the run, so it is compared with the function and not with a fixed
    // number.
    EXPECT_EQ(f.currentZone, zoneForToday(s));
}

TEST(LoadSettings, AcceptsBareLineFeeds) {
    std::string crlf = test::fixture("lori0_earlier.dat");
    std::string lf;
    for (char c : crlf) {
        // Dropping every CR leaves the same lines with bare LF ends. Both loads start from equal
        // defaults, so a difference in the point data can only come from the line ends.
        if (c != '\r') {
            lf += c;
        }
    }
    test::TempDir a;
    test::TempDir b;
    test::writeFile(a.path() + "lori0.dat", crlf);
    test::writeFile(b.path() + "lori0.dat", lf);
    SettingsFiles fa;
    SettingsFiles fb;
    loadSettings(fa, a.path());
    EXPECT_EQ(loadSettings(fb, b.path()).point, FileLoad::Loaded);
    EXPECT_EQ(fa.point, fb.point);
}

TEST(LoadSettings, BooleanIsAnyNonZeroNumber) {
    const struct {
        const char* line;
        bool value;
    } rows[] = {{"-1", true}, {"1", true}, {"5", true}, {"0", false}};
    for (const auto& row : rows) {
        test::TempDir dir;
        test::writeFile(dir.path() + "glori.dat", lines(test::globalLinesUpToTreeView(row.line)));
        SettingsFiles f;
        // Preset to the opposite, so a load that leaves the switch alone fails the row.
        f.settings.boardTreeView = !row.value;
        EXPECT_EQ(loadSettings(f, dir.path()).global, FileLoad::Loaded);
        EXPECT_EQ(f.settings.boardTreeView, row.value) << row.line;
    }
}

TEST(LoadSettings, FileEndingAfterEditorKeepsTheOptionalValues) {
    test::TempDir dir;
    test::writeFile(dir.path() + "glori.dat", lines(test::globalBaseLines()));
    SettingsFiles f;
    // Values that come after the editor line. A file may end there and still count as loaded, and
    // these presets must then survive.
    f.settings.pgpDirectory = "kept";
    f.settings.midCounter = 5;
    f.settings.colourText = 0x123456;
    f.reserved = 8;
    EXPECT_EQ(loadSettings(f, dir.path()).global, FileLoad::Loaded);
    EXPECT_EQ(f.settings.editorProgram, "editor");
    EXPECT_EQ(f.settings.pgpDirectory, "kept");
    EXPECT_EQ(f.settings.midCounter, 5);
    EXPECT_EQ(f.settings.colourText, 0x123456u);
    EXPECT_EQ(f.reserved, 8);
}

TEST(LoadSettings, PointDataEndingEarlyGetsDefaultsOnlyForWhatIsMissing) {
    const struct {
        const char* name;
        std::vector<std::string> tail;  // after line 26
        bool mapsDefaults;
        std::int32_t pointReserved;
        // Written as a signed number and kept as unsigned: "-100" becomes 4294967196.
        std::uint32_t referenceDate;
    } rows[] = {
        {"after line 26", {}, true, 0, 77},
        {"after line 27", {"5"}, true, 5, 77},
        {"after line 38",
         {"5", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10", "-100"},
         false,
         5,
         static_cast<std::uint32_t>(-100)},
    };
    for (const auto& row : rows) {
        std::vector<std::string> v = test::pointBaseLines();
        v.insert(v.end(), row.tail.begin(), row.tail.end());
        test::TempDir dir;
        test::writeFile(dir.path() + "lori0.dat", lines(v));
        SettingsFiles f;
        f.point.referenceDate = 77;
        f.point.loginFormat = 1;
        f.point.ownIsdnNumber = "999";
        f.pointReserved = 3;
        EXPECT_EQ(loadSettings(f, dir.path()).point, FileLoad::Loaded) << row.name;
        EXPECT_EQ(f.point.mapsUserName, row.mapsDefaults ? "MAPS" : "M1") << row.name;
        EXPECT_EQ(f.point.mapsHoldOffSubject, row.mapsDefaults ? "HOLD OFF" : "M10") << row.name;
        EXPECT_EQ(f.pointReserved, row.pointReserved) << row.name;
        EXPECT_EQ(f.point.referenceDate, row.referenceDate) << row.name;
        EXPECT_EQ(f.point.loginFormat, 1) << row.name;
        EXPECT_EQ(f.point.ownIsdnNumber, "") << row.name;
    }
}

// A damaged glori.dat: reading stops at the fault, what was read stays, the rest
// keeps its value, the point data are still read, and the first save keeps a copy.
TEST(LoadSettings, DamagedGlobalFileKeepsWhatWasRead) {
    std::vector<std::string> midCounterBad = test::globalLinesUpToTreeView("-1");
    // Index 19 is the filter count. Raising it to 1 needs one entry, inserted at index 20, which
    // pushes midCounter to index 21, where the bad number goes.
    midCounterBad[14 + 5] = "1";
    midCounterBad.insert(midCounterBad.begin() + 14 + 6, "a@b");
    midCounterBad[14 + 7] = "4x2";
    std::vector<std::string> passwordCut = test::globalLinesUpToTreeView("-1");
    // Announces a password of 50 characters; the row below supplies only "abc".
    passwordCut.push_back("50");
    const struct {
        const char* name;
        std::string bytes;
        std::function<void(const SettingsFiles&)> check;
    } rows[] = {
        {"not a number where midCounter is due", lines(midCounterBad),
         [](const SettingsFiles& f) {
             EXPECT_EQ(f.settings.filterCount, 1);
             EXPECT_EQ(f.settings.filterEntry[0], "a@b");
             // "4x2" is refused as a whole and not read as 4, so the preset stays.
             EXPECT_EQ(f.settings.midCounter, 1000);
             EXPECT_EQ(f.settings.generalFlags, 0u);
             // The file does hold "-1" for this, but behind the fault, so it is not reached.
             EXPECT_FALSE(f.settings.boardTreeView);
         }},
        {"ends inside the unconditional part", "0\r\nReal\r\nPost\r\n",
         [](const SettingsFiles& f) {
             EXPECT_EQ(f.settings.postalAddress, "Post");
             EXPECT_EQ(f.settings.telephone, "kept");
         }},
        {"e-mail list cut after one entry", "2\r\na@b\r\nc\r\nx@y\r\n",
         [](const SettingsFiles& f) {
             // The count says 2, but the second address has no comment line. Only complete pairs
             // count.
             EXPECT_EQ(f.settings.emailCount, 1);
             EXPECT_EQ(f.settings.emailAddress[0], "a@b");
             EXPECT_EQ(f.settings.realName, "kept");
         }},
        {"password longer than the file", lines(passwordCut) + "abc",
         [](const SettingsFiles& f) {
             // The line before the password was read and stays; the password is dropped whole,
             // without the three characters found.
             EXPECT_TRUE(f.settings.boardTreeView);
             EXPECT_EQ(f.settings.programPassword, "");
             EXPECT_EQ(f.settings.colourBackground, DEFAULT_COLOUR_BACKGROUND);
         }},
        {"count beyond int16", "70000\r\n",
         [](const SettingsFiles& f) { EXPECT_EQ(f.settings.emailCount, 0); }},
        {"negative count", "-2\r\nReal\r\n",
         [](const SettingsFiles& f) { EXPECT_EQ(f.settings.realName, "kept"); }},
        {"binary garbage", std::string("\0\xff\r\n\x80", 5),
         [](const SettingsFiles& f) { EXPECT_EQ(f.settings.realName, "kept"); }},
    };
    // The out-of-range counts must be faults and not be converted: 70000 cut to 16 bits would pass
    // as 4464, and -2 must not be taken as an empty list, or "Real" would become the name.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        test::writeFile(dir.path() + "glori.dat", row.bytes);
        test::writeFile(dir.path() + "lori0.dat", lines(test::pointBaseLines()));
        SettingsFiles f;
        // Presets that differ from the files' texts, so that a kept value can be told from a read
        // one.
        f.settings.realName = "kept";
        f.settings.telephone = "kept";
        f.settings.midCounter = 1000;
        const SettingsLoadResult r = loadSettings(f, dir.path());
        EXPECT_EQ(r.global, FileLoad::Damaged);
        EXPECT_EQ(r.point, FileLoad::Loaded);
        EXPECT_EQ(f.point.boxName, "BOX");
        row.check(f);

        // Makes the saved file differ from the damaged one, so the copy can only hold the right
        // bytes if it was taken before writing.
        f.settings.editorProgram = "changed";
        ASSERT_TRUE(saveSettings(f, dir.path()));
        EXPECT_EQ(test::readFile(dir.path() + "glori.dat.bak"), row.bytes);
        // The copy is made once, before the first save only.
        ASSERT_TRUE(saveSettings(f, dir.path()));
        // A second copy would replace the damaged original with the file the first save wrote.
        EXPECT_EQ(test::readFile(dir.path() + "glori.dat.bak"), row.bytes);
    }
}

TEST(LoadSettings, DamagedPointDataKeepsTheRtsCtsSwitch) {
    std::vector<std::string> v = test::pointBaseLines();
    v[15] = "0";       // modemFlags without RTS/CTS
    v[18] = "kaputt";  // line 19
    v.resize(22);
    test::TempDir dir;
    const std::string bytes = lines(v);
    test::writeFile(dir.path() + "lori0.dat", bytes);
    SettingsFiles f;
    f.rtsCts = true;
    f.point.sysopImportFile = "kept";
    EXPECT_EQ(loadSettings(f, dir.path()).point, FileLoad::Damaged);
    EXPECT_EQ(f.point.modemFlags, 0u);
    EXPECT_EQ(f.point.dialCommand, "ATDT");
    EXPECT_EQ(f.point.sysopImportFile, "kept");
    // modemFlags now lacks the bit, yet the switch stays on: it is not derived from point data
    // that turned out damaged.
    EXPECT_TRUE(f.rtsCts);
    ASSERT_TRUE(saveSettings(f, dir.path()));
    EXPECT_EQ(test::readFile(dir.path() + "lori0.dat.bak"), bytes);
}

// Counts above 1001 never come from this program: every entry is read so the later
// values stay in place, the first 1001 are kept, and the original is copied on save.
TEST(LoadSettings, OverfullEmailListKeepsTheFirst1001) {
    // One entry more than the list holds, each made of an address line and a comment line.
    std::vector<std::string> v = {"1002"};
    for (int i = 0; i < 1002; ++i) {
        v.push_back("a" + std::to_string(i));
        v.push_back("c" + std::to_string(i));
    }
    std::vector<std::string> rest = test::globalLinesUpToTreeView("-1");
    // Skips the base lines' own e-mail count, since v starts with its own.
    v.insert(v.end(), rest.begin() + 1, rest.end());
    test::TempDir dir;
    test::writeFile(dir.path() + "glori.dat", lines(v));
    SettingsFiles f;
    EXPECT_EQ(loadSettings(f, dir.path()).global, FileLoad::Damaged);
    EXPECT_EQ(f.settings.emailCount, EMAIL_LIST_CAPACITY);
    // Index 1000 is the last of the 1001 kept entries; a1001 and c1001 are read and dropped.
    EXPECT_EQ(f.settings.emailComment[1000], "c1000");
    // Shows that all 2004 entry lines were consumed. Stopping after 1001 entries would make
    // "a1001" the name.
    EXPECT_EQ(f.settings.realName, "Real");
    EXPECT_TRUE(f.settings.boardTreeView);
    // The dropped entry would be lost with the next save, so the original is marked for copying.
    EXPECT_TRUE(f.globalBackupPending);
}

TEST(LoadSettings, MissingFilesChangeNothingButTheFreeSlot) {
    test::TempDir dir;
    SettingsFiles f = test::populatedSettings();
    const SettingsFiles before = f;
    // Set after the copy was taken. The directory is empty, so slot 4 is a free one.
    f.activeBox = 4;
    EXPECT_EQ(loadSettings(f, dir.path()).global, FileLoad::Missing);
    EXPECT_EQ(f.settings, before.settings);
    EXPECT_EQ(f.point.boxName, before.point.boxName);
    EXPECT_EQ(f.point.mapsAddSubject, before.point.mapsAddSubject);
    EXPECT_EQ(f.point.referenceDate, before.point.referenceDate);
    EXPECT_EQ(f.reserved, before.reserved);
    // Reset like the password below, while the global reserved value above is kept.
    EXPECT_EQ(f.pointReserved, 0);
    // A free slot never inherits the previous box's password.
    EXPECT_EQ(f.point.boxPassword, "");
}

TEST(LoadSettings, FirstStartGetsTheMapsDefaults) {
    test::TempDir dir;
    SettingsFiles f;
    loadSettings(f, dir.path());
    EXPECT_EQ(f.point.mapsUserName, "MAPS");
    EXPECT_EQ(f.point.mapsListSubject, "LIST OTHER BRETTER");
    EXPECT_EQ(f.point.mapsHoldOffSubject, "HOLD OFF");
}

}  // namespace
}  // namespace lv
