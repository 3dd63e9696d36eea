// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs built from control tables, driven through their widgets as a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <cstdlib>

#include "platform/qt/dialog_window.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_ui.h"

namespace lv {
namespace {

// Opens a dialog from a table of controls and works its widgets through Qt events, checking what
// QtUi then reports. User actions become DialogEvents queued in the DialogWindow, which a test
// fetches with waitDialogEvent or takeEvent; setters called by the program must queue none.
// Because waitDialogEvent would wait for a user when the queue is empty, tests on an open dialog
// check eventReady first. The fixture opens a fresh sample dialog for each test.
enum : int {
    ID_NAME = 10,
    ID_PASSWORD,
    ID_DATE,
    ID_TEXT,
    ID_CHECK,
    ID_LIST,
    ID_MULTI,
    ID_DROP,
    ID_DROP_EDIT,
    ID_OK,
    ID_CANCEL,
};

// One form with the control kinds these tests need. The texts and rows chosen here are what the
// tests expect to read back, so a change here must be followed there.
DialogForm sampleForm() {
    DialogForm form;
    form.title = "Pointdaten";
    form.width = 420;
    form.height = 330;
    form.centredOnScreen = true;
    auto add = [&](ControlKind kind, int id, std::string text, int x, int y, int w, int h) {
        form.controls.push_back(makeControl(kind, id, std::move(text), x, y, w, h));
        // The pointer refers into the vector and may dangle after the next push_back, so callers
        // use it only within the same statement.
        return &form.controls.back();
    };
    add(ControlKind::GroupBox, 1, "Daten", 5, 5, 410, 120);
    add(ControlKind::Label, 2, "&Name", 10, 20, 80, 20);
    add(ControlKind::Edit, ID_NAME, "", 100, 20, 200, 20);
    add(ControlKind::Password, ID_PASSWORD, "geheim", 100, 45, 200, 20);
    add(ControlKind::MaskedEdit, ID_DATE, "", 100, 70, 100, 20)->mask = "99.99.9999";
    add(ControlKind::CheckBox, ID_CHECK, "&Sicherheitsabfrage", 100, 95, 200, 20)->checked = true;
    add(ControlKind::MultiEdit, ID_TEXT, "eins\r\nzwei", 10, 130, 190, 60);
    add(ControlKind::List, ID_LIST, "", 210, 130, 100, 60)->rows = {"a", "b", "c"};
    add(ControlKind::MultiList, ID_MULTI, "", 315, 130, 100, 60)->rows = {"x", "y", "z"};
    add(ControlKind::DropDown, ID_DROP, "COM2", 10, 200, 120, 100)->rows = {"COM1", "COM2"};
    // "frei" is not among the rows, so it can only be held as typed text; "COM2" above is one of
    // its list's rows.
    add(ControlKind::DropDownEdit, ID_DROP_EDIT, "frei", 140, 200, 120, 100)->rows = {"zip"};
    add(ControlKind::DefaultButton, ID_OK, "&OK", 10, 290, 90, 25);
    add(ControlKind::Button, ID_CANCEL, "&Abbruch", 110, 290, 90, 25)->enabled = false;
    return form;
}

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override { handle = ui.openDialog(sampleForm()); }
    // After closeDialog, ui.dialog(handle) is null, so window() must not be called any more.
    DialogWindow& window() { return *ui.dialog(handle); }
    // Lets Qt deliver what was posted; true when an event is waiting, so that the
    // following waitDialogEvent returns at once instead of waiting for a user.
    bool eventReady() {
        QCoreApplication::processEvents();
        return window().hasEvent();
    }
    // Gives control `id` the focus and types Return into it.
    void typeReturnInto(int id) {
        // Keyboard focus needs an active window. The key then goes to whichever widget really has
        // the focus, which for an editable combo box may be its inner line edit rather than the
        // control itself.
        window().activateWindow();
        window().control(id)->setFocus();
        QCoreApplication::processEvents();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Posted, not sent: it is delivered when eventReady processes events, and Qt deletes it
        // afterwards, hence the `new`.
        QCoreApplication::postEvent(
            QApplication::focusWidget(),
            new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    }
    template <typename W>
    W* widget(int id) {
        // Gives null if the control was built as another widget class, so the cast also relies on
        // the kinds in the form.
        return qobject_cast<W*>(window().control(id));
    }

    QtUi ui;
    int handle = 0;
};

TEST_F(DialogTest, ControlsStandWhereTheTableSaysAndKeepTheirKinds) {
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Pointdaten"));
    EXPECT_EQ(window().size(), QSize(420, 330));
    EXPECT_EQ(window().control(ID_NAME)->geometry(), QRect(100, 20, 200, 20));
    EXPECT_EQ(widget<QLineEdit>(ID_PASSWORD)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(widget<QListWidget>(ID_MULTI)->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_FALSE(widget<QComboBox>(ID_DROP)->isEditable());
    EXPECT_TRUE(widget<QComboBox>(ID_DROP_EDIT)->isEditable());
    // The table's height of 100 covers the opened list as well, so the closed box has to be lower.
    EXPECT_LT(window().control(ID_DROP)->height(), 100);  // the closed box, not its list
    EXPECT_TRUE(widget<QPushButton>(ID_OK)->isDefault());
    EXPECT_FALSE(window().control(ID_CANCEL)->isEnabled());
    EXPECT_TRUE(window().isModal());
}

TEST(DialogPlaceTest, AFormWithAPlaceStandsThereOverTheMainWindow) {
    QtUi ui;
    WindowGeometry g;
    g.x = 100;
    g.y = 80;
    ui.openMainWindow(g);
    DialogForm form;
    form.title = "Suchen";
    form.x = 70;
    form.y = 5;
    const int placed = ui.openDialog(form);
    // The form's x and y are offsets from the top left corner of the main window's frame, not
    // screen positions: with the frame at (100, 80) the dialog would stand at (170, 85).
    EXPECT_EQ(ui.dialog(placed)->pos(), ui.mainWindow().frameGeometry().topLeft() + QPoint(70, 5));
    form.x = DIALOG_CENTRED;
    const int centred = ui.openDialog(form);
    // Centres are computed in whole pixels from frames of different widths, so a difference of up
    // to 2 is accepted.
    EXPECT_LE(std::abs(ui.dialog(centred)->frameGeometry().center().x() -
                       ui.mainWindow().frameGeometry().center().x()),
              2);
    ui.closeDialog(centred);
    ui.closeDialog(placed);
}

TEST_F(DialogTest, ButtonClickEndsTheWaitAndFieldsReadBack) {
    ui.setControlText(handle, ID_NAME, "Jürgen Punkt");
    ui.setControlText(handle, ID_DATE, "24.12.1997");
    widget<QPushButton>(ID_OK)->click();
    ASSERT_TRUE(eventReady());
    const DialogEvent e = ui.waitDialogEvent(handle);
    EXPECT_EQ(e.kind, DialogEventKind::Button);
    EXPECT_EQ(e.id, ID_OK);
    EXPECT_EQ(ui.controlText(handle, ID_NAME), "Jürgen Punkt");
    EXPECT_EQ(ui.controlText(handle, ID_PASSWORD), "geheim");
    EXPECT_EQ(ui.controlText(handle, ID_DATE), "24.12.1997");
    // The line end must come back as CR LF, although a QPlainTextEdit holds its text with plain
    // line feeds.
    EXPECT_EQ(ui.controlText(handle, ID_TEXT), "eins\r\nzwei");
    EXPECT_EQ(ui.controlText(handle, ID_DROP), "COM2");
    EXPECT_EQ(ui.controlText(handle, ID_DROP_EDIT), "frei");
    // A label returns its text with the '&' still in it, as the form gave it.
    EXPECT_EQ(ui.controlText(handle, 2), "&Name");
    EXPECT_TRUE(ui.controlChecked(handle, ID_CHECK));
}

TEST_F(DialogTest, MaskedEditTakesOnlyWhatTheMaskAllows) {
    ui.setControlText(handle, ID_DATE, "ab.cd.efgh");
    // In the mask "99.99.9999" a 9 takes only a digit, so every letter is refused. The dots belong
    // to the mask and remain, which makes an untouched date "..", not an empty string.
    EXPECT_EQ(ui.controlText(handle, ID_DATE), "..");
}

TEST_F(DialogTest, SettersDoNotReportEventsButUsersDo) {
    ui.setControlChecked(handle, ID_CHECK, false);
    ui.setControlSelection(handle, ID_LIST, {2});
    ui.setControlRows(handle, ID_MULTI, {"p", "q", "r", "s"});
    ui.setControlSelection(handle, ID_MULTI, {1, 3});
    // Checked without processing events first: the setters must not have queued anything by the
    // time they return.
    EXPECT_FALSE(window().hasEvent());
    EXPECT_EQ(ui.controlSelection(handle, ID_LIST), std::vector<int>{2});
    // For a list, controlText gives the selected row's text; index 2 of a, b, c is "c".
    EXPECT_EQ(ui.controlText(handle, ID_LIST), "c");
    EXPECT_EQ(ui.controlSelection(handle, ID_MULTI), (std::vector<int>{1, 3}));

    // The box was unchecked above, so this click checks it again. The click and the selection
    // below pass through the widgets, as a user's would, and must be reported in the order they
    // happened.
    widget<QCheckBox>(ID_CHECK)->click();
    widget<QListWidget>(ID_MULTI)->item(0)->setSelected(true);
    ASSERT_TRUE(eventReady());
    DialogEvent e = ui.waitDialogEvent(handle);
    EXPECT_EQ(e.kind, DialogEventKind::Toggle);
    EXPECT_EQ(e.id, ID_CHECK);
    EXPECT_TRUE(ui.controlChecked(handle, ID_CHECK));
    ASSERT_TRUE(eventReady());
    e = ui.waitDialogEvent(handle);
    EXPECT_EQ(e.kind, DialogEventKind::SelectionChanged);
    EXPECT_EQ(e.id, ID_MULTI);
    // Row 0 joins the rows 1 and 3 selected earlier, because a MultiList keeps its other rows
    // selected.
    EXPECT_EQ(ui.controlSelection(handle, ID_MULTI), (std::vector<int>{0, 1, 3}));
}

TEST_F(DialogTest, TypedCharacterReportsTheFieldAfterItTookIt) {
    QLineEdit* name = widget<QLineEdit>(ID_NAME);
    name->setFocus();
    QCoreApplication::postEvent(
        name, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    ASSERT_TRUE(eventReady());
    const DialogEvent e = ui.waitDialogEvent(handle);
    EXPECT_EQ(e.kind, DialogEventKind::Char);
    EXPECT_EQ(e.id, ID_NAME);
    EXPECT_EQ(e.ch, 'x');
    // By the time the event is fetched the field already holds the character, so a handler that
    // reads the field on a Char event sees the new text.
    EXPECT_EQ(ui.controlText(handle, ID_NAME), "x");
}

TEST_F(DialogTest, CloseBoxAndEscapeAreReportedAndTheDialogStays) {
    QCoreApplication::postEvent(&window(), new QCloseEvent);
    ASSERT_TRUE(eventReady());
    EXPECT_EQ(ui.waitDialogEvent(handle).kind, DialogEventKind::Close);
    // Closing is only a request: the dialog stays visible until the program calls closeDialog.
    EXPECT_TRUE(window().isVisible());
    QCoreApplication::postEvent(&window(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    ASSERT_TRUE(eventReady());
    EXPECT_EQ(ui.waitDialogEvent(handle).kind, DialogEventKind::Close);
    EXPECT_TRUE(window().isVisible());
    ui.closeDialog(handle);
    EXPECT_EQ(ui.dialog(handle), nullptr);
    // Waiting on a handle whose dialog is gone must return Close at once; otherwise a loop that
    // waits for the end would hang.
    EXPECT_EQ(ui.waitDialogEvent(handle).kind, DialogEventKind::Close);  // gone: closed
}

TEST_F(DialogTest, FileDroppedOnAFieldIsReportedNotPasted) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/bild.gif"))});
    // The text form is set as well because a line edit would by itself insert dropped text. The
    // empty field at the end shows that it did not.
    files.setText(QStringLiteral("file:///tmp/bild.gif"));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // A drop goes to the widget that took the drag when it entered.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // Both events are sent, not posted, since they live on the stack and point to `files`; they
    // must be handled before this test returns.
    QCoreApplication::sendEvent(window().control(ID_NAME), &enter);
    QCoreApplication::sendEvent(window().control(ID_NAME), &drop);
    ASSERT_TRUE(eventReady());
    const DialogEvent e = ui.waitDialogEvent(handle);
    EXPECT_EQ(e.kind, DialogEventKind::Drop);
    EXPECT_EQ(e.text, "/tmp/bild.gif");
    EXPECT_EQ(ui.controlText(handle, ID_NAME), "");
}

TEST_F(DialogTest, EnterInADropDownEditCountsOnceAndPressesTheDefaultButton) {
    typeReturnInto(ID_DROP_EDIT);
    ASSERT_TRUE(eventReady());
    std::vector<DialogEvent> seen;
    // Drains the queue without waiting, so a Return reported twice, say by both the combo box and
    // its line edit, would show up as an extra event. The character must come before the button
    // press.
    while (window().hasEvent()) {
        seen.push_back(window().takeEvent());
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, DialogEventKind::Char);
    EXPECT_EQ(seen[0].id, ID_DROP_EDIT);
    EXPECT_EQ(seen[0].ch, '\r');
    EXPECT_EQ(seen[1].kind, DialogEventKind::Button);
    EXPECT_EQ(seen[1].id, ID_OK);
}

// The archive chooser takes Return on its list as the choice of the selected row.
TEST_F(DialogTest, ReturnInAListIsReportedAsTheListsCharacter) {
    typeReturnInto(ID_LIST);
    ASSERT_TRUE(eventReady());
    // The event must name the list itself, so that the program can tell Return on a row from a
    // press of the default button. Only the first event is looked at here.
    const DialogEvent e = window().takeEvent();
    EXPECT_EQ(e.kind, DialogEventKind::Char);
    EXPECT_EQ(e.id, ID_LIST);
    EXPECT_EQ(e.ch, '\r');
}

}  // namespace
}  // namespace lv
