// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own dialogs speak German: the file, directory, colour and font choosers and the
// standard buttons show no English text.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/qt_ui.h"
#include "shown_windows.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Every text a user reads in the shown dialog, then the dialog cancelled.
QStringList textsOfShownDialog() {
    QStringList texts;
    QDialog* d = test::shownWindow<QDialog>();
    if (d == nullptr) {
        return texts;
    }
    for (auto* b : d->findChildren<QAbstractButton*>()) {
        texts << b->text().remove(u'&');
    }
    for (auto* l : d->findChildren<QLabel*>()) {
        texts << l->text().remove(u'&');
    }
    d->reject();
    return texts;
}

TEST(GermanTexts, StandardButtonsAreGerman) {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), "Abbrechen");
    EXPECT_EQ(box.button(QDialogButtonBox::Open)->text().remove(u'&'), "Öffnen");
}

TEST(GermanTexts, FileAndDirectoryChoosersAreQtsOwnInGerman) {
    test::TempDir dir;
    QtUi ui;
    const QStringList english = {
        "Cancel", "Open", "Look in:", "File name:", "Files of type:", "Directory:", "Choose"};
    for (bool directory : {false, true}) {
        QStringList texts;
        QTimer::singleShot(0, [&] { texts = textsOfShownDialog(); });
        const std::string chosen =
            directory ? ui.chooseDirectory("Directory wählen", dir.path())
                      : ui.chooseOpenFile("Datei auswählen", "Alle Files", "*", dir.path());
        EXPECT_EQ(chosen, "");
        // Only a dialog of Qt's own has widgets to look at; a native one has none.
        ASSERT_FALSE(texts.isEmpty()) << directory;
        EXPECT_TRUE(texts.contains("Abbrechen")) << texts.join("|").toStdString();
        for (const QString& e : english) {
            EXPECT_FALSE(texts.contains(e)) << e.toStdString();
        }
    }
}

TEST(GermanTexts, ColourAndFontChoosersAreGerman) {
    QtUi ui;
    QStringList colourTexts, fontTexts;
    QTimer::singleShot(0, [&] { colourTexts = textsOfShownDialog(); });
    std::uint32_t colour = 0;
    EXPECT_FALSE(ui.chooseColour(0x00FF0000, colour));
    QTimer::singleShot(0, [&] { fontTexts = textsOfShownDialog(); });
    EXPECT_EQ(ui.chooseFont("system"), "");
    for (const QStringList& texts : {colourTexts, fontTexts}) {
        EXPECT_TRUE(texts.contains("Abbrechen")) << texts.join("|").toStdString();
        for (const char* e : {"Cancel", "Pick Screen Color", "Basic colors", "Custom colors",
                              "Font", "Font style", "Size", "Effects", "Sample"}) {
            EXPECT_FALSE(texts.contains(e)) << e;
        }
    }
}

}  // namespace
}  // namespace lv
