// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window of setup: a picture painted row by row from the system's colours, with
// a headline, kept and shown behind the installer's dialogs.

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace lv {

class InstallerWindow final : public QWidget {
  public:
    // colour of pixel row `row` of a window `height` rows high (COLORREF)
    using RowColour = std::function<std::uint32_t(int row, int height)>;
    struct Headline {
        QString text;
        int x = 0, y = 0;  // top left of the text
        int height = 0;    // pixels
        std::uint32_t colour = 0;
    };

    InstallerWindow(const QString& title, RowColour rows, Headline headline);

    // The picture as painted for the window's size.
    const QImage& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void paintPicture();

    RowColour rows_;
    Headline headline_;
    QImage picture_;
};

}  // namespace lv
