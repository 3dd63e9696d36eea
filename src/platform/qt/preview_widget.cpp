// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/preview_widget.h"

#include <QPainter>

#include "platform/qt/qt_convert.h"

namespace lv {

namespace {
// Where the lines stand (dialog.h, ControlKind::Preview).
constexpr int PREVIEW_X = 10;
// Top of the first line, not its baseline; paintEvent adds the font's ascent. The step is fixed,
// so it does not follow the font's height.
constexpr int PREVIEW_FIRST_Y = 5;
constexpr int PREVIEW_LINE_STEP = 30;
}  // namespace

PreviewWidget::PreviewWidget(QStringList lines, QWidget* parent)
    : QWidget(parent), lines_(std::move(lines)) {}

void PreviewWidget::setLook(const QFont& font, std::uint32_t background,
                            const std::vector<std::uint32_t>& colours) {
    font_ = font;
    background_ = background;
    colours_ = colours;
    update();
}

void PreviewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fromColorRef(background_));
    p.setFont(font_);
    const int ascent = QFontMetrics(font_).ascent();
    for (int i = 0; i < lines_.size(); ++i) {
        const auto n = static_cast<std::size_t>(i);
        // A line beyond the end of the colour list is drawn in colour 0, black. With three lines
        // and two colours the third is black.
        p.setPen(fromColorRef(n < colours_.size() ? colours_[n] : 0));
        // The second line (i = 1) has its top at 5 + 30 = 35 and its baseline one ascent below.
        p.drawText(PREVIEW_X, PREVIEW_FIRST_Y + i * PREVIEW_LINE_STEP + ascent, lines_[i]);
    }
}

}  // namespace lv
