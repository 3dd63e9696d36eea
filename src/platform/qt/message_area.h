// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message at level 2: the lines the system computed, drawn over the hidden list.
// Mouse presses pass through to the client area, which reports them as events.

#include <QFont>
#include <QWidget>

#include "platform/ui.h"

namespace lv {

class MessageAreaWidget : public QWidget {
  public:
    explicit MessageAreaWidget(QWidget* parent);

    // Keeps the area and its font, places the widget and redraws it.
    void showArea(const MessageArea& area, const QFont& font);
    // What is drawn now.
    const MessageArea& area() const { return area_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    MessageArea area_;
    QFont font_;
};

}  // namespace lv
