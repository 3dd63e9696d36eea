// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/message_area.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/qt/qt_convert.h"

namespace lv {

namespace {

// The longest start of `text` that is at most `width` pixels wide: a line is shortened
// by whole characters, never cut through a glyph.
QString fittingPrefix(const QFontMetrics& metrics, const QString& text, int width) {
    // Binary search on the length: `fits` starts at 0, taken as fitting without a test, and `over`
    // one past the whole text, so that the full length can win too. With 5 characters of 8 pixels
    // and width 30, 3 fits (24), 4 does not (32), and 3 characters come back.
    qsizetype fits = 0;
    qsizetype over = text.size() + 1;
    while (over - fits > 1) {
        const qsizetype mid = (fits + over) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) <= width) {
            fits = mid;
        } else {
            over = mid;
        }
    }
    return text.left(fits);
}

}  // namespace

MessageAreaWidget::MessageAreaWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt no longer clears the widget before painting, so paintEvent must cover every pixel itself;
    // its first fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void MessageAreaWidget::showArea(const MessageArea& area, const QFont& font) {
    area_ = area;
    font_ = font;
    // A negative width or height becomes 0, which leaves nothing to paint.
    setGeometry(area.x, area.y, std::max(area.width, 0), std::max(area.height, 0));
    raise();
    show();
    update();
}

void MessageAreaWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fromColorRef(area_.background));
    // Positions in the area are main-window client coordinates; the widget starts at x, y.
    const int left = area_.textX - area_.x;
    // clipWidth counts from the text's start, not from the widget's edge: x 10, textX 14 and
    // clipWidth 100 give left 4 and clipRight 104. Zero or less means up to the widget's right
    // edge.
    const int clipRight = area_.clipWidth > 0 ? left + area_.clipWidth : width();
    QFont underlined = font_;
    underlined.setUnderline(true);
    const int ascent = QFontMetrics(font_).ascent();
    int top = area_.textY - area_.y;
    for (const AreaLine& line : area_.lines) {
        if (top >= height()) {
            break;
        }
        // A line's own background spans the whole widget; only the text below is held to
        // clipRight.
        if (line.background != area_.background) {
            p.fillRect(QRect(0, top, width(), area_.lineHeight), fromColorRef(line.background));
        }
        p.save();
        p.setClipRect(QRect(0, top, clipRight, area_.lineHeight));
        int x = left;
        for (const AreaSegment& s : line.segments) {
            QString text = toQString(s.text);
            const QFont& f = s.underline ? underlined : font_;
            const QFontMetrics metrics(f);
            // The segment that crosses clipRight is shortened to the room left and ends the line;
            // later segments are not drawn, even if they would be narrow enough.
            const bool last = x + metrics.horizontalAdvance(text) > clipRight;
            if (last) {
                text = fittingPrefix(metrics, text, clipRight - x);
            }
            p.setFont(f);
            p.setPen(fromColorRef(s.colour));
            p.drawText(x, top + ascent, text);
            x += metrics.horizontalAdvance(text);
            if (last) {
                break;
            }
        }
        p.restore();
        top += area_.lineHeight;
    }
}

}  // namespace lv
