#include "app/sort_settings.h"

#include "zconnect/sort_settings.h"

namespace lv {

SortSettings sortSettingsFor(const App& app) {
    return sortSettingsFrom(app.settings.settings, app.settings.point, app.defaultHoldDays);
}

}  // namespace lv
