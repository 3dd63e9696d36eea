// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which time-zone suffix dates written now carry: summer or winter, from the two
// start dates "DD.MM." of the settings.

#include <string>

namespace lv {

struct Settings;

// summerZone when (month, day) lies in summer time, else winterZone. The summer start
// month is tested first, so with both starts in one month only the summer start day
// counts; with both starts empty it is always winter.
const std::string& zoneForDate(int day, int month, const Settings& settings);
// The same for today's local date.
const std::string& zoneForToday(const Settings& settings);

}  // namespace lv
