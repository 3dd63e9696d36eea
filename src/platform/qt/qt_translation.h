#pragma once
// Qt's own texts (print and file dialogs, standard buttons) in German.

class QApplication;

namespace lv {

// Installs Qt's German translation when the system has it; English otherwise.
void installGermanQtTexts(QApplication& app);

}  // namespace lv
