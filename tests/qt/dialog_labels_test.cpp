// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs of the program, built by their commands as the system builds them and drawn
// by the Qt Ui at the default font: no label, button, check box or group title is cut.
// The pictures land in <build>/dialogs/. (The compose dialog has a picture test of its
// own.)

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <functional>

#include "app/commands.h"
#include "app/password_dialog.h"
#include "compose/compose_dialog.h"
#include "compose/postings.h"
#include "platform/qt/about_window.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_ui.h"
#include "settings_dialogs/user_lists.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// Room a push button's bevel and focus frame take on either side of its text.
constexpr int BUTTON_TEXT_INSET = 4;
// A group box's title starts this far in and keeps as much room at its end.
constexpr int GROUP_TITLE_INSET = 8;

struct Forms : ::testing::Test, test::StoreFixture {
    // The forms a command opens; each dialog is closed at once.
    std::vector<DialogForm> formsOf(const std::function<void()>& command, int dialogs = 1) {
        for (int i = 0; i < dialogs; ++i) {
            ui.queueDialogEvent({DialogEventKind::Close});
        }
        const std::size_t before = ui.dialogs().size();
        command();
        std::vector<DialogForm> out;
        for (std::size_t i = before; i < ui.dialogs().size(); ++i) {
            out.push_back(ui.dialogs()[i].form);
        }
        return out;
    }
};

// What a control's text needs beyond the room it has, in pixels; 0 when it fits.
int shortfall(QWidget* w) {
    const QFontMetrics m(w->font());
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // A label one line high must not wrap; a higher one must hold all its lines.
        int widest = 0;
        for (const QString& line : label->text().split(u'\n')) {
            widest = std::max(widest, m.horizontalAdvance(line));
        }
        const int across =
            label->height() < 2 * m.lineSpacing() ? widest - label->contentsRect().width() : 0;
        return std::max({0, across, label->heightForWidth(label->width()) - label->height()});
    }
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        const int indicator = w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                              w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
        const QString text = withoutMnemonic(toUtf8(check->text()));
        return std::max(0, indicator + m.horizontalAdvance(text) - w->width());
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        const QString text = withoutMnemonic(toUtf8(button->text()));
        return std::max(0, m.horizontalAdvance(text) + 2 * BUTTON_TEXT_INSET - w->width());
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        const QString text = withoutMnemonic(toUtf8(group->title()));
        return std::max(0, m.horizontalAdvance(text) + 2 * GROUP_TITLE_INSET - w->width());
    }
    return 0;
}

TEST_F(Forms, NoTextIsCutAtTheDefaultFont) {
    int board = addBoard("/Z-NETZ/TEST");
    (void)board;
    app.settings.settings.emailCount = 1;
    app.settings.settings.emailAddress[0] = "hans@box.zer";
    std::vector<DialogForm> forms;
    auto add = [&](std::vector<DialogForm> more) {
        forms.insert(forms.end(), more.begin(), more.end());
    };
    add(formsOf([&] { askProgramPassword(app, "Paßwort eingeben"); }));
    ui.pressButton(1);  // "&OK" with the empty old password: the new one is asked next
    add(formsOf([&] { setProgramPasswordCommand(app); }));
    add(formsOf([&] { runCommand(app, Command::ServerChoice); }));
    add(formsOf([&] { runCommand(app, Command::Search); }));
    add(formsOf([&] { chooseBoard(app, false); }));
    add(formsOf([&] { editEmailList(app, true); }));
    add(formsOf([&] { postingsDialog(app); }));
    ASSERT_GE(forms.size(), 7u);

    QtUi qt;
    QDir().mkpath(QStringLiteral(LV_BINARY_DIR "/dialogs"));
    int n = 0;
    for (const DialogForm& form : forms) {
        SCOPED_TRACE(form.title);
        const int handle = qt.openDialog(form);
        DialogWindow* window = qt.dialog(handle);
        ASSERT_NE(window, nullptr);
        QApplication::processEvents();
        window->grab().save(QStringLiteral(LV_BINARY_DIR "/dialogs/%1.png").arg(++n));
        for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_EQ(shortfall(w), 0)
                << w->metaObject()->className() << " " << w->geometry().width() << "x"
                << w->geometry().height() << " at " << w->x() << "," << w->y();
        }
        qt.closeDialog(handle);
    }
    // The About window with the program information.
    qt.openAbout(true, "Lorivane V1.94 Beta\nfür Janus&Janus2\n\nPointprogramm für ZConnect");
    ASSERT_NE(qt.aboutWindow(), nullptr);
    qt.aboutWindow()->grab().save(QStringLiteral(LV_BINARY_DIR "/dialogs/about.png"));
    for (QWidget* w : qt.aboutWindow()->findChildren<QWidget*>()) {
        EXPECT_EQ(shortfall(w), 0) << w->metaObject()->className();
    }
    qt.closeAbout();
}

}  // namespace
}  // namespace lv
