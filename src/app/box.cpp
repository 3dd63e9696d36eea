#include "app/box.h"

#include "app/services.h"

namespace lv {

void activateBox(App& app, int box) {
    app.settings.activeBox = box;
    const std::string n = std::to_string(box);
    app.box.pointData = app.dataPath + pointDataFileName(box);
    app.box.boardList = boardListPath(app.dataPath, box);
    app.box.messageDir = app.dataPath + "msgs" + n + "/";
    app.box.resumeDir = app.dataPath + "resume" + n + "/";
    app.box.outgoingBuffer = app.dataPath + "lora" + n + ".puf";
    app.box.mapsList = app.dataPath + "maps" + n + ".lst";
    ensureDirectory(app.ui, app.box.messageDir);
    ensureDirectory(app.ui, app.box.resumeDir);
    loadSettings(app.settings, app.dataPath);
    app.locationTitle = "Hauptmenü";
    app.viewLevel = ViewLevel::BoardList;
    updateTitle(app);
}

void loadBoards(App& app) {
    BoardListLoadResult r = loadBoardList(app.ui, app.box.boardList, app.boards);
    if (r.saveMainSettings) {
        saveSettings(app.settings, app.dataPath);
    }
    markAllCountsStale(app.boards);
}

std::string windowTitle(const App& app) {
    return "Lorivane V" + app.versionText + " für Janus&Janus2" +
           " - Server: " + app.settings.point.boxName + " User: " + app.settings.point.userName;
}

void updateTitle(App& app) {
    app.ui.setTitle(windowTitle(app));
}

}  // namespace lv
