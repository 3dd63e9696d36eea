// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/progress_window.h"

#include <QPainter>
#include <algorithm>

#include "platform/qt/qt_convert.h"

namespace lv {
namespace {

constexpr int kWidth = 227;
constexpr int kHeight = 60;
constexpr QRect kFrame(10, 10, 202, 30);  // (10,10)-(212,40), right and bottom exclusive
// The bar lies one pixel inside the frame on each side: the frame's lines are at x 10 and 211 and
// y 10 and 39, a full bar covers x 11 to 210 and y 11 to 38.
constexpr int kBarLeft = 11, kBarTop = 11, kBarBottom = 39, kBarLength = 200;
constexpr unsigned kBarColour = 0x00FF0000;  // blue

}  // namespace

ProgressWindow::ProgressWindow(const QString& title)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setWindowTitle(title);
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void ProgressWindow::setFraction(double fraction) {
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    // repaint() draws before it returns, while update() would wait for the event loop, which a
    // busy caller may not reach.
    repaint();
}

void ProgressWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1.
    p.drawRect(kFrame.adjusted(0, 0, -1, -1));
    // Whole pixels, rounded down: 0.504 gives 100 of 200, and below 0.005 nothing is filled.
    const int filled = static_cast<int>(kBarLength * fraction_);
    if (filled > 0) {
        p.fillRect(QRect(kBarLeft, kBarTop, filled, kBarBottom - kBarTop),
                   fromColorRef(kBarColour));
    }
}

}  // namespace lv
