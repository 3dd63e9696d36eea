// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar, the tooltip and the About/splash window, checked on their pixels.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>

#include "netcall/zmodem_screen.h"
#include "platform/qt/about_window.h"
#include "platform/qt/progress_window.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/status_window.h"
#include "platform/qt/tooltip_window.h"

namespace lv {
namespace {

// The bar is read from two pictures, one at a quarter and one past the end. Single pixels on both
// sides of each edge pin the geometry: frame at x = 10 and 211, the 200 columns 11 to 210 between
// them for the bar.
TEST(ProgressWindowTest, FillsTheFrameFromTheLeft) {
    QtUi ui;
    ui.openProgress("Puffer sortieren");
    ui.setProgress(0.25);
    ProgressWindow* window = ui.progressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Puffer sortieren"));
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(227, 60));
    const QColor face = window->palette().color(QPalette::Button);
    EXPECT_EQ(shot.pixelColor(11, 20), QColor(0, 0, 255));
    // A quarter of 200 is 50 columns, x = 11 to 60, so this is the last blue one.
    EXPECT_EQ(shot.pixelColor(11 + 49, 38), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(11 + 51, 20), face);          // beyond a quarter of 200
    EXPECT_EQ(shot.pixelColor(10, 25), QColor(Qt::black));  // the frame
    EXPECT_EQ(shot.pixelColor(211, 25), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(5, 5), face);
    ui.setProgress(1.5);  // clamped: the bar ends at the frame
    EXPECT_EQ(window->fraction(), 1.0);
    const QImage full = window->grab().toImage();
    // At 1.0 the bar fills 11 + 200 - 1 = 210, the last column before the frame, which must stay
    // black.
    EXPECT_EQ(full.pixelColor(210, 20), QColor(0, 0, 255));
    EXPECT_EQ(full.pixelColor(211, 20), QColor(Qt::black));
    ui.closeProgress();
    EXPECT_EQ(ui.progressWindow(), nullptr);
}

TEST(TooltipWindowTest, YellowWithoutTakingTheFocus) {
    QtUi ui;
    ui.showTooltip("Netzanruf", 100, 130, 90, 20);
    TooltipWindow& tip = ui.tooltipWindow();
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.geometry(), QRect(100, 130, 90, 20));
    // The attribute keeps showing the window from activating it; the flag below also refuses the
    // focus afterwards.
    EXPECT_TRUE(tip.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(tip.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    const QImage shot = tip.grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(0xFF, 0xFF, 0xCC));
    bool inked = false;  // black text somewhere right of x = 10
    for (int x = 10; x < shot.width() && !inked; ++x) {
        for (int y = 2; y < shot.height(); ++y) {
            // value() is the HSV brightness, 255 for the yellow ground, so a pixel below 80 is
            // ink. One dark pixel is enough, which leaves the check independent of font and glyph
            // shapes.
            inked = inked || shot.pixelColor(x, y).value() < 80;
        }
    }
    EXPECT_TRUE(inked);
    // Hiding keeps the window object, so the reference stays usable here, whereas progressWindow()
    // gives nullptr after closing.
    ui.hideTooltip();
    EXPECT_FALSE(tip.isVisible());
}

TEST(AboutWindowTest, SplashIsShorterWithoutButton) {
    QtUi ui;
    ui.openAbout(true, "Lorivane V1.94 Beta");
    AboutWindow* splash = ui.aboutWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Über Lorivane"));
    EXPECT_EQ(splash->size(), QSize(400, 340));
    EXPECT_TRUE(splash->findChildren<QPushButton*>().isEmpty());
    const QImage shot = splash->grab().toImage();
    // Only a difference from the bottom left corner is asked for, not a particular colour.
    EXPECT_NE(shot.pixelColor(200, 60), shot.pixelColor(5, 335));  // the logo is drawn
    ui.closeAbout();
    EXPECT_EQ(ui.aboutWindow(), nullptr);

    // Built directly and never shown: size and button must already be settled by the constructor.
    const AboutWindow about(false, "Lorivane V1.94 Beta");
    EXPECT_EQ(about.size(), QSize(400, 400));
    const auto buttons = about.findChildren<QPushButton*>();
    // Stops the test here if the list is empty, since front() needs an element.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), QStringLiteral("&OK"));
}

TEST(StatusWindowTest, CloseBoxOnlyRequestsAndEscapeReachesTheSystem) {
    QtUi ui;
    std::vector<Event> events;
    // Records what the Ui passes on to the program, to tell the key from the close request below.
    ui.setEventHandler([&](const Event& e) { events.push_back(e); });
    ui.openStatusWindow("Abbruch per Schließgadget oder Escape", 20, 20, 600, 200);
    ui.statusPrint("Wähle ", false);
    ui.statusPrint("0123", true);
    ui.statusDrawFrame(10, 100, 200, 140);
    StatusWindow* window = ui.statusWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), QRect(20, 20, 600, 200));
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 120).value(), 0);  // the frame's left edge
    // The frame is only an outline: a point inside it has the colour of the empty bottom right
    // corner.
    EXPECT_EQ(shot.pixelColor(100, 120), shot.pixelColor(590, 190));
    EXPECT_FALSE(ui.statusCloseRequested());
    // Posted events wait until processEvents() below; the queue takes ownership of them, hence the
    // plain new.
    QCoreApplication::postEvent(window, new QCloseEvent);
    QCoreApplication::postEvent(window,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    ui.processEvents();
    // The close box sets a flag and leaves the window open; closing it is up to the program.
    EXPECT_TRUE(ui.statusCloseRequested());
    EXPECT_TRUE(window->isVisible());
    // Exactly one event: the close request sends none, and Escape arrives as the character 0x1B.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Char);
    EXPECT_EQ(events[0].ch, 0x1B);
    ui.closeStatusWindow();
    // Closing the window also clears the request, so it can't carry over to the next one.
    EXPECT_FALSE(ui.statusCloseRequested());
}

