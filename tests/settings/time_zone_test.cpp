// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/time_zone.h"

#include <gtest/gtest.h>

#include "settings/settings.h"

namespace lv {
namespace {

// Checks in a table which of the two zones applies on a given day and month. Each row sets the
// start days of summer and winter as "dd.mm." texts, and the loop compares the zone chosen with
// the expected one. The year plays no part.
struct ZoneRow {
    const char* name;
    const char* summerStart;
    const char* winterStart;
    int day;
    int month;
    bool summer;
};

TEST(ZoneForDate, ChoosesSummerOrWinter) {
    // In the shared month, 15 May lies after the winter day but before 20 May, so it is still
    // winter. For "xx.yy." the summer start becomes day 0 of month 0, so 1 July lies behind it and
    // before October: summer.
    const ZoneRow rows[] = {
        {"day before summer start", "29.03.", "25.10.", 28, 3, false},
        {"summer start", "29.03.", "25.10.", 29, 3, true},
        {"day before winter start", "29.03.", "25.10.", 24, 10, true},
        {"winter start", "29.03.", "25.10.", 25, 10, false},
        {"april", "29.03.", "25.10.", 1, 4, true},
        {"september", "29.03.", "25.10.", 30, 9, true},
        {"november", "29.03.", "25.10.", 1, 11, false},
        {"february", "29.03.", "25.10.", 28, 2, false},
        {"january", "29.03.", "25.10.", 1, 1, false},
        // Both starts in one month: only the summer start day counts.
        {"same month before summer day", "20.05.", "10.05.", 15, 5, false},
        {"same month from summer day", "20.05.", "10.05.", 20, 5, true},
        {"same month before winter day", "20.05.", "10.05.", 5, 5, false},
        {"both empty", "", "", 1, 7, false},
        {"non-numeric parts count as 0", "xx.yy.", "25.10.", 1, 7, true},
    };
    for (const ZoneRow& row : rows) {
        Settings s;
        s.summerZone = "S+2";
        s.winterZone = "W+1";
        s.summerStart = row.summerStart;
        s.winterStart = row.winterStart;
        // The row name is printed on failure, and the remaining rows still run.
        EXPECT_EQ(zoneForDate(row.day, row.month, s), row.summer ? "S+2" : "W+1") << row.name;
    }
}

}  // namespace
}  // namespace lv
