// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sort's values taken from the settings records.

#include "settings/settings.h"
#include "zconnect/sort.h"

namespace lv {

// Box and user name, unpacker and extension of the box, "XPostings einrichten",
// "Briefkopie in PM" and the filter entries in use. The settings hold UTF-8 while
// message headers are CP437, so the filter entries are converted to CP437 here.
SortSettings sortSettingsFrom(const Settings& settings, const PointData& point, int holdDays);

}  // namespace lv
