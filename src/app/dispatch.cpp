#include "app/dispatch.h"

#include "app/main_window.h"
#include "app/menu.h"
#include "app/password_dialog.h"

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
        default:
            break;
    }
}

}  // namespace

bool commandAvailable(const App&, int menuId) {
    switch (menuId) {
        case MENU_ABOUT:
        case MENU_SET_PASSWORD:
        case MENU_QUIT:
            return true;
        default:
            return false;
    }
}

void dispatch(App& app, const Event& event) {
    switch (event.kind) {
        case EventKind::KeyDown:
            if (event.key == KEY_F8) {
                app.quitRequested = true;
            }
            break;
        case EventKind::Char:
            if (!event.ctrl && (event.ch == 'E' || event.ch == 'e')) {
                app.quitRequested = true;
            }
            break;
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
            break;
        case EventKind::Move:
            windowMoved(app, event.x, event.y);
            break;
        default:
            break;
    }
}

}  // namespace lv
