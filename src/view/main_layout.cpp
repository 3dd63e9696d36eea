// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/main_layout.h"

#include <algorithm>
#include <array>

namespace lv {

namespace {

constexpr std::array<const char*, 8> FIRST_ROW{"&Zurück", "&Lesen",   "An&twort", "&Senden",
                                               "&PM",     "Lös&chen", "&Abbruch", "Darstelle&n"};
constexpr std::array<const char*, 7> SECOND_ROW{"Ausla&gern", "->E&Mail",  "&Drucken", "Bez&ug",
                                                "B&rettedit", "->Archi&v", "&+"};
// Buttons 22 wide at steps of 24 leave a gap of 2 pixels; the two steps of 37 part the row into
// groups of four, two and one.
constexpr std::array<int, TOOLBAR_BUTTON_COUNT> TOOLBAR_X{1, 25, 49, 73, 110, 134, 171};

constexpr int BUTTON_HEIGHT = 22;
constexpr int PICTURE_WIDTH = 22;
constexpr int PICTURE_HEIGHT = 21;
constexpr int SCROLLBAR_WIDTH = 20;

}  // namespace

const char* viewButtonText(bool treeView) {
    return treeView ? "&.Baum " : "&.Kopf ";
}

std::vector<MainControl> mainWindowControls(int W, int H, int K, int fontHeight, bool treeView) {
    std::vector<MainControl> c;
    // A window lower than 152 + K gets a list of height 0, not a negative one. Otherwise the list
    // ends at H - 100 - K, 6 pixels above the first button row.
    int listHeight = std::max(0, H - 152 - K);
    c.push_back({CTRL_LOCATION,
                 MainControlKind::Location,
                 {},
                 10,
                 30,
                 W - 20,
                 std::max(fontHeight + 2, 20),
                 true,
                 -1});
    c.push_back({CTRL_LIST, MainControlKind::List, {}, 10, 52, W - 20, listHeight, true, -1});

    int B = (W - 20) / 8;
    auto button = [&](int id, const char* text, int k, int y) {
        // The first column starts 6 pixels further left and is 6 wider, so it ends at 10 + B, just
        // where column 1 begins. With W = 800, B is 97 and column 1 starts at 107.
        int x = k == 0 ? 4 : 10 + k * B;
        int w = k == 0 ? B + 6 : B;
        c.push_back({id, MainControlKind::Button, text, x, y, w, BUTTON_HEIGHT, true, -1});
    };
    for (int k = 0; k < 8; ++k) {
        button(CTRL_BUTTON_FIRST + k, FIRST_ROW[k], k, H - 94 - K);
    }
    for (int k = 0; k < 7; ++k) {
        button(CTRL_BUTTON_FIRST + 8 + k, SECOND_ROW[k], k, H - 72 - K);
    }
    // Last place of the second row, kept out of SECOND_ROW because its text depends on the board
    // view mode.
    button(CTRL_BUTTON_FIRST + 15, viewButtonText(treeView), 7, H - 72 - K);

    for (int k = 0; k < TOOLBAR_BUTTON_COUNT; ++k) {
        c.push_back({CTRL_TOOLBAR_FIRST + k,
                     MainControlKind::PictureButton,
                     {},
                     TOOLBAR_X[k],
                     4,
                     PICTURE_WIDTH,
                     PICTURE_HEIGHT,
                     true,
                     k});
    }
    // Shares the list's top and height and ends at the same right edge, W - 10, so it lies over
    // the list's last 20 pixels.
    c.push_back({CTRL_SCROLLBAR,
                 MainControlKind::ScrollBar,
                 {},
                 W - 30,
                 52,
                 SCROLLBAR_WIDTH,
                 listHeight,
                 false,
                 -1});
    return c;
}

}  // namespace lv
