// SPDX-License-Identifier: GPL-3.0-or-later
// setup's main window: the gradient from black to blue and the yellow headline, as the
// offscreen platform paints them.

#include <gtest/gtest.h>

#include "platform/qt/installer_window.h"
#include "platform/qt/qt_convert.h"
#include "setup/installer_picture.h"

namespace lv {
namespace {

TEST(InstallerWindow, GradientAndHeadline) {
    InstallerWindow window(
        toQString(INSTALLER_TITLE), gradientColour,
        {toQString(INSTALLER_HEADLINE), INSTALLER_HEADLINE_X, INSTALLER_HEADLINE_Y,
         INSTALLER_HEADLINE_HEIGHT, INSTALLER_HEADLINE_COLOUR});
    window.resize(800, 500);  // bands of 2 rows
    window.show();
    const QImage& picture = window.picture();
    ASSERT_EQ(picture.height(), 500);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lorivane: Installation"));
    const int x = 780;  // right of the headline
    EXPECT_EQ(picture.pixelColor(x, 0), QColor(0, 0, 0));
    EXPECT_EQ(picture.pixelColor(x, 201), QColor(0, 0, 100));
    EXPECT_EQ(picture.pixelColor(x, 499), QColor(0, 0, 249));
    int yellow = 0;
    for (int y = INSTALLER_HEADLINE_Y; y < INSTALLER_HEADLINE_Y + INSTALLER_HEADLINE_HEIGHT; ++y) {
        for (int px = INSTALLER_HEADLINE_X; px < 400; ++px) {
            yellow += picture.pixelColor(px, y) == QColor(255, 255, 0);
        }
    }
    EXPECT_GT(yellow, 200);
}

}  // namespace
}  // namespace lv
