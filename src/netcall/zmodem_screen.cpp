// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/zmodem_screen.h"

#include "platform/ui.h"

namespace lv {

namespace {

// Paints the transfer status from stored values, one per line, each beside its fixed label; the
// labels must keep the order of ScreenLine, whose number indexes both arrays.
constexpr const char* SCREEN_LABELS[SCREEN_LINE_COUNT] = {
    "Dateiname:", "Laenge:", "Position:", "Status:", "l.Fehler:", "Blockcheck:", "CPS:",
};
constexpr int LABEL_X = 10;
constexpr int VALUE_X = 100;
constexpr int FIRST_LINE_Y = 30;
constexpr int LINE_STEP = 15;

// Index 6, the last line, gives 30 + 6 * 15 = 120, still above the frame's lower edge.
int lineY(int index) {
    return FIRST_LINE_Y + index * LINE_STEP;
}

}  // namespace

void StatusWindowScreen::open(std::string_view title) {
    title_ = title;
    // redraw() paints whatever is stored, so values of an earlier transfer would reappear under
    // the new title.
    for (auto& value : values_) {
        value.clear();
    }
    redraw();
}

void StatusWindowScreen::show(ScreenLine line, std::string_view text) {
    int index = static_cast<int>(line);
    values_[index] = text;
    ui_.statusDrawText(VALUE_X, lineY(index), text);
}

void StatusWindowScreen::redraw() {
    ui_.statusClear();
    ui_.statusDrawFrame(5, 5, 400, 150);
    // The shadow goes first, so that the title itself is drawn over it.
    ui_.statusDrawText(11, 11, title_);
    ui_.statusDrawText(10, 10, title_);
    for (int i = 0; i < SCREEN_LINE_COUNT; ++i) {
        ui_.statusDrawText(LABEL_X, lineY(i), SCREEN_LABELS[i]);
        ui_.statusDrawText(VALUE_X, lineY(i), values_[i]);
    }
}

}  // namespace lv
