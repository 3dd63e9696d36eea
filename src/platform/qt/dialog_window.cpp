// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/dialog_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "platform/qt/key_translation.h"
#include "platform/qt/preview_widget.h"
#include "platform/qt/qt_convert.h"

namespace lv {
namespace {

// Multi-line fields hand their text out with CR LF line ends, as the system writes them.
std::string withCrLf(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return toUtf8(out);
}

// Counterpart of withCrLf for text going into a field. Each CR is removed, so a lone one
// disappears without leaving a line break.
QString withLf(const std::string& text) {
    QString out = toQString(text);
    out.remove(u'\r');
    return out;
}

bool isList(ControlKind k) {
    return k == ControlKind::List || k == ControlKind::MultiList;
}
bool isDropDown(ControlKind k) {
    return k == ControlKind::DropDown || k == ControlKind::DropDownEdit;
}

}  // namespace

// Creates the widgets in the order of the form. That order also decides the Tab sequence, which
// control gets the first focus and which entry find() meets first.
DialogWindow::DialogWindow(const DialogForm& form, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(toQString(form.title));
    setFixedSize(form.width, form.height);
    setWindowModality(Qt::ApplicationModal);
    setAcceptDrops(true);
    for (const Control& c : form.controls) {
        QWidget* w = makeWidget(c);
        int h = c.h;
        // With a size hint of 25, a table height of 80 becomes 25, while a height of 20 stays as
        // it is.
        if (isDropDown(c.kind)) {
            // The table's height includes the opened list; the closed box keeps its own.
            h = std::min(h, w->sizeHint().height());
        }
        w->setGeometry(c.x, c.y, c.w, h);
        w->setEnabled(c.enabled);
        // The filter sees key presses and drops before the control does, which is how eventFilter
        // can report or withhold them.
        w->installEventFilter(this);
        // The edit part is a widget with events of its own; a filter on the drop-down alone would
        // miss a file dropped on it.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) {
            combo->lineEdit()->installEventFilter(this);
        }
        // The text is stored as given, because text() returns this copy for labels, buttons and
        // other kinds without an input field. Command letters take effect for lists only.
        controls_.push_back({c.kind, c.id, w, c.text, isList(c.kind) && c.commandLetters});
    }
    // Group boxes frame other controls; they must not cover them.
    for (const Entry& e : controls_) {
        if (e.kind == ControlKind::GroupBox) {
            e.widget->lower();
        }
    }
    // Labels and group boxes do not take focus, so it goes to the first enabled control that can.
    for (const Entry& e : controls_) {
        if (e.widget->focusPolicy() != Qt::NoFocus && e.widget->isEnabled()) {
            e.widget->setFocus();
            break;
        }
    }
}

