// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/toolbar_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace lv {
namespace {

// Each picture is drawn on a 16 x 16 grid; the painter scales it to the wanted size.
using Drawing = void (*)(QPainter&);

const QColor kInk(32, 32, 32);

void drawPhone(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(200, 40, 40));
    // Edges sit on half units so that a pen one unit wide fills whole grid cells: at size 16 the
    // edge at 2.5 covers 2 to 3 and stays sharp under antialiasing.
    p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6), 1.5, 1.5);  // base
    // One closed outline: over the top from the left end to the right, then back along the flatter
    // inner curve. It is filled with the red brush still set from the base.
    QPainterPath handset;
    handset.moveTo(1.5, 6.5);
    handset.cubicTo(3, 1.5, 13, 1.5, 14.5, 6.5);
    handset.lineTo(11.5, 7.5);
    handset.lineTo(10.5, 5.5);
    handset.cubicTo(9, 4.5, 7, 4.5, 5.5, 5.5);
    handset.lineTo(4.5, 7.5);
    handset.closeSubpath();
    p.drawPath(handset);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 11.5), 2, 2);  // dial
}

void drawServer(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(170, 170, 180));
    p.drawRect(QRectF(4.5, 1.5, 7, 13));
    p.setBrush(QColor(90, 90, 100));
    for (double y : {3.5, 6.5}) {
        p.drawRect(QRectF(6, y, 4, 1.5));  // drive slots
    }
    // With the ink pen left on, an outline one unit wide would swallow most of a lamp of radius
    // 1.2.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 200, 40));
    p.drawEllipse(QPointF(8, 11.5), 1.2, 1.2);  // lamp
}

void drawFunnel(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(230, 180, 40));
    const QPointF funnel[] = {{1.5, 2.5},  {14.5, 2.5}, {9.5, 8.5},
                              {9.5, 13.5}, {6.5, 14.5}, {6.5, 8.5}};
    // The count is passed by hand and has to match the number of points in the array.
    p.drawPolygon(funnel, 6);
    p.setPen(QPen(QColor(40, 80, 200), 1.5));
    p.drawLine(QPointF(4, 4.5), QPointF(12, 4.5));  // what goes in, in order
    p.drawLine(QPointF(5.5, 6.5), QPointF(10.5, 6.5));
}

void drawArrowLeft(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(40, 160, 60));
    const QPointF arrow[] = {{1.5, 8},     {7.5, 2.5},  {7.5, 5.5}, {14.5, 5.5},
                             {14.5, 10.5}, {7.5, 10.5}, {7.5, 13.5}};
    p.drawPolygon(arrow, 7);
}

void drawScissors(QPainter& p) {
    p.setPen(QPen(kInk, 1.5));
    p.drawLine(QPointF(4.5, 1.5), QPointF(10.5, 11));  // blades cross in the middle
    p.drawLine(QPointF(11.5, 1.5), QPointF(5.5, 11));
    p.setPen(QPen(QColor(200, 40, 40), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.5, 12.5), 2.3, 2.3);
    p.drawEllipse(QPointF(11.5, 12.5), 2.3, 2.3);
}

void drawLetterPen(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 10, 13));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (double y : {4.5, 7.0, 9.5}) {
        p.drawLine(QPointF(3.5, y), QPointF(9.5, y));
    }
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(40, 80, 200));
    // Drawn after the sheet and its lines, so the pen lies over the right edge of the paper.
    const QPointF pen[] = {{14.5, 3.5}, {15.5, 4.5}, {8.5, 12.5}, {6.5, 13.5}, {7.5, 11.5}};
    p.drawPolygon(pen, 5);
}

void drawTree(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(3.5, 4), QPointF(3.5, 12.5));  // trunk line
    p.drawLine(QPointF(3.5, 7.5), QPointF(8, 7.5));
    p.drawLine(QPointF(3.5, 12.5), QPointF(8, 12.5));
    // The boxes come after the lines and cover their ends: the trunk starts at y 4, inside the
    // first box, which reaches down to 4.5.
    p.setBrush(QColor(230, 180, 40));
    p.drawRect(QRectF(1.5, 1.5, 4, 3));
    p.setBrush(QColor(40, 80, 200));
    p.drawRect(QRectF(8.5, 6, 6, 3));
    p.drawRect(QRectF(8.5, 11, 6, 3));
}

// The position in this table is the picture's index, so reordering it changes which button gets
// which picture. One entry too many fails to compile, but one too few would leave a null pointer
// that toolbarPicture then calls.
constexpr std::array<Drawing, kToolbarPictureCount> kDrawings = {
    drawPhone, drawServer, drawFunnel, drawArrowLeft, drawScissors, drawLetterPen, drawTree};

}  // namespace

QPixmap toolbarPicture(int index, int size) {
    if (index < 0 || index >= kToolbarPictureCount || size <= 0) {
        return {};
    }
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The divisor is a double because sizes need not be multiples of 16: 24 gives a factor of 1.5,
    // where integer division would give 1.
    painter.scale(size / 16.0, size / 16.0);
    kDrawings[static_cast<std::size_t>(index)](painter);
    return pixmap;
}

}  // namespace lv
