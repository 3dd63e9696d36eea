#include "app/dispatch.h"

#include "app/commands.h"
#include "app/commands_compose.h"
#include "app/commands_settings.h"
#include "app/main_window.h"
#include "app/menu.h"
#include "app/password_dialog.h"
#include "netcall/session.h"
#include "view/browser.h"

namespace lv {

std::string aboutInfo(const App& app) {
    return "Lorivane V" + app.versionText + "\nfür Janus&Janus2\n\nPointprogramm für ZConnect";
}

namespace {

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

}  // namespace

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
    if (startsNetCall(event)) {
        startNetCall(app);
        return;
    }
    if (dispatchComposeEvent(app, event) || dispatchSettingsEvent(app, event)) {
        return;
    }
    if (dispatchBrowserEvent(app, event)) {
        return;
    }
    switch (event.kind) {
        case EventKind::Close:
            app.quitRequested = true;
            break;
        case EventKind::Menu:
            if (commandAvailable(app, event.id)) {
                runMenuCommand(app, event.id);
            }
            break;
        case EventKind::Resize:
            windowResized(app);
            if (app.viewLevel == ViewLevel::Message) {
                // The layout showed the list again; the message goes back over it.
                refreshView(app);
            }
            break;
        case EventKind::Move:
            windowMoved(app, event.x, event.y);
            break;
        default:
            break;
    }
}

}  // namespace lv
