// The main window on the demo store at each level, drawn by the Qt Ui and grabbed. The
// pictures land in <build>/screenshots/ (docs/ keeps copies for the README).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QStringListModel>
#include <cstdlib>

#include "app/app.h"
#include "app/box.h"
#include "app/demo_store.h"
#include "app/main_window.h"
#include "app/menu.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_ui.h"
#include "support/temp_dir.h"
#include "view/browser.h"
#include "view/message_view.h"

namespace lv {
namespace {

struct Screenshots : ::testing::Test {
    test::TempDir tmp;
    QtUi ui;
    VirtualClock clock;
    App app{ui, clock};

    void SetUp() override {
        app.dataPath = tmp.path();
        app.templateDir = tmp.path() + "dat/";
        WindowGeometry g;
        g.width = 800;
        g.height = 600;
        ui.openMainWindow(g);
        activateBox(app, 0);
        app.settings.point.boxName = "DEMO";
        app.settings.point.userName = "LESER";
        updateTitle(app);
        makeSpecialBoards(app.boards);
        app.settings.point.referenceDate = packTimestamp(2000, 1, 1, 0, 0, 0);
        ui.setMenu(buildMenuItems());
        ui.setListFont("Monospace", 19);
        app.starting = false;
        layoutMainWindow(app);
        ASSERT_EQ(fillDemoStore(app).status, ImportStatus::Sorted);
        refreshCounts(app);
        refreshView(app);
    }

    QImage shoot(const char* name) {
        QApplication::processEvents();
        QImage image = ui.mainWindow().grab().toImage();
        QDir().mkpath(QString(LV_BINARY_DIR) + "/screenshots");
        image.save(QString(LV_BINARY_DIR) + "/screenshots/" + name + ".png");
        return image;
    }

    // A pixel near the colour: text is drawn smoothed, so its pure colour may be rare.
    static bool hasColour(const QImage& image, std::uint32_t colorref) {
        const int r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (std::abs(qRed(p) - r) + std::abs(qGreen(p) - g) + std::abs(qBlue(p) - b) < 90) {
                    return true;
                }
            }
        }
        return false;
    }

    QStringList shownRows() {
        auto* model = qobject_cast<QStringListModel*>(ui.mainWindow().list()->model());
        return model ? model->stringList() : QStringList();
    }

    void openRow(const std::string& prefix) {
        for (std::size_t i = 0; i < app.browser.rowText.size(); ++i) {
            if (app.browser.rowText[i].substr(2, prefix.size()) == prefix) {
                ui.setListCaret(static_cast<int>(i));
                enterSelection(app);
                return;
            }
        }
        FAIL() << "no row " << prefix;
    }
};

TEST_F(Screenshots, BoardListLevel) {
    QImage top = shoot("level0-hierarchy");
    EXPECT_FALSE(top.isNull());
    EXPECT_EQ(shownRows().size(), 5);  // three special boards, /T-NETZ/, /Z-NETZ/

    openRow("/Z-NETZ/");
    openRow("/LINUX/");
    EXPECT_EQ(app.browser.boardPath, "/Z-NETZ/LINUX/");
    EXPECT_EQ(shownRows().size(), 2);
    shoot("level0-group");

    toggleBoardView(app);
    EXPECT_EQ(shownRows().size(), static_cast<int>(app.boards.boards.size()));
    shoot("level0-tree");
}

TEST_F(Screenshots, MessageListLevel) {
    openRow("/Z-NETZ/");
    openRow("/LINUX/");
    openRow("/ALLGEMEIN");
    ASSERT_EQ(app.viewLevel, ViewLevel::MessageList);
    EXPECT_EQ(shownRows().size(), 5);
    EXPECT_EQ(shownRows()[0].toStdString(), app.browser.rowText[0]);
    EXPECT_TRUE(ui.mainWindow().list()->isVisible());
    shoot("level1-messages");
}

TEST_F(Screenshots, MessageLevel) {
    openRow("/Z-NETZ/");
    openRow("/LINUX/");
    openRow("/ALLGEMEIN");
    ui.setListCaret(3);
    enterSelection(app);
    ASSERT_EQ(app.viewLevel, ViewLevel::Message);
    EXPECT_FALSE(ui.mainWindow().list()->isVisible());
    shoot("level2-message");
    // The four quote levels of the demo message are drawn in the four quote colours
    // (looked for in the text area only: the toolbar has coloured pictures).
    const WindowGeometry g = ui.mainWindowGeometry();
    const QImage area = ui.mainWindow()
                            .clientArea()
                            ->grab(QRect(11, 53, g.width - 47, g.height - 156 - g.captionHeight))
                            .toImage();
    for (std::uint32_t colour :
         {app.settings.settings.colourQuote1, app.settings.settings.colourQuote2,
          app.settings.settings.colourQuote3, app.settings.settings.colourQuote4}) {
        EXPECT_TRUE(hasColour(area, colour)) << std::hex << colour;
    }
}

}  // namespace
}  // namespace lv
