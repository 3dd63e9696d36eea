// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/time_zone.h"

#include <ctime>
#include <string_view>

#include "settings/settings.h"

namespace lv {

namespace {

// The number that the part's leading digits give; 0 for an empty or non-numeric part.
int leadingNumber(const std::string& text, std::size_t start) {
    // Takes at most two digits: "31.03." gives 31 at position 0 and 3 at position 3. One-digit
    // parts shift the text: "5.3." has a '.' at position 3, so its month is 0.
    int value = 0;
    for (std::size_t i = start; i < start + 2 && i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            break;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

// The result refers to a string inside settings and is valid only as long as that lives unchanged.
const std::string& zoneForDate(int day, int month, const Settings& settings) {
    const int summerDay = leadingNumber(settings.summerStart, 0);
    const int summerMonth = leadingNumber(settings.summerStart, 3);
    const int winterDay = leadingNumber(settings.winterStart, 0);
    const int winterMonth = leadingNumber(settings.winterStart, 3);
    bool summer;
    if (month == summerMonth) {
        summer = day >= summerDay;
    } else if (month == winterMonth) {
        // Each start day belongs to the new season: with winter from "31.10.", October 30 is
        // summer and October 31 winter.
        summer = day < winterDay;
    } else {
        summer = summerMonth < month && month < winterMonth;
    }
    return summer ? settings.summerZone : settings.winterZone;
}

const std::string& zoneForToday(const Settings& settings) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0, the months in the settings from 1.
    return zoneForDate(local.tm_mday, local.tm_mon + 1, settings);
}

}  // namespace lv
