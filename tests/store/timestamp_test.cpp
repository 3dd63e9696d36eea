// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/timestamp.h"

#include <gtest/gtest.h>

namespace lv {
namespace {

// Tests packed timestamps, from text to number and back, and the hold time rule built on them. The
// year counts from 1980 in six bits, which gives the range 1980 to 2043, and the fields run from
// year down to second, so a later time is a larger number. Hold times are reckoned in whole days
// with a simplified day number.
struct TextRow {
    const char* name;
    const char* text;
    PackedTimestamp packed;
};

// Packed values worked out by hand from the bit layout.
constexpr TextRow kRoundTrips[] = {
    {"FebruaryAfternoon1999", "01.02.1999 13:45:07", 0x4C82DB47},
    {"FirstRepresentable", "01.01.1980 00:00:00", 0x00420000},
    {"LastRepresentable", "31.12.2043 23:59:59", 0xFF3F7EFB},
    {"TopBitSetFrom2012", "01.01.2012 00:00:00", 0x80420000},
};

TEST(Timestamp, ParsesAndFormatsTheTextForm) {
    // For 01.02.1999 13:45:07 the fields are year 19 (6 bits), month 2 (4), day 1 (5), hour 13
    // (5), minute 45 (6) and second 7 (6): 010011 0010 00001 01101 101101 000111, or 0x4C82DB47.
    for (const TextRow& row : kRoundTrips) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseTimestamp(row.text), row.packed);
        EXPECT_EQ(formatTimestamp(row.packed), row.text);
    }
}

TEST(Timestamp, TextsThatAreNoDateGiveZero) {
    const struct {
        const char* name;
        const char* text;
    } rows[] = {
        {"EighteenCharacters", "01.02.1999 13:45:0"}, {"TwentyCharacters", "01.02.1999 13:45:070"},
        {"TwoDigitYear", "01.02.99 13:45:07"},        {"Empty", ""},
        {"LetterInDay", "0x.02.1999 13:45:07"},       {"MonthThirteen", "01.13.1999 13:45:07"},
        {"DayZero", "00.02.1999 13:45:07"},           {"YearBefore1980", "01.02.1979 13:45:07"},
        {"YearAfter2043", "01.02.2044 13:45:07"},     {"Hour24", "01.02.1999 24:00:00"},
        {"Second60", "01.02.1999 13:45:60"},
    };
    // Zero is free to mean "no date", since the earliest valid time already packs to 0x00420000.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseTimestamp(row.text), 0u);
    }
}

TEST(Timestamp, ComparesInTimeOrderAcrossTheTopBit) {
    const char* ordered[] = {"01.01.1980 00:00:00", "31.12.1999 23:59:59", "01.01.2000 00:00:00",
                             "31.12.2011 23:59:59", "01.01.2012 00:00:00", "01.01.2012 00:00:01",
                             "31.12.2043 23:59:59"};
    // From 2012 on the year field is 32 or more and sets the top bit. The order holds only while
    // the values are compared unsigned.
    for (std::size_t i = 1; i < std::size(ordered); ++i) {
        EXPECT_LT(parseTimestamp(ordered[i - 1]), parseTimestamp(ordered[i])) << ordered[i];
    }
}

TEST(Timestamp, FormatDateIsTheDatePart) {
    EXPECT_EQ(formatDate(parseTimestamp("09.03.2026 08:07:06")), "09.03.2026");
}

TEST(Timestamp, NowIsAValidTimestamp) {
    const PackedTimestamp now = timestampNow();
    EXPECT_EQ(parseTimestamp(formatTimestamp(now)), now);
}

TEST(HoldTime, ExpiresWhenTheDayNumberPassesArrivalPlusHoldDays) {
    const struct {
        const char* name;
        const char* arrival;
        int holdDays;
        const char* now;
        bool expired;
    } rows[] = {
        {"SevenDaysOnTheEighth", "01.03.2026 12:00:00", 7, "08.03.2026 23:59:59", false},
        {"SevenDaysOnTheNinth", "01.03.2026 12:00:00", 7, "09.03.2026 00:00:00", true},
        {"AcrossNewYearNotYet", "28.12.2020 10:00:00", 7, "04.01.2021 10:00:00", false},
        {"AcrossNewYear", "28.12.2020 10:00:00", 7, "05.01.2021 10:00:00", true},
        // 29 February is not counted: 28.02 + 1 day is already 1 March.
        {"LeapDayNotCounted", "28.02.2020 10:00:00", 1, "01.03.2020 10:00:00", false},
        {"LeapDayNotCountedNextDay", "28.02.2020 10:00:00", 1, "02.03.2020 10:00:00", true},
        {"SameDay", "05.05.2025 00:00:00", 0, "05.05.2025 23:59:59", false},
    };
    // A message expires once the day number of now is greater than that of the arrival plus the
    // hold days. 1 March 2026 is 16850, plus 7 is 16857: 8 March equals it, 9 March passes it. The
    // time of day plays no part.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            holdTimeExpired(parseTimestamp(row.arrival), row.holdDays, parseTimestamp(row.now)),
            row.expired);
    }
}

TEST(HoldTime, DayNumberUsesTheFixedMonthTable) {
    // year field 46 (2026) * 365 + 59 (before March) + 9
    EXPECT_EQ(holdDayNumber(parseTimestamp("09.03.2026 00:00:00")), 46 * 365 + 59 + 9);
    // 1980 was a leap year, yet its last day is number 365.
    EXPECT_EQ(holdDayNumber(parseTimestamp("31.12.1980 00:00:00")), 334 + 31);
}

}  // namespace
}  // namespace lv
