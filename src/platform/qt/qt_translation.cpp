/*
 * Looks for Qt's German base translation in Qt's own translations directory and installs it in the
 * application if it loads.
 */
#include "platform/qt/qt_translation.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lv {

void installGermanQtTexts(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(translator);
    } else {
        // Otherwise it would live on unused as a child of app.
        delete translator;
    }
}

}  // namespace lv
