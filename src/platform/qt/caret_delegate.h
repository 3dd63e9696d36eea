// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a list row with the caret is drawn: a dotted frame only. The style's own focus
// look (Fusion fills the row in a pale highlight) reads as a selection, and the commands
// act on selected rows only.

#include <QStyledItemDelegate>

namespace lv {

class CaretDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace lv
