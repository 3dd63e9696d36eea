// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transfer status screen that the ZModem receiver and sender keep up to date. The
// net call routes it into its status window; tests record it.

#include <string>
#include <string_view>

namespace lv {

class Ui;

// The value lines of the screen, top to bottom.
enum class ScreenLine { FileName, Length, Position, Status, Error, BlockCheck, Rate };
inline constexpr int SCREEN_LINE_COUNT = 7;

class TransferScreen {
  public:
    virtual ~TransferScreen() = default;
    // Draws the empty screen with its title ("Empfange via ZModem (Abbruch=Closegadget)").
    virtual void open(std::string_view title) = 0;
    // Replaces the value of one line.
    virtual void show(ScreenLine line, std::string_view text) = 0;
};

// The screen drawn into the net call's status window: a frame from (5, 5) to (400, 150),
// the title at (10, 10) with a shadow one pixel lower right, labels at x 10 and values
// at x 100, one line every 15 pixels from y 30. It keeps the values so that a repaint
// can draw everything again.
class StatusWindowScreen final : public TransferScreen {
  public:
    explicit StatusWindowScreen(Ui& ui) : ui_(ui) {}
    void open(std::string_view title) override;
    void show(ScreenLine line, std::string_view text) override;
    void redraw();

  private:
    Ui& ui_;
    std::string title_;
    std::string values_[SCREEN_LINE_COUNT];
};

}  // namespace lv