// The widgets are children of the dialog, which deletes them with itself. Handlers capture the
// control's id and only queue an event through push(). They are connected after the initial
// contents are set, so filling a list or drop-down here queues nothing.
QWidget* DialogWindow::makeWidget(const Control& c) {
    const QString text = toQString(c.text);
    const int id = c.id;
    switch (c.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(withoutMnemonic(c.text), this);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            return label;
        }
        case ControlKind::Edit:
        case ControlKind::Password:
        case ControlKind::MaskedEdit: {
            auto* edit = new QLineEdit(this);
            if (c.kind == ControlKind::Password) {
                edit->setEchoMode(QLineEdit::Password);
            }
            if (c.kind == ControlKind::MaskedEdit) {
                // The mask comes before the text, so that setText fits the text into the mask's
                // positions.
                edit->setInputMask(toQString(c.mask));
            }
            edit->setText(text);
            return edit;
        }
        case ControlKind::MultiEdit: {
            auto* edit = new QPlainTextEdit(withLf(c.text), this);
            return edit;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(text, this);
        case ControlKind::Button:
        case ControlKind::DefaultButton: {
            auto* button = new QPushButton(text, this);
            // Enter presses the default button unless another button has the focus, since push
            // buttons in a QDialog are auto-default.
            button->setDefault(c.kind == ControlKind::DefaultButton);
            connect(button, &QPushButton::clicked, this,
                    [this, id] { push(DialogEventKind::Button, id); });
            return button;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, this);
            box->setChecked(c.checked);
            connect(box, &QCheckBox::clicked, this,
                    [this, id] { push(DialogEventKind::Toggle, id); });
            return box;
        }
        case ControlKind::List:
        case ControlKind::MultiList: {
            auto* list = new QListWidget(this);
            // In MultiSelection mode a plain click toggles a row and leaves the other selected
            // rows alone, without Ctrl.
            list->setSelectionMode(c.kind == ControlKind::List ? QAbstractItemView::SingleSelection
                                                               : QAbstractItemView::MultiSelection);
            // The view then measures one row and assumes its size for the rest, which keeps long
            // lists quick but requires rows of equal height.
            list->setUniformItemSizes(true);
            if (!c.fontFace.empty()) {
                list->setFont(makeFont(c.fontFace, 0));
            }
            for (const std::string& row : c.rows) {
                list->addItem(toQString(row));
            }
            connect(list, &QListWidget::itemDoubleClicked, this,
                    [this, id, list](QListWidgetItem* item) {
                        // The row number is recorded at the time of the click, because the event
                        // is taken from the queue later, when the current row may have changed.
                        push(DialogEventKind::DoubleClick, id, 0, {}, list->row(item));
                    });
            connect(list, &QListWidget::itemSelectionChanged, this,
                    [this, id] { push(DialogEventKind::SelectionChanged, id); });
            return list;
        }
        case ControlKind::DropDown:
        case ControlKind::DropDownEdit: {
            auto* combo = new QComboBox(this);
            for (const std::string& row : c.rows) {
                combo->addItem(toQString(row));
            }
            // An editable box shows whatever text it is given. In a plain one, text that matches
            // no row leaves the first row chosen, which Qt selects when the rows are added.
            if (c.kind == ControlKind::DropDownEdit) {
                combo->setEditable(true);
                // Otherwise Enter in the edit part would add the typed text to the list as a new
                // row.
                combo->setInsertPolicy(QComboBox::NoInsert);
                combo->setEditText(text);
            } else if (const int i = combo->findText(text); i >= 0) {
                combo->setCurrentIndex(i);
            }
            // activated reports a choice by the user, even of the row already current, and not a
            // change made by setCurrentIndex.
            connect(combo, &QComboBox::activated, this,
                    [this, id] { push(DialogEventKind::SelectionChanged, id); });
            return combo;
        }
        case ControlKind::Preview: {
            QStringList lines;
            for (const std::string& row : c.rows) {
                lines << toQString(row);
            }
            auto* preview = new PreviewWidget(lines, this);
            preview->setLook(makeFont(c.fontFace, 0), c.background, c.rowColours);
            return preview;
        }
    }
    // A kind without a case gets an empty widget, so the constructor can use the result without a
    // null check.
    return new QWidget(this);
}

// Events come out in the order they were queued. The caller must make sure one is waiting, since
// front() on an empty queue is undefined.
DialogEvent DialogWindow::takeEvent() {
    DialogEvent e = events_.front();
    events_.pop_front();
    return e;
}

void DialogWindow::push(DialogEventKind kind, int id, int ch, std::string text, int row) {
    // Setting contents from the program makes Qt send the same signals as the user's actions. The
    // setters raise updating_ meanwhile, so that the program does not receive its own changes as
    // events.
    if (updating_) {
        return;
    }
    DialogEvent e;
    e.kind = kind;
    e.id = id;
    e.ch = ch;
    e.text = std::move(text);
    e.row = row;
    events_.push_back(std::move(e));
}

void DialogWindow::pushDrop(const QMimeData* data) {
    if (const QString path = firstLocalFile(data); !path.isEmpty()) {
        // The id is 0 because a drop concerns the whole dialog, whichever control it landed on.
        push(DialogEventKind::Drop, 0, 0, toUtf8(path));
    }
}

