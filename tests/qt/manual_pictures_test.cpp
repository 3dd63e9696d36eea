// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the README and the manual, taken from the program as a user sees it:
// lorivane-cli fills the data directory with the demo's boards, the program starts there
// in its real window at the size it first opens with, and keys and menu entries lead it
// to each picture. The pictures land in <build>/pictures/, or in $LORIVANE_PICTURES
// (scripts/pictures.sh points that at docs/).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/commands_settings.h"
#include "app/demo_box.h"
#include "app/menu.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/status_window.h"
#include "platform/scripted/scripted_ui.h"
#include "qt/window_harness.h"
#include "store/boards.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

QString pictureDirectory() {
    const char* chosen = std::getenv("LORIVANE_PICTURES");
    QString dir = chosen != nullptr && *chosen != '\0' ? QString::fromLocal8Bit(chosen)
                                                       : QStringLiteral(LV_BINARY_DIR "/pictures");
    QDir().mkpath(dir);
    return dir + u'/';
}

// Saves what `w` shows; the picture must hold more than one colour (a window that
// never painted is a plain rectangle).
void savePicture(QWidget* w, const char* name) {
    ASSERT_NE(w, nullptr) << name;
    QApplication::processEvents();
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull()) << name;
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3) {
        for (int x = 0; x < image.width() && !varied; x += 3) {
            varied = image.pixel(x, y) != first;
        }
    }
    EXPECT_TRUE(varied) << name << " is blank";
    EXPECT_TRUE(image.save(pictureDirectory() + name + ".png")) << name;
}

// The titles of the menu table, in order.
QStringList menuTitles() {
    QStringList titles;
    for (const MenuItem& item : buildMenuItems()) {
        if (item.title && !item.text.empty()) {
            titles << QString::fromStdString(item.text);
        }
    }
    return titles;
}

struct ManualPictures : ::testing::Test {
    test::WindowHarness h;

    void SetUp() override {
        QProcess demo;
        demo.start(QStringLiteral(LV_BINARY_DIR "/src/cli/lorivane-cli"),
                   {QStringLiteral("--data"), QString::fromStdString(h.dataDir()),
                    QStringLiteral("demo")});
        ASSERT_TRUE(demo.waitForFinished(60000));
        ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    }

    // The caret onto the first row that shows `text`, then Return.
    void enter(const std::string& text) {
        const ListRows& rows = h.app().browser.rows;
        for (int i = 0; i < rows.count; ++i) {
            if (rows.text(i).find(text) != std::string::npos) {
                h.key(Qt::Key_Home);
                for (int down = 0; down < i; ++down) {
                    h.key(Qt::Key_Down);
                }
                h.key(Qt::Key_Return);
                return;
            }
        }
        FAIL() << "no row shows " << text;
    }

    // Steps that open a dialog by its menu entry, take its picture and close it.
    void dialogPicture(std::vector<test::WindowHarness::Step>& steps, int menuId, const char* name,
                       const char* title) {
        steps.push_back([this, menuId] { h.menu(menuId); });
        steps.push_back([this, name, title] {
            DialogWindow* d = h.dialog();
            ASSERT_NE(d, nullptr) << name;
            EXPECT_EQ(d->windowTitle().toStdString(), title);
            savePicture(d, name);
            d->close();
        });
    }
};

