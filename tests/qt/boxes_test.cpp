// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes, answered through their buttons from inside their own modal loop.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_ui.h"

namespace lv {
namespace {

// Drives the message boxes of QtUi without a user. Each test first arms whenBoxOpens with an
// answer and then makes the blocking call; the box's own event loop runs the answer, which records
// the box in a SeenBox and presses a button, sends a key or closes it. Only then does the call
// return, so that its result and the recorded contents can be checked. The last tests check plain
// conversion helpers and open no box.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Once the box is open: records it, then lets `answer` act on it.
void whenBoxOpens(SeenBox& seen, std::function<void(QMessageBox&)> answer) {
    // The zero timer cannot fire before an event loop runs, and the next one is that of the box,
    // so this must be armed before the blocking call. `seen` is held by reference and must outlive
    // the box; `answer` is copied.
    QTimer::singleShot(0, [&seen, answer] {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
                box = b;
            }
        }
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        // Labels are appended and never cleared, so a SeenBox used for several boxes gathers them
        // all. The tests therefore compare the buttons right after the first box.
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons.append(b->text());
        }
        // Comes last because the answer usually ends the box, and its contents must be recorded
        // before that.
        answer(*box);
    });
}

// The label must match exactly, including any '&'. If no button matches, nothing is clicked and
// the box stays open, with the test still waiting in it.
std::function<void(QMessageBox&)> press(const QString& name) {
    return [name](QMessageBox& box) {
        for (QAbstractButton* b : box.buttons()) {
            if (b->text() == name) {
                b->click();
            }
        }
    };
}

// Sends the close event directly, so it is handled before this returns and may live on the stack.
void closeBox(QMessageBox& box) {
    QCloseEvent close;
    QCoreApplication::sendEvent(&box, &close);
}

TEST(BoxesTest, MessageBoxShowsTitleTextAndIcon) {
    QtUi ui;
    SeenBox seen;
    whenBoxOpens(seen, press(QStringLiteral("OK")));
    ui.messageBox("Keine Zeilen aktiviert", "Meldung", Icon::None);
    EXPECT_EQ(seen.title, QStringLiteral("Meldung"));
    EXPECT_EQ(seen.text, QStringLiteral("Keine Zeilen aktiviert"));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);

    // Title, text and icon are overwritten by each new box, so the same SeenBox can serve again
    // here.
    whenBoxOpens(seen, press(QStringLiteral("OK")));
    ui.messageBox("Paßwort ist falsch!", "Fehler", Icon::Error);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

TEST(BoxesTest, AskYesNoHasJaAndNeinAndClosingMeansNo) {
    QtUi ui;
    SeenBox seen;
    whenBoxOpens(seen, press(QStringLiteral("Ja")));
    EXPECT_TRUE(ui.askYesNo("Wirklich beenden?", "Lorivane verlassen...", Icon::Question));
    EXPECT_EQ(seen.title, QStringLiteral("Lorivane verlassen..."));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));

    whenBoxOpens(seen, press(QStringLiteral("Nein")));
    EXPECT_FALSE(ui.askYesNo("Puffer danach löschen?", "Frage", Icon::Question));
    // Closing picks no button, yet the call must still return, and it has to count as "Nein".
    whenBoxOpens(seen, closeBox);
    EXPECT_FALSE(ui.askYesNo("Neue MessageID?", "Frage", Icon::Question));
}

