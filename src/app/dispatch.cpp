// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dispatch.h"

#include "app/commands.h"
#include "app/commands_compose.h"
#include "app/commands_settings.h"
#include "app/long_operation.h"
#include "app/main_window.h"
#include "app/menu.h"
#include "app/password_dialog.h"
#include "netcall/session.h"
#include "view/browser.h"
#include "view/message_view.h"

namespace lv {

// Routes each main-window event to the code that handles it. dispatch first looks for a running
// long operation, which lets only frame events through; otherwise an event that is no frame event
// goes to the net call, then to the compose, settings and browser handlers in turn, and last to
// the menu. Handlers report by their return value whether they took an event, so their order
// decides who gets it. Quitting is only a flag on the App, set here and acted on by the event
// loop.
std::string aboutInfo(const App& app) {
    return "Lorivane V" + app.versionText + "\nfür Janus&Janus2\n\nPointprogramm für ZConnect";
}

namespace {

// Ids without a case of their own are offered to the compose commands, then to the settings
// commands; the browser gets what both declined.
void runMenuCommand(App& app, int id) {
    switch (id) {
        case MENU_ABOUT:
            app.ui.openAbout(false, aboutInfo(app));
            break;
        case MENU_SET_PASSWORD:
            setProgramPasswordCommand(app);
            break;
        case MENU_QUIT:
            app.quitRequested = true;
            break;
        case MENU_NET_CALL:
            startNetCall(app);
            break;
        default:
            if (!runComposeMenuCommand(app, id) && !runSettingsMenuCommand(app, id))
                runBrowserMenuCommand(app, id);
            break;
    }
}

// F2 and the toolbar's net-call button.
bool startsNetCall(const Event& event) {
    return (event.kind == EventKind::KeyDown && commandForKey(event.key) == Command::NetCall) ||
           (event.kind == EventKind::Button && commandForButton(event.id) == Command::NetCall);
}

// Events that run no command: the close box (noted; the event loop ends after the
// current command), the window's size and place, and repainting.
bool dispatchFrameEvent(App& app, const Event& event) {
    switch (event.kind) {
        case EventKind::Close:
            app.quitRequested = true;
            return true;
        case EventKind::Resize:
            windowResized(app);
            if (app.viewLevel == ViewLevel::Message) {
                // The layout showed the list again; the message goes back over it.
                refreshView(app);
            }
            return true;
        case EventKind::Move:
            windowMoved(app, event.x, event.y);
            return true;
        case EventKind::Repaint:
            if (app.viewLevel == ViewLevel::Message) {
                drawView(app, app.browser.viewTop);
            }
            return true;
        default:
            return false;
    }
}

void dispatchCommandEvent(App& app, const Event& event) {
    if (startsNetCall(event)) {
        startNetCall(app);
        return;
    }
    // The first handler that returns true ends the chain, and the ones after it do not see the
    // event.
    if (dispatchComposeEvent(app, event) || dispatchSettingsEvent(app, event) ||
        dispatchBrowserEvent(app, event)) {
        return;
    }
    // The id is checked again here, so a menu event for a command that is not available does
    // nothing.
    if (event.kind == EventKind::Menu && commandAvailable(app, event.id)) {
        runMenuCommand(app, event.id);
    }
}

}  // namespace

// The ids listed here are those runMenuCommand handles itself. A new case there must be accepted
// here too, or dispatchCommandEvent drops its menu event.
bool commandAvailable(const App& app, int menuId) {
    if (composeMenuAvailable(app, menuId) || settingsMenuAvailable(menuId))
        return true;
    switch (menuId) {
        case MENU_ABOUT:
        case MENU_SET_PASSWORD:
        case MENU_QUIT:
        case MENU_NET_CALL:
            return true;
        default:
            return browserMenuAvailable(menuId);
    }
}

void dispatch(App& app, const Event& event) {
    if (longOperationRunning(app)) {
        // The call's waits look at the keys typed meanwhile (Escape stops the dialing).
        if (app.call.callRunning) {
            noteCallKey(app.call, event);
        }
        // The result is ignored on purpose: an event that is no frame event is dropped, not kept
        // for later. A close sets quitRequested even now.
        dispatchFrameEvent(app, event);
        return;
    }
    if (!dispatchFrameEvent(app, event)) {
        dispatchCommandEvent(app, event);
    }
    findShownMessageAgain(app);
}

}  // namespace lv
