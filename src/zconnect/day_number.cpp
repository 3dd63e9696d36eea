// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/day_number.h"

#include <array>

namespace lv {
namespace {

// Turns a DD.MM.YYYY text into a running day count by adding up whole years, the months before and
// the day, and names a weekday from such a count modulo 7.
constexpr std::array<std::string_view, 7> WEEKDAYS{"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                                   "Donnerstag", "Freitag", "Samstag"};
constexpr std::array<int, 12> DAYS_BEFORE_MONTH{0,   31,  59,  90,  120, 151,
                                                181, 212, 243, 273, 304, 334};
constexpr int FIRST_YEAR = 1900;

constexpr bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The digits at date[at, at + length) as a number; -1 when one is not a digit.
int digits(std::string_view date, std::size_t at, std::size_t length) {
    int v = 0;
    for (std::size_t k = at; k < at + length; ++k) {
        if (date[k] < '0' || date[k] > '9')
            return -1;
        v = v * 10 + (date[k] - '0');
    }
    return v;
}

}  // namespace

int dayNumber(std::string_view date) {
    // The length test comes first because the fixed positions are read unchecked; text after the
    // tenth character is ignored.
    if (date.size() < 10 || date[2] != '.' || date[5] != '.')
        return -1;
    const int day = digits(date, 0, 2);
    int month = digits(date, 3, 2);
    const int year = digits(date, 6, 4);
    if (day < 0 || month < 0 || year < 0)
        return -1;
    // Keeps the table index below within 0 to 11.
    month = month < 1 ? 1 : month > 12 ? 12 : month;
    int n = 0;
    // Whole 400-year cycles first, so that a year 9999 costs no more than 1999.
    int y = FIRST_YEAR;
    constexpr int CYCLE_YEARS = 400;
    // 400 * 365 plus 97 leap days, whichever year the cycle starts in.
    constexpr int CYCLE_DAYS = 146097;
    while (year - y >= CYCLE_YEARS) {
        n += CYCLE_DAYS;
        y += CYCLE_YEARS;
    }
    for (; y < year; ++y) n += leapYear(y) ? 366 : 365;
    n += DAYS_BEFORE_MONTH[static_cast<std::size_t>(month - 1)];
    // The table gives February 28 days, so 01.03.2000 is 36524 + 59 + 1 + 1 = 36585.
    if (month >= 3 && leapYear(year))
        ++n;
    return n + day;
}

std::string_view weekdayName(int n) {
    const int r = n % 7;
    // The remainder of a negative n is negative or zero: -1 becomes 6, "Samstag".
    return WEEKDAYS[static_cast<std::size_t>(r < 0 ? r + 7 : r)];
}

}  // namespace lv
