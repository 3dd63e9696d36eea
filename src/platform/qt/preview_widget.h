// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Preview control of a dialog: lines of text, each in its own colour, on a
// background, in a given font (the colours and font dialog shows its choices in it).

#include <QFont>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace lv {

class PreviewWidget : public QWidget {
  public:
    PreviewWidget(QStringList lines, QWidget* parent);
    void setLook(const QFont& font, std::uint32_t background,
                 const std::vector<std::uint32_t>& colours);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QStringList lines_;
    QFont font_;
    std::uint32_t background_ = 0x00FFFFFF;
    std::vector<std::uint32_t> colours_;
};

}  // namespace lv
