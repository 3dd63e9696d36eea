// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Farben+Schriftart": the display colours and font, shown in a preview as they are
// chosen.

#include "app/app.h"

namespace lv {

enum ColoursDialogControl : int {
    CF_CANCEL = 1,
    CF_OK = 2,
    CF_BACKGROUND = 10,
    CF_TEXT,
    CF_QUOTE1,
    CF_QUOTE2,
    CF_QUOTE3,
    CF_QUOTE4,
    CF_FONT,
    CF_PREVIEW,
};

// Each colour button takes effect at once; "Schrift" sets `fontName` and the display
// font. "Abbruch" and the close box restore the six colours (the font stays); OK keeps
// them. Nothing is saved here: the next save writes them.
void editColoursAndFont(App& app);

}  // namespace lv
