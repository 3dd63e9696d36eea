// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own texts in German: its translations of the standard buttons, the file, colour
// and font dialogs, and Qt's dialogs in place of the desktop's, whose language Qt does
// not choose.

namespace lv {

// Call once after the QApplication exists. False when Qt's German translations are not
// installed (the texts then stay English).
bool useGermanQtTexts();

}  // namespace lv
