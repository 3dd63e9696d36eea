// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/installer_window.h"

#include <QPainter>

#include "platform/qt/qt_convert.h"

namespace lv {

// Keeps a ready-made picture of the background and headline. A resize paints it anew through
// paintPicture, and a paint event merely copies it to the window, so the row colours and the text
// are worked out per size and not per repaint.
InstallerWindow::InstallerWindow(const QString& title, RowColour rows, Headline headline)
    : rows_(std::move(rows)), headline_(std::move(headline)) {
    setWindowTitle(title);
}

void InstallerWindow::paintPicture() {
    picture_ = QImage(size(), QImage::Format_RGB32);
    QPainter p(&picture_);
    const int h = height();
    for (int y = 0; y < h; ++y) {
        p.setPen(fromColorRef(rows_(y, h)));
        p.drawLine(0, y, width() - 1, y);
    }
    // Arial, bold: a sans-serif face where the system has no Arial.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(headline_.height);
    font.setBold(true);
    p.setFont(font);
    p.setPen(fromColorRef(headline_.colour));
    // drawText takes the baseline, while the headline's y is the top of its text, so the font's
    // ascent is added.
    p.drawText(headline_.x, headline_.y + p.fontMetrics().ascent(), headline_.text);
}

void InstallerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    paintPicture();
}

void InstallerWindow::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, picture_);
}

}  // namespace lv