// Searches from the front, so with duplicate ids the control that came first in the form is the
// one found.
const DialogWindow::Entry* DialogWindow::find(int id) const {
    for (const Entry& e : controls_) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

DialogWindow::Entry* DialogWindow::find(int id) {
    // Dropping const is allowed here because this object, and so its entries, are not const in
    // this overload.
    return const_cast<Entry*>(std::as_const(*this).find(id));
}

QWidget* DialogWindow::control(int id) const {
    const Entry* e = find(id);
    return e ? e->widget : nullptr;
}

// The effect depends on the kind: captions and fields take the new text, while lists and plain
// drop-downs move to the row that bears it. An unknown id is ignored.
void DialogWindow::setText(int id, const std::string& text) {
    Entry* e = find(id);
    if (e == nullptr) {
        return;
    }
    // The switch must be left by break, not return: updating_ would stay set and push() would
    // discard the user's events from then on.
    updating_ = true;
    const QString q = toQString(text);
    switch (e->kind) {
        case ControlKind::Label:
            static_cast<QLabel*>(e->widget)->setText(withoutMnemonic(text));
            // The label displays a converted text, so the original is kept for text() to return.
            e->text = text;
            break;
        case ControlKind::GroupBox:
            static_cast<QGroupBox*>(e->widget)->setTitle(q);
            e->text = text;
            break;
        case ControlKind::Button:
        case ControlKind::DefaultButton:
        case ControlKind::CheckBox:
            static_cast<QAbstractButton*>(e->widget)->setText(q);
            e->text = text;
            break;
        case ControlKind::Edit:
        case ControlKind::Password:
        case ControlKind::MaskedEdit:
            static_cast<QLineEdit*>(e->widget)->setText(q);
            break;
        case ControlKind::MultiEdit:
            static_cast<QPlainTextEdit*>(e->widget)->setPlainText(withLf(text));
            break;
        case ControlKind::List:
        case ControlKind::MultiList: {
            auto* list = static_cast<QListWidget*>(e->widget);
            const auto found = list->findItems(q, Qt::MatchExactly);
            // Of several equal rows the first becomes current; without a match the list stays as
            // it was.
            if (!found.isEmpty()) {
                list->setCurrentItem(found.front());
            }
            break;
        }
        case ControlKind::DropDown: {
            auto* combo = static_cast<QComboBox*>(e->widget);
            if (const int i = combo->findText(q); i >= 0) {
                combo->setCurrentIndex(i);
            }
            break;
        }
        case ControlKind::DropDownEdit:
            static_cast<QComboBox*>(e->widget)->setEditText(q);
            break;
        case ControlKind::Preview:
            break;  // drawn from its look, it has no text
    }
    updating_ = false;
}

std::string DialogWindow::text(int id) const {
    const Entry* e = find(id);
    if (e == nullptr) {
        return {};
    }
    switch (e->kind) {
        case ControlKind::Edit:
        case ControlKind::Password:
        case ControlKind::MaskedEdit:
            return toUtf8(static_cast<QLineEdit*>(e->widget)->text());
        case ControlKind::MultiEdit:
            return withCrLf(static_cast<QPlainTextEdit*>(e->widget)->toPlainText());
        case ControlKind::List:
        case ControlKind::MultiList: {
            // This is the current row, which in a MultiList can differ from the selected ones;
            // selection() gives those.
            const QListWidgetItem* item = static_cast<QListWidget*>(e->widget)->currentItem();
            return item ? toUtf8(item->text()) : std::string();
        }
        case ControlKind::DropDown:
        case ControlKind::DropDownEdit:
            return toUtf8(static_cast<QComboBox*>(e->widget)->currentText());
        // Captions come from the stored copy, exactly as last set, not from what the widget
        // displays.
        default:
            return e->text;
    }
}

void DialogWindow::setControlEnabled(int id, bool enabled) {
    if (QWidget* w = control(id)) {
        w->setEnabled(enabled);
    }
}

void DialogWindow::setChecked(int id, bool on) {
    // The cast gives null for an unknown id as well as for a control that is not a check box, and
    // both are ignored.
    if (auto* box = qobject_cast<QCheckBox*>(control(id))) {
        updating_ = true;
        box->setChecked(on);
        updating_ = false;
    }
}

bool DialogWindow::checked(int id) const {
    const auto* box = qobject_cast<const QCheckBox*>(control(id));
    return box != nullptr && box->isChecked();
}

// Replaces the rows of a list or drop-down; other kinds are left alone. A list loses its selection
// with its old rows, so setSelection has to come after this call.
void DialogWindow::setRows(int id, const std::vector<std::string>& rows) {
    Entry* e = find(id);
    if (e == nullptr) {
        return;
    }
    QStringList items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const std::string& row : rows) {
        items.append(toQString(row));
    }
    updating_ = true;
    if (isList(e->kind)) {
        auto* list = static_cast<QListWidget*>(e->widget);
        list->clear();
        list->addItems(items);
    } else if (isDropDown(e->kind)) {
        auto* combo = static_cast<QComboBox*>(e->widget);
        // clear() also empties the edit part, so typed text is saved here and put back below. A
        // plain drop-down ends on its first new row instead.
        const QString editText = combo->currentText();
        combo->clear();
        combo->addItems(items);
        if (e->kind == ControlKind::DropDownEdit) {
            combo->setEditText(editText);
        }
    }
    updating_ = false;
}

