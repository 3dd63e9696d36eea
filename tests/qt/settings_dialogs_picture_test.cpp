// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialogs as the Qt Ui draws them at the default font: every label, button
// and check box inside the dialog with room for its whole text. Each picture is kept in
// the build directory (settings-dialogs/) to be looked at; those of the README and the
// manual come from scripts/pictures.sh.

#include <gtest/gtest.h>

#include <filesystem>

#include <QLabel>
#include <QTimer>

#include "app/app.h"
#include "app/box.h"
#include "app/commands_settings.h"
#include "app/dispatch.h"
#include "app/menu.h"
#include "platform/clock.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/qt_ui.h"
#include "settings_dialogs/point_dialog.h"
#include "settings_dialogs/user_lists.h"
#include "shown_windows.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

void checkAndClose(const std::string& pictureDir) {
    DialogWindow* d = test::shownWindow<DialogWindow>();
    ASSERT_NE(d, nullptr);
    struct Closer {
        DialogWindow* d;
        ~Closer() { d->reject(); }
    } closer{d};
    // Numbered: the two entry dialogs share their title.
    static int shown = 0;
    d->grab().save(QString::fromStdString(pictureDir) + QString::number(++shown) + " " +
                   d->windowTitle() + ".png");
    const QRect dialog(QPoint(0, 0), d->size());
    for (QWidget* w : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text().remove(u'&');
        } else {
            continue;
        }
        SCOPED_TRACE(d->windowTitle().toStdString() + ": " + text.toStdString());
        EXPECT_TRUE(dialog.contains(w->geometry()));
        EXPECT_LE(w->fontMetrics().horizontalAdvance(text), test::textArea(w).width());
    }
}

TEST(SettingsDialogPictures, EveryTextFitsAtTheDefaultFont) {
    test::TempDir dir;
    const std::string pictures = std::string(LV_BINARY_DIR) + "/settings-dialogs/";
    std::filesystem::create_directories(pictures);
    QtUi ui;
    VirtualClock clock;
    App app{ui, clock};
    app.dataPath = dir.path();
    app.templateDir = dir.path() + "dat/";
    activateBox(app, 0);
    // A box as a new user sets it up.
    PointData& p = app.settings.point;
    p.boxName = "TESTBOX";
    p.domain = ".de";
    p.pointName = "PUNKT";
    p.boxPassword = "geheim";
    p.userName = "anna";
    p.phoneNumber = "127.0.0.1:2323";
    // The entry dialogs need an entry; the lists show it.
    app.settings.settings.emailCount = 1;
    app.settings.settings.emailAddress[0] = "bert@box.de";
    app.settings.settings.emailComment[0] = "kein Kommentar";
    for (int id : {int(MENU_POINT), int(MENU_MODEM), int(MENU_REFERENCE_DATE), int(MENU_SYSOP),
                   int(MENU_NETWORK), int(MENU_EMAIL_LIST), int(MENU_OTHER), int(MENU_FILTER_LIST),
                   int(MENU_MAPS_NAMES), int(MENU_PGP_SETTINGS), int(MENU_COLOURS)}) {
        SCOPED_TRACE(id);
        bool checked = false;
        QTimer::singleShot(0, [&] {
            checked = true;
            checkAndClose(pictures);
        });
        dispatch(app, {EventKind::Menu, id});
        EXPECT_TRUE(checked);
    }
    // The dialogs opened from other dialogs.
    const auto nested = [&](auto open) {
        bool checked = false;
        QTimer::singleShot(0, [&] {
            checked = true;
            checkAndClose(pictures);
        });
        open();
        EXPECT_TRUE(checked);
    };
    nested([&] { chooseStandardPacker(ui); });
    nested([&] { editEmailEntry(app, 0); });
    app.settings.settings.filterCount = 1;
    app.settings.settings.filterEntry[0] = "spam@box.de";
    nested([&] { editFilterEntry(app, 0); });
}

}  // namespace
}  // namespace lv
