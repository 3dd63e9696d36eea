// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Checks how a box's slot number becomes its file names, and how the numbered point data files are
// listed by box name or searched for one. The listing and search tests write small files into a
// fresh temporary directory, some in UTF-8 and some in CP1252, and expect UTF-8 names or a slot
// number back.
TEST(BoxFileNames, CarryTheSlotNumber) {
    EXPECT_EQ(pointDataFileName(3), "lori3.dat");
    EXPECT_EQ(boardListFileName(3), "lorb3.dat");
    EXPECT_EQ(messageDirName(3), "msgs3/");
    EXPECT_EQ(resumeDirName(3), "resume3/");
    EXPECT_EQ(outgoingBufferFileName(3), "lora3.puf");
    EXPECT_EQ(mapsListFileName(3), "maps3.lst");
    // Slot 0 has no digit; slot 9 replaces the last letter, so the stem keeps eight characters.
    EXPECT_EQ(signatureFileName(0), "signatur.txt");
    EXPECT_EQ(signatureFileName(9), "signatu9.txt");
}

TEST(ListBoxSlots, ShowsNamesAndFreeSlots) {
    test::TempDir dir;
    test::writeFile(dir.path() + "lori0.dat", "Alpha\r\n.zer\r\n");
    // An empty first line makes the slot free, just like a missing file.
    test::writeFile(dir.path() + "lori3.dat", "\r\n.zer\r\n");
    test::writeFile(dir.path() + "lori5.dat", "B\xe4r\r\n");  // CP1252 of an earlier file
    const auto slots = listBoxSlots(dir.path());
    EXPECT_EQ(slots[0], "Alpha");
    EXPECT_EQ(slots[3], "- frei -");
    EXPECT_EQ(slots[5], "Bär");
    for (int n : {1, 2, 4, 6, 7, 8, 9}) {
        EXPECT_EQ(slots[n], "- frei -") << n;
    }
}

TEST(FindBoxByName, ComparesUpperCasedWithUmlauts) {
    test::TempDir dir;
    test::writeFile(dir.path() + "lori1.dat", "Kiste\r\n");
    test::writeFile(dir.path() + "lori2.dat", "Mülheim\r\n");
    test::writeFile(dir.path() + "lori4.dat", "S\xfc\x64\r\n");  // "Süd" in CP1252
    EXPECT_EQ(findBoxByName(dir.path(), "MÜLHEIM"), 2);
    EXPECT_EQ(findBoxByName(dir.path(), "KISTE"), 1);
    EXPECT_EQ(findBoxByName(dir.path(), "SÜD"), 4);
    // No match gives 0; Ü is not treated as U.
    EXPECT_EQ(findBoxByName(dir.path(), "MULHEIM"), 0);
    EXPECT_EQ(findBoxByName(dir.path(), "Kiste"), 0);  // the argument comes upper-cased
}

}  // namespace
}  // namespace lv