// Replaces the selection. An empty `rows` clears it, in a drop-down by setting the index to -1.
void DialogWindow::setSelection(int id, const std::vector<int>& rows) {
    Entry* e = find(id);
    if (e == nullptr) {
        return;
    }
    updating_ = true;
    if (isList(e->kind)) {
        auto* list = static_cast<QListWidget*>(e->widget);
        list->clearSelection();
        for (int row : rows) {
            // item() returns null for a row outside the list, and such rows are skipped.
            if (QListWidgetItem* item = list->item(row)) {
                item->setSelected(true);
                // A single-selection list takes the first row that exists: {7, 2} in a list of
                // five rows selects row 2.
                if (e->kind == ControlKind::List) {
                    list->setCurrentItem(item);
                    break;
                }
            }
        }
    } else if (isDropDown(e->kind)) {
        auto* combo = static_cast<QComboBox*>(e->widget);
        const int row = rows.empty() ? -1 : rows.front();
        // With three rows, 2 is accepted, while 3 becomes -1 and leaves nothing chosen.
        combo->setCurrentIndex(row < combo->count() ? row : -1);
    }
    updating_ = false;
}

std::vector<int> DialogWindow::selection(int id) const {
    const Entry* e = find(id);
    std::vector<int> rows;
    if (e == nullptr) {
        return rows;
    }
    if (isList(e->kind)) {
        const auto* list = static_cast<const QListWidget*>(e->widget);
        for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
            rows.push_back(index.row());
        }
        // The selection model does not promise ascending order; after sorting, rows 4 and 1 are
        // returned as 1, 4.
        std::sort(rows.begin(), rows.end());
    } else if (isDropDown(e->kind)) {
        if (const int i = static_cast<const QComboBox*>(e->widget)->currentIndex(); i >= 0) {
            rows.push_back(i);
        }
    }
    return rows;
}

void DialogWindow::setLook(int id, const std::string& fontFace, std::uint32_t background,
                           const std::vector<std::uint32_t>& colours) {
    if (auto* preview = dynamic_cast<PreviewWidget*>(control(id))) {
        preview->setLook(makeFont(fontFace, 0), background, colours);
    }
}

// QDialog calls this for Escape. The base version is not called, so the dialog stays open and
// whoever takes the Close event decides what follows.
void DialogWindow::reject() {
    push(DialogEventKind::Close, 0);
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    push(DialogEventKind::Close, 0);
    // Ignoring the event keeps the window open. QDialog::closeEvent is left out because it would
    // call reject() and queue a second Close.
    event->ignore();
}

void DialogWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only where the drag was accepted, so drags without a local file are
    // turned away here.
    if (!firstLocalFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void DialogWindow::dropEvent(QDropEvent* event) {
    pushDrop(event->mimeData());
    event->acceptProposedAction();
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // Other drops pass on to the control, so dragging text into a field still works.
        if (!firstLocalFile(drop->mimeData()).isEmpty()) {
            pushDrop(drop->mimeData());
            drop->acceptProposedAction();
            return true;  // a file, not text to paste
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto e = translateKey(*static_cast<QKeyEvent*>(event));
        // Escape reaches reject() as the close box; it is not a typed character.
        if (e && e->kind == EventKind::Char && e->ch != 0x1B) {
            // A drop-down's edit part reports as the drop-down.
            const auto* w = qobject_cast<const QWidget*>(watched);
            // All controls are direct children of the dialog, even those framed by a group box, so
            // a group box is not taken for the owner of a key pressed inside its frame.
            for (const Entry& entry : controls_) {
                if (entry.widget == w || entry.widget->isAncestorOf(w)) {
                    push(DialogEventKind::Char, entry.id, e->ch);
                    // In such a list 'd' is reported and goes no further. Space, Enter and Ctrl
                    // combinations are reported too, but the list still handles them, so Space can
                    // toggle a row.
                    if (entry.commandLetters && e->ch > ' ' && !e->ctrl) {
                        return true;  // the command only, no jump in the list first
                    }
                    break;
                }
            }
        }
    }
    // Keys that were merely reported continue to the control from here, so a letter typed in a
    // field both queues an event and appears in the field.
    return QDialog::eventFilter(watched, event);
}

}  // namespace lv
