// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/sort_settings.h"

#include <algorithm>

#include "platform/encoding.h"

namespace lv {

// Fills a fresh SortSettings by copying the box's values, testing single bits of generalFlags and
// converting the filter entries one by one.
SortSettings sortSettingsFrom(const Settings& settings, const PointData& point, int holdDays) {
    SortSettings out;
    out.boxName = point.boxName;
    out.userName = point.userName;
    out.unpackCommand = point.unpackCommand;
    out.packerExtension = point.packerExtension;
    out.createCrossposts = (settings.generalFlags & GENERAL_CROSS_POSTINGS) != 0;
    out.copyOwnMailToPm = (settings.generalFlags & GENERAL_LETTER_COPY_TO_PM) != 0;
    out.holdDaysForNewBoards = holdDays;
    // The stored count is held to the array's bounds: -1 gives no entries, and a count above the
    // array's size stops at its last entry.
    const int count =
        std::clamp(settings.filterCount, 0, static_cast<int>(settings.filterEntry.size()));
    for (int i = 0; i < count; ++i) {
        out.filterEntries.push_back(utf8ToOem(settings.filterEntry[static_cast<std::size_t>(i)]));
    }
    return out;
}

}  // namespace lv
