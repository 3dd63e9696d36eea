// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs as the Qt Ui draws them at the default font (compose, board edit, archive
// chooser): the text of every label, button and check box fits inside its control, and
// the control inside the dialog.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include "app/app.h"
#include "app/commands_archive.h"
#include "app/commands_boards.h"
#include "compose/compose_dialog.h"
#include "platform/clock.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/qt_ui.h"
#include "shown_windows.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

struct Shown {
    QString text;   // as drawn, without the mnemonic's '&'
    QRect area;     // where it may be drawn, in dialog coordinates
    int width = 0;  // what the whole text needs
};

Shown shownText(QWidget* w) {
    Shown s;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        s.text = label->text();
        s.area = test::textArea(label);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        s.text = button->text().remove(u'&');
        s.area = test::textArea(button);
    }
    s.width = w->fontMetrics().horizontalAdvance(s.text);
    return s;
}

constexpr int INK = 200;  // darker than the dialog's face: part of a glyph

bool inkInColumn(const QImage& picture, int x, int y0, int y1) {
    for (int y = std::max(y0, 0); y <= y1 && y < picture.height(); ++y) {
        if (x >= 0 && x < picture.width() && picture.pixelColor(x, y).value() < INK) {
            return true;
        }
    }
    return false;
}

// The last column a text inks when drawn from x = 0 in this font.
int lastInkColumn(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 10, metrics.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(0, metrics.ascent(), text);
    p.end();
    for (int x = image.width() - 1; x >= 0; --x) {
        if (inkInColumn(image, x, 0, image.height() - 1)) {
            return x;
        }
    }
    return -1;
}

// Controls first .. last of the dialog: each text fits its control, each control the
// dialog. Fields and lists carry no text of their own and are passed over.
void checkTextsFit(DialogWindow* d, int first, int last) {
    const QRect dialog(QPoint(0, 0), d->size());
    for (int id = first; id <= last; ++id) {
        QWidget* w = d->control(id);
        ASSERT_NE(w, nullptr) << id;
        EXPECT_TRUE(dialog.contains(w->geometry())) << id;
        const Shown s = shownText(w);
        if (s.text.isEmpty()) {
            continue;
        }
        SCOPED_TRACE(s.text.toStdString());
        EXPECT_LE(s.width, s.area.width());
    }
}

// Runs `check` on the dialog once it is shown, then closes it, whatever the check finds,
// so that the dialog's wait ends.
void whenShown(bool& checked, std::function<void(DialogWindow*)> check) {
    QTimer::singleShot(0, [&checked, check] {
        DialogWindow* d = test::shownWindow<DialogWindow>();
        checked = d != nullptr;
        if (d != nullptr) {
            check(d);
            d->reject();
        }
    });
}

// The compose dialog's texts, and the picture of its receipt box.
void checkComposeDialog(DialogWindow* d) {
    checkTextsFit(d, CC_RECIPIENT_TITLE, CC_UUENCODE);
    // The picture: the receipt box's text ends where it should, not at the edge of the
    // space it may use.
    auto* receipt = qobject_cast<QCheckBox*>(d->control(CC_RECEIPT));
    ASSERT_NE(receipt, nullptr);
    const QImage picture = d->grab().toImage();
    const Shown s = shownText(receipt);
    const int last = s.area.x() + lastInkColumn(s.text, receipt->font());
    const int top = receipt->y();
    const int bottom = receipt->geometry().bottom();
    const int right = s.area.right();
    EXPECT_TRUE(inkInColumn(picture, last, top, bottom) ||
                inkInColumn(picture, last - 1, top, bottom))
        << "the text's last ink column " << last << " is blank";
    // A cut text inks the last column it may use; a whole one ends before it.
    EXPECT_FALSE(inkInColumn(picture, right, top, bottom)) << "ink at the text's edge " << right;
}

TEST(ComposeDialogPicture, EveryTextFitsAtTheDefaultFont) {
    struct Row {
        const char* name;
        bool binary;   // "&File wählen", "Filename"
        bool forward;  // "&Weiterleiten"
    } rows[] = {{"Text", false, false}, {"Binary", true, false}, {"Forward", false, true}};
    test::TempDir dir;
    QtUi ui;
    VirtualClock clock;
    App app{ui, clock};
    app.dataPath = dir.path();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        app.compose.forwardMode = r.forward;
        bool checked = false;
        whenShown(checked, checkComposeDialog);
        EXPECT_EQ(composeDialog(app, r.binary), ComposeOutcome::Cancelled);
        EXPECT_TRUE(checked);
    }
}

TEST(BoardDialogsPicture, EveryTextFitsAtTheDefaultFont) {
    test::TempDir dir;
    QtUi ui;
    VirtualClock clock;
    App app{ui, clock};
    app.dataPath = dir.path();
    createBoard(app.boards, ">> Archiv mit einem recht langen Namen", 0, 0);
    bool checked = false;
    whenShown(checked, [](DialogWindow* d) { checkTextsFit(d, 100, 110); });
    EXPECT_FALSE(editBoard(app, BOARD_ARCHIVE, BoardEditMode::Normal).accepted);
    EXPECT_TRUE(checked);
    checked = false;
    whenShown(checked, [](DialogWindow* d) { checkTextsFit(d, 100, 101); });
    EXPECT_EQ(chooseArchiveBoard(app), -1);
    EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace lv
