// SPDX-License-Identifier: GPL-3.0-or-later
// "Archiv wählen" in the real window, reached with the key V while a message is read:
// Return chooses only when the list has the focus, on a button it presses that button.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>
#include <string>

#include "app/app.h"
#include "app/box.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/main_window.h"
#include "platform/scripted/scripted_ui.h"
#include "qt/window_harness.h"
#include "store/boards.h"
#include "store/messages.h"

namespace lv {
namespace {

constexpr int CHOOSER_LIST = 100;

// A board "/T" with one message and two archive boards.
void storeMessageAndArchives(test::WindowHarness& h) {
    h.storeBoards([](App& app) {
        test::fileMessage(app, "/T", "m1@box.zer");
        test::fileMessage(app, ">> ARCHIV EINS", "a1@box.zer");
        test::fileMessage(app, ">> ARCHIV ZWEI", "a2@box.zer");
    });
}

struct ChooserCase {
    const char* name;
    std::function<void(test::WindowHarness&)> act;  // in the open chooser
    int first, second;  // messages in the two archives then (one each before)
};

class ArchiveChooserWindow : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(ArchiveChooserWindow, ChoosesOrLeavesAsTheUserSaid) {
    const ChooserCase c = GetParam();
    test::WindowHarness h;
    storeMessageAndArchives(h);
    h.run({
        [&] { h.clickMainRow("/T"); },
        [&] { h.key(Qt::Key_Return); },  // the board's messages
        [&] { h.key(Qt::Key_Return); },  // the first one, read
        [&] { h.key(Qt::Key_V); },
        [&] {
            ASSERT_NE(h.control<QListWidget>(CHOOSER_LIST), nullptr) << "no chooser";
            c.act(h);
        },
        [&] {
            EXPECT_EQ(h.control<QListWidget>(CHOOSER_LIST), nullptr) << "the chooser stays";
            if (h.messageBox() != nullptr) {
                h.key(Qt::Key_Return);  // "Nachricht wurde archiviert"
            }
        },
    });
    EXPECT_EQ(h.storedMessages(">> ARCHIV EINS"), c.first);
    EXPECT_EQ(h.storedMessages(">> ARCHIV ZWEI"), c.second);
}

QPushButton* cancelButton(test::WindowHarness& h) {
    return h.dialog()->findChild<QPushButton*>();
}

const ChooserCase CASES[] = {
    {"ReturnInTheListChoosesTheSelectedRow",
     [](test::WindowHarness& h) {
         QListWidget* list = h.control<QListWidget>(CHOOSER_LIST);
         test::clickRow(list, 2);
         h.key(Qt::Key_Return);
     },
     1, 2},
    {"ReturnOnTheFocusedCancelPressesIt",
     [](test::WindowHarness& h) {
         test::clickRow(h.control<QListWidget>(CHOOSER_LIST), 1);
         h.key(Qt::Key_Tab);
         ASSERT_EQ(QApplication::focusWidget(), cancelButton(h));
         h.key(Qt::Key_Return);
     },
     1, 1},
    {"DoubleClickChoosesTheRowClicked",
     [](test::WindowHarness& h) { test::doubleClickRow(h.control<QListWidget>(CHOOSER_LIST), 1); },
     2, 1},
    {"EscapeChoosesNothing",
     [](test::WindowHarness& h) {
         test::clickRow(h.control<QListWidget>(CHOOSER_LIST), 1);
         h.key(Qt::Key_Escape);
     },
     1, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveChooserWindow, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv
