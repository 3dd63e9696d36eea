// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include "view/main_layout.h"
#include "view/message_view.h"

namespace lv {

void applyDisplayFont(App& app) {
    app.ui.setListFont(displayFontFace(app.settings.settings), DISPLAY_FONT_HEIGHT);
}

void layoutMainWindow(App& app) {
    WindowGeometry g = app.ui.mainWindowGeometry();
    for (const MainControl& c :
         mainWindowControls(g.width, g.height, g.captionHeight, DISPLAY_FONT_HEIGHT,
                            app.settings.settings.boardTreeView)) {
        app.ui.setMainControl(c);
    }
    app.ui.setLocationText(app.locationTitle);
}

void windowResized(App& app) {
    layoutMainWindow(app);
    if (app.starting) {
        return;
    }
    WindowGeometry g = app.ui.mainWindowGeometry();
    WindowState& w = app.settings.window;
    // The outer size, which is what the window opens with: a frame estimated from the
    // client size would let the window grow or shrink at every start.
    w.windowMaximized = g.maximized;
    if (g.maximized) {
        w.windowX = 0;
        w.windowY = 0;
    }
    w.windowWidth = g.width;
    w.windowHeight = g.height;
}

void windowMoved(App& app, int x, int y) {
    if (app.starting || app.settings.window.windowMaximized) {
        return;
    }
    app.settings.window.windowX = x;
    app.settings.window.windowY = y;
}

}  // namespace lv