TEST(BoxesTest, ChooseSplitsLinesAndButtonsAndClosingGivesTheDefault) {
    QtUi ui;
    SeenBox seen;
    const char* text =
        "Wirklich <a@b.de> ab jetzt filtern?|Nachrichten von diesem Absender werden|dann in "
        "Zukunft nicht mehr einsortiert!";
    // The first call goes through the Ui interface and a later one through QtUi itself; without a
    // title argument both must show "Lorivane".
    Ui& boxes = ui;
    whenBoxOpens(seen, press(QStringLiteral("Filtern")));
    // The result is the button's place in the '|' list, counted from 0: "Filtern" gives 0 although
    // the default passed is 1, so the answer cannot have come from the default.
    EXPECT_EQ(boxes.choose(text, "Filtern|Abbruch", 1), 0);
    EXPECT_EQ(seen.title, QStringLiteral("Lorivane"));
    EXPECT_EQ(seen.text, QStringLiteral("Wirklich <a@b.de> ab jetzt filtern?\nNachrichten von "
                                        "diesem Absender werden\ndann in Zukunft nicht mehr "
                                        "einsortiert!"));
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Filtern"), QStringLiteral("Abbruch")}));
    whenBoxOpens(seen, closeBox);
    EXPECT_EQ(ui.choose(text, "Filtern|Abbruch", 1), 1);
    EXPECT_EQ(seen.title, QStringLiteral("Lorivane"));

    // A box with a title of its own and no text, as the search asks.
    whenBoxOpens(seen, press(QStringLiteral("weiter suchen")));
    // Here the default is 0 and the second button is pressed, so 1 shows that the click decided.
    EXPECT_EQ(ui.choose("", "aktuelles Brett|weiter suchen", 0, "Suchen.."), 1);
    EXPECT_EQ(seen.title, QStringLiteral("Suchen.."));
    EXPECT_EQ(seen.text, QString());
}

// A box whose Return and Escape choose different buttons, titled as asked.
TEST(BoxesTest, ChooseTakesItsTitleAndEscapeGivesTheCloseButton) {
    QtUi ui;
    SeenBox seen;
    // The default and close buttons differ on purpose: Return must give 0 ("Alles"), while Escape
    // and closing must both give 3 ("Abbruch"). No text is set, so the box must show an empty one.
    const ChoiceBox choice{.title = "Janus2 Datenaustausch",
                           .buttons = "Alles|Bretter|PMs|Abbruch",
                           .defaultIndex = 0,
                           .closeIndex = 3};
    const auto key = [](int key) {
        return [key](QMessageBox& box) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&box, &press);
        };
    };
    whenBoxOpens(seen, key(Qt::Key_Escape));
    EXPECT_EQ(ui.choose(choice), 3);
    EXPECT_EQ(seen.title, QStringLiteral("Janus2 Datenaustausch"));
    EXPECT_EQ(seen.text, QString());
    whenBoxOpens(seen, closeBox);
    EXPECT_EQ(ui.choose(choice), 3);
    whenBoxOpens(seen, key(Qt::Key_Return));
    EXPECT_EQ(ui.choose(choice), 0);
}

struct FilterRow {
    const char* name;
    const char* filterName;
    const char* pattern;
    const char* expected;
};

// Windows' "*.*" also matches names without a dot, so it has to become "*". Semicolons turn into
// blanks between patterns, blanks around a pattern go, and an empty pattern gives an empty filter
// even if it has a name.
TEST(BoxesTest, FileFiltersMeanWhatTheyMeantOnWindows) {
    const FilterRow rows[] = {
        {"every file, with or without a dot", "Alle Files", "*.*", "Alle Files (*)"},
        {"several patterns", "Texte", "*.txt;*.asc", "Texte (*.txt *.asc)"},
        {"blanks around patterns", "Puffer", " *.puf ; *.zip ", "Puffer (*.puf *.zip)"},
        {"no pattern, no filter", "Alle Files", "", ""},
    };
    for (const FilterRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fileFilter(row.filterName, row.pattern), QString::fromUtf8(row.expected));
    }
}

TEST(BoxesTest, MnemonicsAndColours) {
    // A single '&' marks the shortcut letter and disappears, a doubled one stands for a real '&',
    // and one at the very end has no letter to mark and is dropped.
    EXPECT_EQ(withoutMnemonic("&Name"), QStringLiteral("Name"));
    EXPECT_EQ(withoutMnemonic("Janus&&Janus2"), QStringLiteral("Janus&Janus2"));
    EXPECT_EQ(withoutMnemonic("Paßwort&"), QString::fromUtf8("Paßwort"));
    EXPECT_EQ(fromColorRef(0x00FF0000), QColor(0, 0, 255));  // COLORREF is 0x00BBGGRR
    // Red is the lowest byte: 0x00CCFFFF has red FF, green FF and blue CC.
    EXPECT_EQ(fromColorRef(0x00CCFFFF), QColor(255, 255, 0xCC));
}

}  // namespace
}  // namespace lv
