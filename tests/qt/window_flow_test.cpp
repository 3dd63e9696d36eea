// SPDX-License-Identifier: GPL-3.0-or-later
// The program in its real window: a settings dialog opened from the menu, changed with
// the mouse, confirmed with Return, and what the program stored.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

#include "app/commands_settings.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/main_window.h"
#include "qt/window_harness.h"
#include "settings_dialogs/global_dialogs.h"

namespace lv {
namespace {

TEST(WindowFlow, ACheckBoxClickedAndReturnAreStoredAndTheQuitQuestionIsAsked) {
    test::WindowHarness h;
    bool quitAsked = false;
    h.run({
        [&] { h.menu(MENU_OTHER); },
        [&] {
            auto* box = h.control<QCheckBox>(OT_QUIT_QUESTION);
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box, Qt::LeftButton);
        },
        [&] { h.key(Qt::Key_Return); },
        [&] {
            EXPECT_EQ(h.dialog(), nullptr);
            h.mainWindow().close();
        },
        [&] {
            QMessageBox* question = h.messageBox();
            ASSERT_NE(question, nullptr);
            quitAsked = question->text() == "Wirklich beenden?";
            h.key(Qt::Key_Return);
        },
    });
    EXPECT_TRUE(quitAsked);
    EXPECT_NE(h.savedSettings().settings.generalFlags & GENERAL_QUIT_QUESTION, 0u);
}

}  // namespace
}  // namespace lv
