// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The day count and weekday names the receipts use for their dates.

#include <string_view>

namespace lv {

// The number of the day DD.MM.YYYY counted from 1 January 1900 (day 1), by the
// Gregorian leap rule. A month below 1 counts as January, one above 12 as December; the
// day is added as written. -1 when the text is not of that form (digits at the places).
int dayNumber(std::string_view date);

// "Sonntag" for n modulo 7 = 0, "Montag" for 1, ... "Samstag" for 6; so dayNumber's
// day 1 (1 January 1900) is a Monday.
std::string_view weekdayName(int n);

}  // namespace lv
