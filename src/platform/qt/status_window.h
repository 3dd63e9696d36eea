// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window 2 during a net call: printed progress lines and the transfer screen (texts
// and frames at pixel positions), the lines below the screen. Its close box only raises
// a request.

#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

#include "platform/events.h"

namespace lv {

class StatusWindow : public QWidget {
  public:
    // Keys typed into the window go to `keySink` (Escape stops a dialing).
    StatusWindow(const QString& title, std::function<void(const Event&)> keySink);

    void print(const QString& text, bool endLine);
    void clear();
    void drawText(int x, int y, const QString& text);
    void drawFrame(int x1, int y1, int x2, int y2);
    bool closeRequested() const { return closeRequested_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct PlacedText {
        QPoint at;
        QString text;
    };
    std::function<void(const Event&)> keySink_;
    std::deque<QString> lines_;  // finished lines, the oldest first
    QString openLine_;           // printed without a line end yet
    std::vector<PlacedText> texts_;
    std::vector<QRect> frames_;
    bool closeRequested_ = false;
};

}  // namespace lv
