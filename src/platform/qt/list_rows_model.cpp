// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/list_rows_model.h"

#include "platform/qt/qt_convert.h"

namespace lv {

// Feeds the view from a row count and a function that makes the text of a row. Swapping both
// inside a model reset makes the view drop its indexes into the old rows.
void ListRowsModel::setRows(ListRows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ListRowsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a row has no children.
    return parent.isValid() ? 0 : rows_.count;
}

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.count ||
        (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    return toQString(rows_.text(index.row()));
}

}  // namespace lv
