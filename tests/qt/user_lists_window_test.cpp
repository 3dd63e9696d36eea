// SPDX-License-Identifier: GPL-3.0-or-later
// "EMail-Liste" and "Filterliste" in the real window: the command letters act on the
// selected entry whichever control has the focus, Return is "&OK", and a double click
// in choose mode takes the row clicked.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "app/commands_settings.h"
#include "compose/compose_dialog.h"
#include "platform/qt/dialog_window.h"
#include "qt/window_harness.h"
#include "settings_dialogs/user_lists.h"

namespace lv {
namespace {

const std::vector<std::string> ENTRIES = {"anna@x", "bert@x", "lisa@x", "zora@x"};

void storeEntries(test::WindowHarness& h) {
    h.storeSettings([](SettingsFiles& f) {
        for (std::size_t i = 0; i < ENTRIES.size(); ++i) {
            f.settings.emailAddress[i] = ENTRIES[i];
            f.settings.filterEntry[i] = ENTRIES[i];
        }
        f.settings.emailCount = static_cast<int>(ENTRIES.size());
        f.settings.filterCount = static_cast<int>(ENTRIES.size());
    });
}

std::vector<std::string> storedEntries(const test::WindowHarness& h, bool email) {
    const Settings s = h.savedSettings().settings;
    const auto& entries = email ? s.emailAddress : s.filterEntry;
    return {entries.begin(), entries.begin() + (email ? s.emailCount : s.filterCount)};
}

struct ListDialog {
    const char* name;
    int menu;
    int list;
    bool email;
};

const ListDialog DIALOGS[] = {
    {"EmailList", MENU_EMAIL_LIST, EL_LIST, true},
    {"FilterList", MENU_FILTER_LIST, FL_LIST, false},
};

class UserListWindow : public ::testing::TestWithParam<ListDialog> {};

// "l" would jump to "lisa@x" in the list's type-ahead; it is "&Löschen" of the selected
// "bert@x", typed in the list or on a button.
TEST_P(UserListWindow, TheLetterDeletesTheSelectedEntryWhereverTheFocusIs) {
    const ListDialog d = GetParam();
    for (const bool onButton : {false, true}) {
        SCOPED_TRACE(onButton ? "focus on a button" : "focus in the list");
        test::WindowHarness h;
        storeEntries(h);
        h.run({
            [&] { h.menu(d.menu); },
            [&] { test::clickRow(h.control<QListWidget>(d.list), 1); },
            [&] {
                if (onButton) {
                    h.key(Qt::Key_Tab);
                }
            },
            [&] {
                ASSERT_EQ(QApplication::focusWidget() == h.control<QListWidget>(d.list), !onButton);
                h.key(Qt::Key_L);
            },
            [&] { h.key(Qt::Key_Escape); },
        });
        EXPECT_EQ(storedEntries(h, d.email),
                  (std::vector<std::string>{"anna@x", "lisa@x", "zora@x"}));
    }
}

TEST_P(UserListWindow, ReturnInTheListIsOkAndAddsNoEntry) {
    const ListDialog d = GetParam();
    test::WindowHarness h;
    storeEntries(h);
    h.run({
        [&] { h.menu(d.menu); },
        [&] { test::clickRow(h.control<QListWidget>(d.list), 2); },
        [&] { h.key(Qt::Key_Return); },
        [&] { EXPECT_EQ(h.dialog(), nullptr) << "a dialog is still open"; },
    });
    EXPECT_EQ(storedEntries(h, d.email), ENTRIES);
}

INSTANTIATE_TEST_SUITE_P(Lists, UserListWindow, ::testing::ValuesIn(DIALOGS),
                         [](const auto& info) { return std::string(info.param.name); });

// New message (key S), then the compose dialog's "EMail" button: the list to choose from.
std::vector<test::WindowHarness::Step> emailListFromCompose(test::WindowHarness& h) {
    return {
        [&h] { h.key(Qt::Key_S); },
        [&h] {
            auto* email = h.control<QPushButton>(CC_EMAIL);
            ASSERT_NE(email, nullptr) << "no compose dialog";
            QTest::mouseClick(email, Qt::LeftButton);
        },
    };
}

// The rows of the compose dialog's recipient list.
std::vector<std::string> recipientRows(test::WindowHarness& h) {
    std::vector<std::string> rows;
    auto* list = h.control<QListWidget>(CC_RECIPIENTS);
    EXPECT_NE(list, nullptr) << "the compose dialog is not back";
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
        rows.push_back(list->item(i)->text().toStdString());
    }
    return rows;
}

// The recipients after `steps` in the e-mail list opened from a new message.
std::vector<std::string> recipientsAfter(test::WindowHarness& h,
                                         std::vector<test::WindowHarness::Step> steps) {
    std::vector<test::WindowHarness::Step> all = emailListFromCompose(h);
    all.insert(all.end(), steps.begin(), steps.end());
    std::vector<std::string> recipients;
    all.push_back([&] { recipients = recipientRows(h); });
    h.run(all);
    return recipients;
}

// "anna@x" is selected, the double click is on "lisa@x".
TEST(EmailListChooser, ADoubleClickChoosesTheRowClicked) {
    test::WindowHarness h;
    storeEntries(h);
    EXPECT_EQ(
        recipientsAfter(h, {
                               [&] { test::clickRow(h.control<QListWidget>(EL_LIST), 0); },
                               [&] { test::doubleClickRow(h.control<QListWidget>(EL_LIST), 2); },
                           }),
        (std::vector<std::string>{"lisa@x"}));
}

// The compose dialog's letters are its buttons: "l" is "&Löschen" of the selected
// recipient "anna@x", not a jump to "lisa@x" first.
TEST(ComposeRecipientsWindow, TheLetterDeletesTheSelectedRecipient) {
    test::WindowHarness h;
    storeEntries(h);
    EXPECT_EQ(recipientsAfter(
                  h, {
                         [&] { test::clickRow(h.control<QListWidget>(EL_LIST), 0); },
                         [&] { test::clickRow(h.control<QListWidget>(EL_LIST), 2); },
                         [&] { QTest::mouseClick(h.control<QPushButton>(EL_OK), Qt::LeftButton); },
                         [&] { test::clickRow(h.control<QListWidget>(CC_RECIPIENTS), 0); },
                         [&] { h.key(Qt::Key_L); },
                     }),
              (std::vector<std::string>{"lisa@x"}));
}

}  // namespace
}  // namespace lv
