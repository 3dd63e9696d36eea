#include "app/sort_settings.h"

#include <algorithm>

namespace lv {

SortSettings sortSettingsFor(const App& app) {
    const Settings& s = app.settings.settings;
    const PointData& p = app.settings.point;
    SortSettings out;
    out.boxName = p.boxName;
    out.userName = p.userName;
    out.unpackCommand = p.unpackCommand;
    out.packerExtension = p.packerExtension;
    out.createCrossposts = (s.generalFlags & GENERAL_CROSS_POSTINGS) != 0;
    out.copyOwnMailToPm = (s.generalFlags & GENERAL_LETTER_COPY_TO_PM) != 0;
    int count = std::min<int>(s.filterCount, static_cast<int>(s.filterEntry.size()));
    out.filterEntries.assign(s.filterEntry.begin(), s.filterEntry.begin() + std::max(count, 0));
    out.holdDaysForNewBoards = app.defaultHoldDays;
    return out;
}

}  // namespace lv
