// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt Ui needs a QApplication; the offscreen platform renders without a display so
// that the main window can be grabbed as a picture.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
