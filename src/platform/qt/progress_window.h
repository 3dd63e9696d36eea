// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window 2 as progress bar: a frame that fills with blue from the left.

#include <QWidget>

namespace lv {

class ProgressWindow : public QWidget {
  public:
    explicit ProgressWindow(const QString& title);
    // 0..1; values outside are clamped. Repaints at once.
    void setFraction(double fraction);
    double fraction() const { return fraction_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double fraction_ = 0.0;
};

}  // namespace lv
