// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main list's rows for the list view: each text is made when the view asks for it
// (the rows it paints), so a list of a million messages costs only what is in sight.

#include <QAbstractListModel>

#include "platform/ui.h"

namespace lv {

class ListRowsModel : public QAbstractListModel {
  public:
    explicit ListRowsModel(QObject* parent) : QAbstractListModel(parent) {}

    // Replaces every row; caret and selection are reset, as for a new list.
    void setRows(ListRows rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    ListRows rows_;
};

}  // namespace lv
