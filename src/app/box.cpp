// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/box.h"

#include "store/messages.h"
#include "system/frame.h"
#include "system/services.h"

namespace lv {

// Switches the program to one server box: the box number yields its paths, the settings are read,
// and the browser returns to the top. The board list is a separate step, loadBoards, which uses
// the paths set here and so has to run after selectBox or activateBox.
void selectBox(App& app, int box) {
    app.settings.activeBox = box;
    app.box.pointData = app.dataPath + pointDataFileName(box);
    app.box.boardList = app.dataPath + boardListFileName(box);
    app.box.messageDir = app.dataPath + messageDirName(box);
    app.box.resumeDir = app.dataPath + resumeDirName(box);
    app.box.outgoingBuffer = app.dataPath + outgoingBufferFileName(box);
    app.box.mapsList = app.dataPath + mapsListFileName(box);
    loadSettings(app.settings, app.dataPath);
    app.locationTitle = "Hauptmenü";
    app.viewLevel = ViewLevel::BoardList;
    // Comes after loadSettings, because the title shows the box and user names from the settings.
    updateTitle(app);
}

void activateBox(App& app, int box) {
    selectBox(app, box);
    ensureDirectory(app.ui, app.box.messageDir);
    ensureDirectory(app.ui, app.box.resumeDir);
}

void loadBoards(App& app) {
    BoardListLoadResult r = loadBoardList(app.ui, app.box.boardList, app.boards);
    if (r.saveMainSettings) {
        saveSettings(app.settings, app.dataPath);
    }
    // Readers beside the program never change the store; the holder of the lock puts
    // right what an interruption left before anything else uses the store.
    std::vector<std::uint32_t> attached;
    // The order of the tests matters: without the lock neither the recovery nor the save runs, and
    // the list is saved only when recoverStore reports true. A failed save is logged and loading
    // goes on.
    if (app.lock.held() && recoverStore(app.box.messageDir, app.boards, &attached) &&
        !saveBoardList(app.box.boardList, app.boards)) {
        logProtocol(app.dataPath, "Brettliste konnte nicht gespeichert werden");
    }
    // Stays empty when the lock is not held, so a mere reader logs nothing here.
    for (const std::uint32_t id : attached) {
        logProtocol(app.dataPath, "Brettdateien " + std::to_string(id) +
                                      " ohne Brett, eingehängt als " + orphanBoardName(id));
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