// "Übertragung OK" and the lines after it are printed below the transfer screen, which
// stays as the transfer left it.
TEST(StatusWindowTest, LinesPrintedAfterATransferStandBelowItsScreen) {
    QtUi ui;
    ui.openStatusWindow("Abbruch per Schließgadget oder Escape", 20, 20, 600, 200);
    ui.statusPrint("Login", true);
    // The screen draws through the same Ui, into the status window opened above.
    StatusWindowScreen screen(ui);
    screen.open("Sende via ZModem (Abbruch=Closegadget)");
    screen.show(ScreenLine::FileName, "LORA0.PUF");
    screen.show(ScreenLine::Length, "4711");
    screen.show(ScreenLine::Position, "4711");
    screen.show(ScreenLine::BlockCheck, "CRC-32");
    const QImage during = ui.statusWindow()->grab().toImage();
    ui.statusPrint("Übertragung OK", true);
    ui.statusPrint("Warte auf Empfang", true);
    const QImage after = ui.statusWindow()->grab().toImage();
    ASSERT_EQ(during.size(), after.size());
    EXPECT_TRUE(after.save(QStringLiteral(LV_BINARY_DIR "/qt_status_window.png")));
    const QRect box(0, 0, 402, 152);  // the frame from (5, 5) to (400, 150) and its edge
    EXPECT_EQ(during.copy(box), after.copy(box));
    // The strip from y = 152 down to the window's end at 200, in full width; it must change, or
    // the lines were lost or printed elsewhere.
    EXPECT_NE(during.copy(0, 152, 600, 48), after.copy(0, 152, 600, 48));  // the lines
}

// The transfer screen writes each figure again and again at its place.
TEST(StatusWindowTest, TextWrittenAgainAtItsPlaceReplacesTheOld) {
    QtUi ui;
    ui.openStatusWindow("Zmodem", 20, 20, 600, 200);
    ui.statusDrawText(100, 60, "Position:");
    // The figures run from 0 to 999 * 1024 = 1022976, growing from one digit to seven.
    for (int i = 0; i < 1000; ++i) {
        ui.statusDrawText(200, 60, std::to_string(i * 1024));
    }
    const QImage updated = ui.statusWindow()->grab().toImage();
    // The reference picture: the same label and last figure, each drawn once on a cleared window.
    // Comparing whole pictures reveals any remains of the 999 earlier figures.
    ui.statusClear();
    ui.statusDrawText(100, 60, "Position:");
    ui.statusDrawText(200, 60, std::to_string(999 * 1024));
    EXPECT_EQ(updated, ui.statusWindow()->grab().toImage());
    ui.closeStatusWindow();
}

}  // namespace
}  // namespace lv