TEST_F(ManualPictures, MainWindowAtItsLevels) {
    h.run({
        [&] {
            // The window at the size it first opens with, all menus of the table in its bar.
            const WindowGeometry g = h.ui().mainWindowGeometry();
            EXPECT_EQ(g.width, 640);
            EXPECT_EQ(g.height, 400);
            QStringList shown;
            for (QAction* a : h.mainWindow().menuBar()->actions()) {
                shown << a->text();
            }
            EXPECT_EQ(shown, menuTitles());
            EXPECT_EQ(shown.size(), 8);
            savePicture(&h.mainWindow(), "main-window");
            enter("/Z-NETZ/");
        },
        [&] { enter("/LINUX/"); },
        [&] {
            EXPECT_EQ(h.app().browser.boardPath, "/Z-NETZ/LINUX/");
            savePicture(&h.mainWindow(), "browser-boards");
            h.key(Qt::Key_Period);
        },
        [&] {
            EXPECT_EQ(h.mainWindow().list()->model()->rowCount(),
                      static_cast<int>(h.app().boards.boards.size()));
            savePicture(&h.mainWindow(), "browser-tree");
            enter("ALLGEMEIN");
        },
        [&] {
            ASSERT_EQ(h.app().viewLevel, ViewLevel::MessageList);
            savePicture(&h.mainWindow(), "browser-messages");
            h.key(Qt::Key_Home);
            for (int i = 0; i < 3; ++i) {
                h.key(Qt::Key_Down);
            }
            h.key(Qt::Key_Return);
        },
        [&] {
            ASSERT_EQ(h.app().viewLevel, ViewLevel::Message);
            // Down to the quotes, past most of the header.
            for (int i = 0; i < 6; ++i) {
                h.key(Qt::Key_Down);
            }
        },
        [&] {
            savePicture(&h.mainWindow(), "browser-message");
            h.key(Qt::Key_Escape);
        },
        [&] {
            ASSERT_EQ(h.app().viewLevel, ViewLevel::MessageList);
            h.key(Qt::Key_S);  // a new message to this board
        },
        [&] {
            DialogWindow* d = h.dialog();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Nachricht senden"));
            savePicture(d, "compose");
            d->close();
        },
    });
}

// A net call as `lorivane --demo` sets it up (the test box on loopback with the demo's
// buffers queued), its status window taken as it last showed before it closed: the
// transfer screen of the box's buffers coming in.
TEST_F(ManualPictures, NetCall) {
    test::TempDir spool;
    DemoBox box(LV_BINARY_DIR "/tools/testbox/lorivane-testbox", spool.path());
    ASSERT_NE(box.port(), 0);
    {
        ScriptedUi ui;
        SteadyClock clock;
        App setUp(ui, clock);
        ASSERT_TRUE(prepareDemo(setUp, h.dataDir(), spool.path(), box.port()));
    }
    h.realTime = true;
    QImage last;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (StatusWindow* w = h.ui().statusWindow(); w != nullptr && w->isVisible()) {
            last = w->grab().toImage();
        }
    });
    h.run({
        [&] {
            watch.start(10);
            h.key(Qt::Key_F2);
        },
        [&] {
            watch.stop();
            // The call brought the demo's boards and its private message.
            EXPECT_GT(h.storedMessages(std::string(PRIVATE_BOARD_NAME)), 0);
            ASSERT_FALSE(last.isNull());
            EXPECT_TRUE(last.save(pictureDirectory() + "net-call.png"));
        },
    });
}

TEST_F(ManualPictures, SettingsDialogs) {
    std::vector<test::WindowHarness::Step> steps;
    dialogPicture(steps, MENU_POINT, "settings-point", "Pointdaten");
    dialogPicture(steps, MENU_MODEM, "settings-modem", "Modemeinstellungen");
    dialogPicture(steps, MENU_SYSOP, "settings-sysop", "Sysopmodus");
    dialogPicture(steps, MENU_NETWORK, "settings-network", "Netzeinstellungen");
    dialogPicture(steps, MENU_OTHER, "settings-other", "Sonstige Einstellungen");
    dialogPicture(steps, MENU_MAPS_NAMES, "settings-maps", "Maps Voreinstellungen");
    dialogPicture(steps, MENU_COLOURS, "settings-colours", "Farben+Schriftart");
    dialogPicture(steps, MENU_PGP_SETTINGS, "settings-pgp", "Pretty Good Privacy Einstellungen");
    dialogPicture(steps, MENU_SERVER_CHOICE, "server-choice", "Server wählen");
    h.run(steps);
}

}  // namespace
}  // namespace lv
