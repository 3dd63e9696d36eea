// SPDX-License-Identifier: GPL-3.0-or-later
#include "point_setup.h"

#include <filesystem>
#include <optional>

#include "app/box.h"

namespace lv::test {

// Gives call tests a known starting state on disk and in memory, then lets them check results by
// counting a board's records, reread from its files on each call.
void setUpPoint(App& app, const std::string& dataPath) {
    app.dataPath = dataPath;
    app.templateDir = dataPath + "dat/";
    for (const char* sub : {"dat", "kopien/rein", "kopien/raus", "temp", "temp2", "janus2"}) {
        std::filesystem::create_directories(dataPath + sub);
    }
    // Activating a slot fills app.settings.point itself, so the point fields are set afterwards.
    activateBox(app, 0);
    PointData& p = app.settings.point;
    p.boxName = TEST_BOX_NAME;
    p.domain = ".de";
    p.pointName = "PUNKT";
    p.userName = "ANNA";
    p.copiesIn = 2;
    p.copiesOut = 2;
    app.settings.currentZone = "S+1";
}

int recordsOnBoard(App& app, int index) {
    MessageList list;
    loadMessageList(app.ui, list, app.box.messageDir,
                    app.boards.boards[static_cast<std::size_t>(index)]);
    return recordCount(list);
}

int recordsOnBoard(App& app, const std::string& name) {
    const std::optional<int> index = boardIndexByName(app.boards, name);
    // Tests the optional, not its value, so index 0 counts as found; an empty board gives 0.
    return index ? recordsOnBoard(app, *index) : -1;
}

}  // namespace lv::test
