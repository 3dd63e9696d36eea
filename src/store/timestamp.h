// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PackedTimestamp: a local date and time packed into 32 bits so that values compare in
// time order as unsigned numbers. Used for arrival times, last arrivals and the
// reference date.
//
//   bits  0- 5 seconds 0-59      bits 17-21 day 1-31
//   bits  6-11 minutes 0-59      bits 22-25 month 1-12
//   bits 12-16 hours 0-23        bits 26-31 year - 1980 (1980..2043)

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lv {

using PackedTimestamp = std::uint32_t;

inline constexpr int TIMESTAMP_FIRST_YEAR = 1980;
inline constexpr int TIMESTAMP_LAST_YEAR = 1980 + 63;
// Length of the text form "DD.MM.YYYY HH:MM:SS".
inline constexpr std::size_t TIMESTAMP_TEXT_LENGTH = 19;

// Packs the fields without checking them; each field is masked to its bit width.
constexpr PackedTimestamp packTimestamp(int year, int month, int day, int hour, int minute,
                                        int second) {
    return (static_cast<PackedTimestamp>((year - TIMESTAMP_FIRST_YEAR) & 0x3F) << 26) |
           (static_cast<PackedTimestamp>(month & 0x0F) << 22) |
           (static_cast<PackedTimestamp>(day & 0x1F) << 17) |
           (static_cast<PackedTimestamp>(hour & 0x1F) << 12) |
           (static_cast<PackedTimestamp>(minute & 0x3F) << 6) |
           static_cast<PackedTimestamp>(second & 0x3F);
}

constexpr int timestampYear(PackedTimestamp t) {
    return static_cast<int>(t >> 26) + TIMESTAMP_FIRST_YEAR;
}
constexpr int timestampMonth(PackedTimestamp t) {
    return static_cast<int>((t >> 22) & 0x0F);
}
constexpr int timestampDay(PackedTimestamp t) {
    return static_cast<int>((t >> 17) & 0x1F);
}
constexpr int timestampHour(PackedTimestamp t) {
    return static_cast<int>((t >> 12) & 0x1F);
}
constexpr int timestampMinute(PackedTimestamp t) {
    return static_cast<int>((t >> 6) & 0x3F);
}
constexpr int timestampSecond(PackedTimestamp t) {
    return static_cast<int>(t & 0x3F);
}

// The current local date and time. A year outside 1980..2043 is clamped into it.
PackedTimestamp timestampNow();

// Packs "DD.MM.YYYY HH:MM:SS" (exactly 19 characters). Any other length gives 0, and so
// does a text whose fields are not decimal digits or lie outside their ranges (day 1-31,
// month 1-12, year 1980-2043, hour 0-23, minutes and seconds 0-59), so that a mistyped
// date can never spill into a neighbouring bit field.
PackedTimestamp parseTimestamp(std::string_view text);

// "DD.MM.YYYY HH:MM:SS": two-digit fields and a four-digit year.
std::string formatTimestamp(PackedTimestamp t);

// "DD.MM.YYYY", the date part of formatTimestamp (board comments "erstellt am: ...").
std::string formatDate(PackedTimestamp t);

// Days of the year before each month, index 1..12 (index 0 unused); leap days are not
// counted by the hold-time arithmetic.
inline constexpr std::array<int, 13> daysBeforeMonth = {0,   0,   31,  59,  90,  120, 151,
                                                        181, 212, 243, 273, 304, 334};

// The hold-time day number of t: year field * 365 + daysBeforeMonth[month] + day.
// A month outside 1..12 (a damaged value) counts as no days before it.
int holdDayNumber(PackedTimestamp t);

// True when a message that arrived at `arrival` has outlived `holdDays` at `now`:
// holdDayNumber(now) > holdDayNumber(arrival) + holdDays. holdDays 0 means "keep for
// ever" to the callers; this function only does the arithmetic.
bool holdTimeExpired(PackedTimestamp arrival, int holdDays, PackedTimestamp now);

}  // namespace lv
