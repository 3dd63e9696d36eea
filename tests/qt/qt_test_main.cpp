// SPDX-License-Identifier: GPL-3.0-or-later
// Widgets need a QApplication, and without a display the offscreen platform, which
// renders into memory so that windows can still be grabbed as pictures.

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt/german_texts.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the product starts: Qt's own dialogs, in German.
    if (!lv::useGermanQtTexts()) {
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
