// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include "app/box.h"
#include "app/commands_extract.h"
#include "app/data_directory.h"
#include "app/dispatch.h"
#include "app/long_operation.h"
#include "app/main_window.h"
#include "app/menu.h"
#include "app/password_dialog.h"
#include "compose/replies.h"
#include "netcall/session.h"
#include "platform/encoding.h"
#include "platform/file_mask.h"
#include "store/timestamp.h"
#include "system/frame.h"
#include "system/services.h"
#include "view/browser.h"
#include "view/main_layout.h"
#include "view/message_view.h"

namespace lv {

namespace {

// Carries the program from its command line to its exit code. runProgram calls startUp, then
// eventLoop if a user is to work with the window, then shutDown; all of them share the state in
// App. startUp settles the data path and takes the lock before it loads anything, and the later
// steps build on that. A batch run, which names a box, makes its call inside startUp and skips the
// loop. In the loop, events arrive at handleEvent, which deals with timer ticks itself and hands
// the rest to dispatch.
constexpr int SPLASH_MS = 1000;
constexpr int TIMER_PERIOD_MS = 1000;

// A window saved as maximized opens with fixed numbers instead of the saved position and size.
// Otherwise the saved width and height are passed twice.
void openMainWindow(App& app) {
    const WindowState& w = app.settings.window;
    WindowGeometry g;
    if (w.windowMaximized) {
        g = {0, 20, 640, 400, 640, 400, 0, true};
    } else {
        g = {w.windowX,      w.windowY, w.windowWidth, w.windowHeight, w.windowWidth,
             w.windowHeight, 0,         false};
    }
    app.ui.openMainWindow(g);
}

// A box named on the command line goes before the one remembered in the data directory. Both
// lookups need app.dataPath, so startUp has to set it first.
void chooseActiveBox(App& app) {
    if (!app.commandLine.empty()) {
        app.settings.activeBox = findBoxByName(app.dataPath, app.commandLine);
    } else {
        app.settings.activeBox = readActiveBox(app.dataPath);
    }
}

void greyUnavailableMenuEntries(App& app) {
    for (const MenuItem& item : buildMenuItems()) {
        if (!item.title && !item.text.empty()) {
            app.ui.setMenuEnabled(item.id, commandAvailable(app, item.id));
        }
    }
}

// Once a second: the help text of the picture button under the pointer.
void tooltipCheck(App& app) {
    // Ordered by control id, since the index is the id minus CTRL_TOOLBAR_FIRST. A new picture
    // button needs its text at the matching place, or the later texts shift.
    static constexpr const char* TEXTS[] = {
        "Netzanruf",    "Serverbox wählen",    "Puffer manuell sortieren",  "eine Ebene zurück",
        "ausschneiden", "Nachricht schreiben", "Ansicht wechseln Baum/Kopf"};
    PointerState p = app.ui.pointer();
    // While a mouse button is held, a tooltip is neither shown nor hidden.
    if (p.buttonDown) {
        return;
    }
    std::string text;
    if (p.controlId >= CTRL_TOOLBAR_FIRST && p.controlId <= CTRL_TOOLBAR_LAST) {
        text = TEXTS[p.controlId - CTRL_TOOLBAR_FIRST];
    }
    // tooltipText holds the text now on screen, and empty means none. That way the window is
    // hidden once and not at each tick away from the buttons.
    if (text.empty()) {
        if (!app.tooltipText.empty()) {
            app.ui.hideTooltip();
            app.tooltipText.clear();
        }
        return;
    }
    // Resting on the same button changes nothing; moving to another one replaces the old tooltip.
    if (text != app.tooltipText) {
        if (!app.tooltipText.empty()) {
            app.ui.hideTooltip();
        }
        int width = app.ui.textWidth(text, "arial", 14) + 20;
        app.ui.showTooltip(text, p.x, p.y + 10, width, 20);
        app.tooltipText = text;
    }
}

// Sysop mode with "Datenaustausch autom. bei Beginn und Ende".
bool exchangeAtStartAndEnd(const App& app) {
    const std::uint32_t flags = app.settings.point.sysopFlags;
    return (flags & SYSOP_MODE_ACTIVE) != 0 && (flags & SYSOP_EXCHANGE_AT_START_END) != 0;
}

}  // namespace

StartResult startUp(App& app, const ProgramOptions& options) {
    // Before the first file: what the data directory holds is the user's private mail.
    keepCreatedFilesPrivate();
    // The name decides the mode: with a box name the run is a batch run, without one it is
    // interactive.
    app.commandLine = upperCaseUtf8(options.boxName);
    app.batch = !app.commandLine.empty();
    app.settings.activeBox = 0;

    app.dataPath = resolveDataPath(options.dataDir);
    // The directory check comes first, and ensureDirectory is not reached when it fails. Both come
    // before the lock, which is taken on this path.
    if (!dataDirectoryIsPrivate(app) || !ensureDirectory(app.ui, app.dataPath)) {
        return StartResult::Refused;
    }
    // The lock is needed before createMissingDefaults and the loading below, so that two running
    // programs do not work on the same files.
    if (!app.lock.acquire(app.dataPath)) {
        app.ui.messageBox("Lorivane arbeitet schon mit dem Datenverzeichnis " + app.dataPath,
                          "Fehler", Icon::Error);
        return StartResult::Refused;
    }
    app.templateDir = app.dataPath + "dat/";
    createMissingDefaults(app);

    app.ui.openAbout(true, aboutInfo(app));
    // Keeps the about window up for at least SPLASH_MS. Events are processed meanwhile, and idling
    // between rounds keeps the loop from spinning.
    std::int64_t splashEnd = app.clock.nowMs() + SPLASH_MS;
    while (app.clock.nowMs() < splashEnd) {
        app.ui.processEvents();
        app.clock.idle(50);
    }

    // openMainWindow reads this state, so it has to be loaded first.
    loadWindowState(app.settings.window, app.dataPath);
    openMainWindow(app);

    chooseActiveBox(app);
    activateBox(app, app.settings.activeBox);

    applyDisplayFont(app);
    app.ui.setMenu(buildMenuItems());
    loadBoards(app);
    refreshCounts(app);

    app.ui.closeAbout();

    layoutMainWindow(app);
    refreshView(app);
    app.ui.setBackgroundPicture(app.settings.settings.backgroundPicture);
    greyUnavailableMenuEntries(app);

    // Unattended runs do not ask: nothing could answer, and a call shows no messages.
    app.passwordOk = app.batch || !hasProgramPassword(app.settings.settings) ||
                     askProgramPassword(app, "Paßwort eingeben");
    app.ui.hideTooltip();
    app.ui.focusList();
    app.starting = false;
    // In a batch run passwordOk is already true, so the call is made. An interactive start calls
    // only with both sysop flags set and the password accepted.
    if (app.passwordOk && (app.batch || exchangeAtStartAndEnd(app))) {
        startNetCall(app, CallTrigger::Automatic);
    }
    // A refused password does not count as Refused: the lock is held and the data is loaded, so
    // runProgram still goes through shutDown.
    return app.passwordOk && !app.batch ? StartResult::Interactive : StartResult::ShutDownOnly;
}

void handleEvent(App& app, const Event& event) {
    if (event.kind == EventKind::Timer) {
        // During a long operation ticks are dropped, and the tooltip stays as it is.
        if (!longOperationRunning(app)) {
            tooltipCheck(app);
        }
        return;
    }
    dispatch(app, event);
}

void eventLoop(App& app) {
    app.ui.setEventHandler([&app](const Event& e) { handleEvent(app, e); });
    app.ui.startTimer(TIMER_PERIOD_MS);
    // A file dropped on the window starts a message with that file attached.
    app.ui.acceptDrops(true);
    while (!app.quitRequested) {
        // False ends the loop at once, without the quit question.
        if (!app.ui.waitForEvent()) {
            break;
        }
        // The question comes after the request: answering no clears the flag, and the loop goes
        // on.
        if (app.quitRequested &&
            (app.settings.settings.generalFlags & GENERAL_QUIT_QUESTION) != 0 &&
            !app.ui.askYesNo("Wirklich beenden?", "Lorivane verlassen...", Icon::Question)) {
            app.quitRequested = false;
        }
    }
    // The handler holds a reference to `app`; taking it out means no event reaches it after the
    // loop.
    app.ui.setEventHandler(nullptr);
}

// `full` is set after an interactive session. A batch run or a refused password skips the first
// block, so it makes no second exchange.
void shutDown(App& app, bool full) {
    if (full) {
        app.ui.acceptDrops(false);
        app.ui.hideTooltip();
        app.ui.stopTimer();
        if ((app.settings.settings.generalFlags & GENERAL_REFERENCE_AT_END) != 0) {
            app.settings.point.referenceDate = timestampNow();
        }
        // Runs before the saves below, so what the exchange changes in the boards and settings is
        // written too.
        if (exchangeAtStartAndEnd(app)) {
            startNetCall(app, CallTrigger::Automatic);
        }
    }
    removeDecryptedText(app);
    removeShownFile(app);
    releaseMessageList(app.messageList);
    // A failed save is logged and the next one is still tried, so a board list that cannot be
    // written does not cost the settings.
    if (!saveBoardList(app.box.boardList, app.boards)) {
        logProtocol(app.dataPath, "Brettliste konnte nicht gespeichert werden");
    }
    if (!saveSettings(app.settings, app.dataPath)) {
        logProtocol(app.dataPath, "Einstellungen konnten nicht gespeichert werden");
    }
    saveWindowState(app.settings, app.dataPath);
}

int runProgram(App& app, const ProgramOptions& options) {
    StartResult r = startUp(app, options);
    // shutDown is left out here: without the lock its saves could overwrite the files of a program
    // still running.
    if (r == StartResult::Refused) {
        return 1;
    }
    if (r == StartResult::Interactive) {
        eventLoop(app);
    }
    shutDown(app, r == StartResult::Interactive);
    // A script or cron job that starts `lorivane BOXNAME` learns whether the call worked.
    return app.batch && app.call.callError ? 1 : 0;
}

}  // namespace lv
