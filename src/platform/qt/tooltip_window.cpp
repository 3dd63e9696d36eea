// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/tooltip_window.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/qt/qt_convert.h"

namespace lv {
namespace {

// Paints one line of help text in a frameless window that appears without becoming active.
// showText stores the text and the place, and paintEvent draws from that stored copy.
constexpr unsigned kTooltipColour = 0x00CCFFFF;  // light yellow
constexpr int kTextX = 10, kTextY = 2;
constexpr int kFontHeight = 14;

}  // namespace

TooltipWindow::TooltipWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFont(makeFont("arial", kFontHeight));
}

void TooltipWindow::showText(const QString& text, int x, int y, int w, int h) {
    text_ = text;
    setGeometry(x, y, w, h);
    show();
    // If the window is already visible at the same place, the calls above cause no repaint, and
    // the old text would stay.
    update();
}

void TooltipWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fromColorRef(kTooltipColour));
    p.setPen(Qt::black);
    // drawText takes the baseline, so the ascent is added to put the top of the text at kTextY.
    p.drawText(kTextX, kTextY + QFontMetrics(font()).ascent(), text_);
}

}  // namespace lv
