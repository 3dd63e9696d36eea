// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/caret_delegate.h"

#include <QPainter>

namespace lv {

// Lets the base class paint the row with the focus state removed, then adds a dotted frame if the
// row had focus, in the text colour matching its selection state.
void CaretDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
    if ((option.state & QStyle::State_HasFocus) == 0) {
        return;
    }
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    QPen pen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    pen.setStyle(Qt::DotLine);
    painter->save();
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The outline reaches one pixel past the rectangle's size, hence the shrinking.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

}  // namespace lv
