// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/status_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>

#include "platform/qt/key_translation.h"

namespace lv {
namespace {

// Only what fits into the window is ever shown; older lines are dropped.
constexpr std::size_t kMaxLines = 200;
constexpr std::size_t kMaxPlaced = 500;  // transfer screen items between two clears
constexpr int kLinesGap = 8;             // room for accents between the transfer screen and a line

}  // namespace

StatusWindow::StatusWindow(const QString& title, std::function<void(const Event&)> keySink)
    : QWidget(nullptr, Qt::Window), keySink_(std::move(keySink)) {
    setWindowTitle(title);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void StatusWindow::print(const QString& text, bool endLine) {
    openLine_ += text;
    if (endLine) {
        lines_.push_back(openLine_);
        openLine_.clear();
        if (lines_.size() > kMaxLines) {
            lines_.pop_front();
        }
    }
    update();
}

void StatusWindow::clear() {
    lines_.clear();
    openLine_.clear();
    texts_.clear();
    frames_.clear();
    update();
}

void StatusWindow::drawText(int x, int y, const QString& text) {
    // A value written again at its place replaces the old one, as text drawn over text
    // on the screen does; kept side by side they would overprint each other, and a long
    // transfer would soon fill the list and freeze its figures.
    const QPoint at(x, y);
    for (PlacedText& t : texts_) {
        if (t.at == at) {
            t.text = text;
            update();
            return;
        }
    }
    if (texts_.size() < kMaxPlaced) {
        texts_.push_back({at, text});
    }
    update();
}

void StatusWindow::drawFrame(int x1, int y1, int x2, int y2) {
    if (frames_.size() < kMaxPlaced) {
        frames_.push_back(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
    }
    update();
}

void StatusWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Text));
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    // Printed lines go below the transfer screen, never over it.
    int linesTop = 0;
    for (const QRect& r : frames_) {
        linesTop = std::max(linesTop, r.bottom() + kLinesGap);
    }
    for (const PlacedText& t : texts_) {
        linesTop = std::max(linesTop, t.at.y() + lineHeight);
    }
    // The newest lines that fit, from the top, with the open line last.
    const std::size_t rows =
        static_cast<std::size_t>(std::max(1, (height() - linesTop) / lineHeight));
    std::vector<QString> shown(lines_.begin(), lines_.end());
    if (!openLine_.isEmpty()) {
        shown.push_back(openLine_);
    }
    const std::size_t first = shown.size() > rows ? shown.size() - rows : 0;
    for (std::size_t i = first; i < shown.size(); ++i) {
        p.drawText(0, linesTop + static_cast<int>(i - first) * lineHeight + metrics.ascent(),
                   shown[i]);
    }
    for (const PlacedText& t : texts_) {
        p.drawText(t.at.x(), t.at.y() + metrics.ascent(), t.text);
    }
    p.setBrush(Qt::NoBrush);
    for (const QRect& r : frames_) {
        p.drawRect(r);
    }
}

void StatusWindow::closeEvent(QCloseEvent* event) {
    closeRequested_ = true;
    event->ignore();
}

void StatusWindow::keyPressEvent(QKeyEvent* event) {
    if (const auto e = translateKey(*event)) {
        keySink_(*e);
    }
}

}  // namespace lv
