// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/timestamp.h"

#include <ctime>

namespace lv {

namespace {

// Decimal value of text[pos .. pos + count), or -1 when a byte is not a digit.
int digitsAt(std::string_view text, std::size_t pos, std::size_t count) {
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        // The caller must have checked the length, as text[i] is read without a bounds check.
        value = value * 10 + (c - '0');
    }
    return value;
}

void appendTwoDigits(std::string& out, int value) {
    // The remainder keeps each character a digit: 7 gives "07", and 123 would give "23".
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

PackedTimestamp timestampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int year = local.tm_year + 1900;
    if (year < TIMESTAMP_FIRST_YEAR) {
        year = TIMESTAMP_FIRST_YEAR;
    } else if (year > TIMESTAMP_LAST_YEAR) {
        year = TIMESTAMP_LAST_YEAR;
    }
    // tm_sec may be 60 on a leap second; the field holds 0..59.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return packTimestamp(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         second);
}

PackedTimestamp parseTimestamp(std::string_view text) {
    if (text.size() != TIMESTAMP_TEXT_LENGTH) {
        return 0;
    }
    const int day = digitsAt(text, 0, 2);
    const int month = digitsAt(text, 3, 2);
    const int year = digitsAt(text, 6, 4);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    // A field with a non-digit arrives here as -1, which is below each lower bound, so it needs no
    // test of its own.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < TIMESTAMP_FIRST_YEAR ||
        year > TIMESTAMP_LAST_YEAR || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return 0;
    }
    return packTimestamp(year, month, day, hour, minute, second);
}

std::string formatDate(PackedTimestamp t) {
    std::string out;
    out.reserve(10);
    appendTwoDigits(out, timestampDay(t));
    out.push_back('.');
    appendTwoDigits(out, timestampMonth(t));
    out.push_back('.');
    const int year = timestampYear(t);
    // The year goes out in two halves: 2024 gives 20 and 24.
    appendTwoDigits(out, year / 100);
    appendTwoDigits(out, year % 100);
    return out;
}

std::string formatTimestamp(PackedTimestamp t) {
    std::string out = formatDate(t);
    out.push_back(' ');
    appendTwoDigits(out, timestampHour(t));
    out.push_back(':');
    appendTwoDigits(out, timestampMinute(t));
    out.push_back(':');
    appendTwoDigits(out, timestampSecond(t));
    return out;
}

int holdDayNumber(PackedTimestamp t) {
    const int month = timestampMonth(t);
    // The month field has four bits and can hold 0 to 15, while the table has 13 entries; the test
    // keeps a damaged value from reading past its end.
    const int before = month >= 1 && month <= 12 ? daysBeforeMonth[month] : 0;
    // 1 March 1981 gives 1 * 365 + 59 + 1 = 425. 29 February has the same number as 1 March,
    // because the table knows no leap day.
    return static_cast<int>(t >> 26) * 365 + before + timestampDay(t);
}

bool holdTimeExpired(PackedTimestamp arrival, int holdDays, PackedTimestamp now) {
    // The last day of the hold time still counts as held: arrival on day 425 with 10 days to hold
    // expires from day 436 on, not on 435. The time of day plays no part.
    return holdDayNumber(now) > holdDayNumber(arrival) + holdDays;
}

}  // namespace lv
