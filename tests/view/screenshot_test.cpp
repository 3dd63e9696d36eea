// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the demo store at each level, drawn by the Qt Ui and grabbed, in the
// display font start-up chooses. The pictures land in <build>/screenshots/ to be looked
// at; those of the README and the manual come from scripts/pictures.sh.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QListView>
#include <QStyle>
#include <algorithm>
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
#include "view/main_layout.h"
#include "view/message_view.h"

namespace lv {
namespace {

struct Screenshots : ::testing::Test {
    test::TempDir tmp;
    QtUi ui;
    VirtualClock clock;
    App app{ui, clock};

    void SetUp() override { start(800, 600); }

    void start(int width, int height) {
        app.dataPath = tmp.path();
        app.templateDir = tmp.path() + "dat/";
        WindowGeometry g;
        g.width = width;
        g.height = height;
        ui.openMainWindow(g);
        activateBox(app, 0);
        app.settings.point.boxName = "DEMO";
        app.settings.point.userName = "LESER";
        updateTitle(app);
        makeSpecialBoards(app.boards);
        app.settings.point.referenceDate = packTimestamp(2000, 1, 1, 0, 0, 0);
        ui.setMenu(buildMenuItems());
        ui.setListFont(displayFontFace(app.settings.settings), DISPLAY_FONT_HEIGHT);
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
        const QAbstractItemModel* model = ui.mainWindow().list()->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            rows.append(model->data(model->index(row, 0)).toString());
        }
        return rows;
    }

    void openRow(const std::string& prefix) {
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        for (int i = 0; i < app.browser.rows.count; ++i) {
            if (app.browser.rows.text(i).substr(2, prefix.size()) == prefix) {
                ui.setListCaret(i);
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
    EXPECT_EQ(shownRows()[0].toStdString(), app.browser.rows.text(0));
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

// The window at the size it first opens with (640 x 400), in the default display font
// (the system's fixed font, "") and in fonts a user may choose, wider ones included.
struct DefaultSize : Screenshots, ::testing::WithParamInterface<const char*> {
    void SetUp() override {
        app.settings.settings.fontName = GetParam();
        start(640, 400);
    }

    void shootAs(const std::string& name) {
        std::string face = GetParam();
        std::replace(face.begin(), face.end(), ' ', '-');
        shoot((name + (face.empty() ? "" : "-" + face)).c_str());
    }

    QFontMetrics listFont() { return QFontMetrics(ui.mainWindow().list()->font()); }

    // The pixels a row's text may take: the list's viewport less the rows' margins.
    int rowTextWidth() {
        QListView* list = ui.mainWindow().list();
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list);
        return list->viewport()->width() - 2 * (margin + 1);
    }

    // Every row up to `end(row)` characters fits the list.
    template <typename End>
    void expectRowsFit(End end) {
        const QStringList rows = shownRows();
        ASSERT_FALSE(rows.isEmpty());
        for (const QString& row : rows) {
            const QString seen = row.left(end(row));
            EXPECT_LE(listFont().horizontalAdvance(seen), rowTextWidth()) << seen.toStdString();
        }
    }
};

TEST_P(DefaultSize, MessageLinesAreWrappedToTheWidthDrawn) {
    openRow("/Z-NETZ/");
    openRow("/LINUX/");
    openRow("/HILFE");
    ui.setListCaret(0);
    enterSelection(app);
    ASSERT_EQ(app.viewLevel, ViewLevel::Message);
    shootAs("default-size-message");
    const int width = textAreaWidth(ui.mainWindowGeometry().width);
    std::string text;
    int longest = 0;
    for (const std::string& line : app.browser.displayLine) {
        if (!line.empty() && line[0] != HEADER_LINE_MARK && line.find('=') == std::string::npos) {
            longest = std::max(longest, listFont().horizontalAdvance(QString::fromStdString(line)));
            text += line;
        }
    }
    EXPECT_LE(longest, width);
    if (QFontInfo(ui.mainWindow().list()->font()).fixedPitch()) {
        EXPECT_GT(longest, width * 3 / 4);  // and the lines use the width
    }
    EXPECT_NE(text.find("Woran kann das"), std::string::npos) << text;
}

TEST_P(DefaultSize, RowsShowTheirCountsAndTheSender) {
    openRow("/Z-NETZ/");
    openRow("/LINUX/");
    // A level row: the name, "Msgs:" and "Neu:" with their counts.
    expectRowsFit([](const QString& row) { return row.indexOf(QStringLiteral("Neu: ")) + 9; });
    shootAs("default-size-level");
    toggleBoardView(app);
    expectRowsFit([](const QString& row) { return row.size(); });
    shootAs("default-size-tree");
    toggleBoardView(app);
    openRow("/Z-NETZ/");
    openRow("/LINUX/");
    openRow("/ALLGEMEIN");
    ASSERT_EQ(app.viewLevel, ViewLevel::MessageList);
    // A message row: up to a dozen characters of the sender after size and type.
    expectRowsFit([](const QString& row) { return row.indexOf(QStringLiteral(" Asc ")) + 5 + 12; });
    shootAs("default-size-messages");
}

INSTANTIATE_TEST_SUITE_P(Fonts, DefaultSize,
                         ::testing::Values("", "DejaVu Sans Mono", "DejaVu Sans"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = *info.param ? info.param : "System";
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

}  // namespace
}  // namespace lv
