#include "app/commands_settings.h"

#include "app/commands.h"
#include "app/menu.h"
#include "compose/compose_dialog.h"
#include "settings/point_dialog.h"

namespace lv {

namespace {

bool runSettingsCommand(App& app, Command command) {
    switch (command) {
        default:
            return false;
    }
}

}  // namespace

bool settingsMenuAvailable(int menuId) {
    switch (menuId) {
        case MENU_POINT:
        case MENU_MODEM:
        case MENU_SIGNATURE:
            return true;
        default:
            return false;
    }
}

bool runSettingsMenuCommand(App& app, int menuId) {
    switch (menuId) {
        case MENU_POINT:
            editPointData(app);
            return true;
        case MENU_MODEM:
            editModem(app);
            return true;
        case MENU_SIGNATURE:
            openInEditor(app, app.templateDir + signatureFileName(app.settings.activeBox));
            return true;
        default:
            return false;
    }
}

bool dispatchSettingsEvent(App& app, const Event& event) {
    switch (event.kind) {
        case EventKind::KeyDown:
            return runSettingsCommand(app, commandForKey(event.key));
        case EventKind::Char:
            return runSettingsCommand(app, commandForChar(event.ch, event.ctrl));
        case EventKind::Button:
            return runSettingsCommand(app, commandForButton(event.id));
        default:
            return false;
    }
}

}  // namespace lv
