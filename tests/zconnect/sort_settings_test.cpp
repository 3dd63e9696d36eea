// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/sort_settings.h"

#include <gtest/gtest.h>

namespace lv {
namespace {

// Checks that a sort's settings are drawn from the right places: flags and filter list from
// Settings, names and packer from PointData, and the hold days from the plain argument. Filter
// entries also change from UTF-8 to CP437, because they are compared with raw header bytes.
TEST(SortSettingsFrom, TakesTheBoxValuesFlagsAndEntriesInUse) {
    Settings settings;
    PointData point;
    point.boxName = "BOX";
    point.userName = "anna";
    point.unpackCommand = "unzip -o -j -qq $A -d";
    point.packerExtension = ".ZIP";
    settings.generalFlags = GENERAL_CROSS_POSTINGS;
    settings.filterCount = 2;
    settings.filterEntry[0] = "spam@box.de";
    settings.filterEntry[1] = "\xc3\xa4rger@box.de";  // UTF-8 ä
    // Lies beyond filterCount, which is 2, and so must not be taken over.
    settings.filterEntry[2] = "nicht@benutzt";
    const SortSettings s = sortSettingsFrom(settings, point, 21);
    EXPECT_EQ(s.boxName, "BOX");
    EXPECT_EQ(s.userName, "anna");
    EXPECT_EQ(s.unpackCommand, "unzip -o -j -qq $A -d");
    EXPECT_EQ(s.packerExtension, ".ZIP");
    EXPECT_TRUE(s.createCrossposts);
    EXPECT_FALSE(s.copyOwnMailToPm);
    EXPECT_EQ(s.holdDaysForNewBoards, 21);
    // CP437 ä is 0x84, the byte a header carries.
    EXPECT_EQ(s.filterEntries, (std::vector<std::string>{"spam@box.de", "\x84rger@box.de"}));

    // Replaces the whole flag word, so the crossposting bit is gone and each flag is seen to drive
    // its own setting.
    settings.generalFlags = GENERAL_LETTER_COPY_TO_PM;
    settings.filterCount = 5000;  // a damaged count never reads past the list
    const SortSettings t = sortSettingsFrom(settings, point, 14);
    EXPECT_FALSE(t.createCrossposts);
    EXPECT_TRUE(t.copyOwnMailToPm);
    // The count of 5000 is cut to the size of the array.
    EXPECT_EQ(t.filterEntries.size(), settings.filterEntry.size());
}

}  // namespace
}  // namespace lv
