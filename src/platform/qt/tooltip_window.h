// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window 3: the help text of a toolbar button, light yellow, never taking the focus.

#include <QWidget>

namespace lv {

class TooltipWindow : public QWidget {
  public:
    TooltipWindow();
    // Shows `text` at screen position x, y with size w x h.
    void showText(const QString& text, int x, int y, int w, int h);
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

}  // namespace lv
