// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMoveEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>

#include "platform/qt/caret_delegate.h"
#include "platform/qt/key_translation.h"
#include "platform/qt/list_rows_model.h"
#include "platform/qt/message_area.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/toolbar_pictures.h"

namespace lv {
namespace {

// Builds the main window and reports what the user does in it as Events to one sink, while the
// setters work the other way and change the widgets. The list and the message area exist from the
// start; other controls are made when setControl first names them, and are found again by id.
// Keys, and right clicks on the list, pass through eventFilter before the widgets see them, and
// handleKey decides whether a widget gets the key as well.
const char* const kIdProperty = "lvControlId";
// Heights of the horizontal lines in the client area. The line at the bottom edge depends on the
// window's height and is drawn separately.
constexpr int kSeparatorY[] = {0, 1, 27};
constexpr QSize kPictureButton(22, 21);
constexpr int kPictureSize = 16;

Event mouseEvent(EventKind kind, const QPoint& at) {
    Event e;
    e.kind = kind;
    e.x = at.x();
    e.y = at.y();
    return e;
}

// The keys that the list and the scroll bar act on themselves. Left and Right are not among them,
// so handleKey keeps those from the widgets.
bool isNavigationKey(int key) {
    return key == KEY_UP || key == KEY_DOWN || key == KEY_PAGE_UP || key == KEY_PAGE_DOWN ||
           key == KEY_HOME || key == KEY_END;
}

}  // namespace

// --- client area -----------------------------------------------------------------------

ClientArea::ClientArea(QWidget* parent, std::function<void(const Event&)> sink)
    : QWidget(parent), sink_(std::move(sink)), colour_(palette().color(QPalette::Button)) {}

void ClientArea::setBackground(const QColor& colour, const QPixmap& picture) {
    colour_ = colour;
    picture_ = picture;
    update();
}

void ClientArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A null picture stands for the plain colour, both when none was asked for and when loading
    // failed.
    if (picture_.isNull()) {
        p.fillRect(rect(), colour_);
    } else {
        p.drawTiledPixmap(rect(), picture_);
    }
    p.setPen(palette().color(QPalette::Dark));
    for (int y : kSeparatorY) {
        p.drawLine(0, y, width() - 1, y);
    }
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        sink_(mouseEvent(EventKind::LeftDown, event->position().toPoint()));
    } else if (event->button() == Qt::RightButton) {
        sink_(mouseEvent(EventKind::RightClick, event->position().toPoint()));
    }
}

void ClientArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        sink_(mouseEvent(EventKind::LeftUp, event->position().toPoint()));
    }
}

// Here x and y carry the new client size, not a position as in the mouse events.
void ClientArea::resizeEvent(QResizeEvent*) {
    Event e;
    e.kind = EventKind::Resize;
    e.x = width();
    e.y = height();
    sink_(e);
}

// --- main window -----------------------------------------------------------------------

MainWindow::MainWindow(std::function<void(const Event&)> sink)
    : sink_(std::move(sink)),
      client_(new ClientArea(this, sink_)),
      list_(new QListView(client_)),
      rows_(new ListRowsModel(this)),
      messageArea_(new MessageAreaWidget(client_)) {
    setCentralWidget(client_);
    menuBar();  // made now: a menu bar made after show() would stay hidden
    // The window filters its own events too, since handleKey makes it the receiver when no widget
    // inside it has the focus.
    installEventFilter(this);
    client_->installEventFilter(this);

    list_->setModel(rows_);
    list_->setItemDelegate(new CaretDelegate(list_));
    list_->setUniformItemSizes(true);  // 14000 rows stay fast
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setProperty(kIdProperty, listId_);
    list_->hide();
    list_->installEventFilter(this);
    // Mouse events of a list view arrive at its viewport, so the filter on the list alone would
    // miss the right click.
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListView::doubleClicked, this, [this] {
        Event e;
        e.kind = EventKind::DoubleClick;
        // Read at the time of the double click, so an id that makeControl assigns later is the one
        // reported.
        e.id = listId_;
        sink_(e);
    });
}

void MainWindow::open(const WindowGeometry& g) {
    move(g.x, g.y);
    resize(g.width, g.height);
    if (g.maximized) {
        // The position and size set above remain the ones the window returns to when it is no
        // longer maximized.
        showMaximized();
        return;
    }
    show();
    // The geometry given is the outer one; the frame is known once the window is shown.
    const QSize frame = frameGeometry().size() - size();
    // Asked for 800 by 600 with a frame of 10 by 35, the window is first 810 by 635 outside;
    // resizing the inside to 790 by 565 brings the outside to 800 by 600.
    if (!frame.isEmpty()) {
        resize(g.width - frame.width(), g.height - frame.height());
    }
}

// Position and size are those of the outer frame, as open takes them. With the outer top at 100,
// the inside starting at 130 and a menu bar 22 high, captionHeight is 30 + 22 = 52.
WindowGeometry MainWindow::geometryNow() {
    // A menu just built changes the menu bar's height only at the next layout pass.
    layout()->invalidate();
    layout()->activate();
    WindowGeometry g;
    const QRect outer = frameGeometry();
    g.x = outer.x();
    g.y = outer.y();
    g.width = outer.width();
    g.height = outer.height();
    g.clientWidth = client_->width();
    g.clientHeight = client_->height();
    // Caption and menu bar: from the outer top edge down to the client area.
    g.captionHeight = (geometry().y() - outer.y()) + client_->mapTo(this, QPoint(0, 0)).y();
    g.maximized = isMaximized();
    return g;
}

// Builds the menus from a flat table: a title opens a menu, the entries after it go into that
// menu, and an empty text closes it. For a title, two entries and two empty texts, the first empty
// text closes the menu and the second stops the loop. Entries with text that stand outside a menu
// are skipped.
void MainWindow::setMenu(const std::vector<MenuItem>& items) {
    menuBar()->clear();
    menuActions_.clear();
    QMenu* menu = nullptr;
    for (const MenuItem& item : items) {
        if (item.title) {
            menu = menuBar()->addMenu(toQString(item.text));
            // Titles are entered under their id as well, so setMenuEnabled can disable a whole
            // menu.
            menuActions_[item.id] = menu->menuAction();
            // Escape in a menu leaves the bar holding the focus (Qt's keyboard mode),
            // where every key but the bar's own would be lost: what had the focus when
            // the menu opened gets it back. The bar takes it only after the menu has
            // gone, hence queued.
            connect(menu, &QMenu::aboutToShow, this, [this] {
                QWidget* focus = QApplication::focusWidget();
                // The bar itself is not recorded: when the user goes from one menu to the next it
                // may hold the focus already, and would then be the place to return to.
                if (focus != nullptr && focus != menuBar() && isAncestorOf(focus)) {
                    focusBeforeMenuBar_ = focus;
                }
            });
            connect(menu, &QMenu::aboutToHide, this, [this] {
                QMetaObject::invokeMethod(
                    this, [this] { leaveMenuBar(); }, Qt::QueuedConnection);
            });
        } else if (item.text.empty()) {
            if (menu == nullptr) {
                break;  // a second end in a row ends the table
            }
            menu = nullptr;
        } else if (menu != nullptr) {
            // The accelerator is shown after a TAB only; the keys come in as key events.
            QString text = toQString(item.text);
            if (!item.accelerator.empty()) {
                text += u'\t' + toQString(item.accelerator);
            }
            QAction* action = menu->addAction(text);
            // Copied because the action is triggered long after the table that item refers to may
            // be gone.
            const int id = item.id;
            connect(action, &QAction::triggered, this, [this, id] {
                Event e;
                e.kind = EventKind::Menu;
                e.id = id;
                sink_(e);
            });
            menuActions_[id] = action;
        }
    }
}

void MainWindow::leaveMenuBar() {
    if (QApplication::activePopupWidget() != nullptr || QApplication::focusWidget() != menuBar()) {
        return;  // another menu of the bar is open, or the focus is elsewhere already
    }
    QWidget* back = focusBeforeMenuBar_;
    // With nothing recorded, or a recorded widget that is hidden by now, the focus goes to the
    // list, or to the client area while the list is hidden.
    if (back == nullptr || !back->isVisible()) {
        back = list_->isVisible() ? static_cast<QWidget*>(list_) : client_;
    }
    back->setFocus(Qt::OtherFocusReason);
}

void MainWindow::setMenuEnabled(int id, bool enabled) {
    if (QAction* a = menuAction(id)) {
        a->setEnabled(enabled);
    }
}

QAction* MainWindow::menuAction(int id) const {
    const auto it = menuActions_.find(id);
    return it == menuActions_.end() ? nullptr : it->second;
}

QWidget* MainWindow::control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// Makes the widget for a control as a child of the client area, which owns it; place, visibility
// and a push button's text follow in setControl. The list is not made here: the existing one is
// handed out under the new id.
QWidget* MainWindow::makeControl(const MainControl& c) {
    const int id = c.id;
    auto clicked = [this, id] {
        Event e;
        e.kind = EventKind::Button;
        e.id = id;
        sink_(e);
    };
    switch (c.kind) {
        case MainControlKind::Location: {
            auto* edit = new QLineEdit(client_);
            edit->setReadOnly(true);
            edit->setAcceptDrops(false);
            // A later change of the font arrives through setListFont.
            edit->setFont(list_->font());
            return edit;
        }
        case MainControlKind::List:
            listId_ = id;
            list_->setProperty(kIdProperty, id);
            return list_;
        case MainControlKind::Button: {
            auto* button = new QPushButton(client_);
            button->setFocusPolicy(Qt::TabFocus);  // a click leaves the focus in the list
            connect(button, &QPushButton::clicked, this, clicked);
            return button;
        }
        case MainControlKind::PictureButton: {
            auto* button = new QToolButton(client_);
            // Takes the focus neither by click nor by Tab, unlike the push buttons.
            button->setFocusPolicy(Qt::NoFocus);
            button->setIconSize(QSize(kPictureSize, kPictureSize));
            connect(button, &QToolButton::clicked, this, clicked);
            return button;
        }
        case MainControlKind::ScrollBar: {
            auto* bar = new QScrollBar(Qt::Vertical, client_);
            // valueChanged also fires when code moves the bar, which is why drawMessageArea blocks
            // the signals.
            connect(bar, &QScrollBar::valueChanged, this, [this, id](int value) {
                Event e;
                e.kind = EventKind::Scroll;
                e.id = id;
                e.x = value;
                sink_(e);
            });
            return bar;
        }
    }
    return nullptr;
}

// Makes the control on first use and updates it in place afterwards. If a known id comes with
// another kind, the old widget is replaced by a new one.
void MainWindow::setControl(const MainControl& c) {
    QWidget* w = control(c.id);
    if (w != nullptr && kinds_[c.id] != c.kind) {
        // The list belongs to the window for good and is used throughout this class, so it must
        // not be deleted with its control.
        if (w != list_) {
            delete w;
        }
        w = nullptr;
    }
    if (w == nullptr) {
        w = makeControl(c);
        w->setProperty(kIdProperty, c.id);
        // The list has this filter since the constructor. Installing it again does not make Qt
        // call it twice.
        w->installEventFilter(this);
        controls_[c.id] = w;
        kinds_[c.id] = c.kind;
    }
    if (c.kind == MainControlKind::PictureButton) {
        auto* button = static_cast<QToolButton*>(w);
        button->setIcon(QIcon(toolbarPicture(c.picture, kPictureSize)));
        // Picture buttons have a fixed size; the width and height in the table are not used for
        // them.
        w->setGeometry(QRect(QPoint(c.x, c.y), kPictureButton));
    } else {
        w->setGeometry(c.x, c.y, c.w, c.h);
    }
    if (c.kind == MainControlKind::Button) {
        static_cast<QPushButton*>(w)->setText(toQString(c.text));
    }
    w->setVisible(c.visible);
    // makeControl has set listId_ by now, so this holds on the first call too. Showing the list
    // hides the message area, but hiding the list does not bring the area back.
    if (c.id == listId_ && c.visible) {
        messageArea_->hide();
    }
}

void MainWindow::setControlVisible(int id, bool visible) {
    if (QWidget* w = control(id)) {
        w->setVisible(visible);
    }
    if (id == listId_ && visible) {
        messageArea_->hide();
    }
}

void MainWindow::drawMessageArea(const MessageArea& area) {
    messageArea_->showArea(area, list_->font());
    if (auto* bar = qobject_cast<QScrollBar*>(control(CTRL_SCROLLBAR))) {
        const QSignalBlocker quiet(bar);  // a position the system set is no user scroll
        // The range goes first because setValue clamps to it: with an old maximum of 10, a new one
        // of 50 and position 40, the reverse order would end at 10. A negative maximum counts as
        // 0.
        bar->setRange(0, std::max(area.scrollMax, 0));
        bar->setValue(area.scrollPos);
        // With the focus on the bar, the cursor keys scroll the message, since handleKey lets them
        // through to it.
        if (bar->isVisible() && isActiveWindow()) {
            bar->setFocus();
        }
    }
}

void MainWindow::setButtonText(int id, std::string_view text) {
    if (auto* button = qobject_cast<QPushButton*>(control(id))) {
        button->setText(toQString(text));
    }
}

void MainWindow::setLocationText(std::string_view text) {
    // The caller gives no id, so the location lines are found by their kind. kinds_ and controls_
    // are filled together, so each id found here has a widget.
    for (const auto& [id, kind] : kinds_) {
        if (kind == MainControlKind::Location) {
            static_cast<QLineEdit*>(control(id))->setText(toQString(text));
        }
    }
}

void MainWindow::setBackgroundPicture(std::string_view picturePath) {
    QPixmap picture;
    if (!picturePath.empty()) {
        picture.load(toQString(picturePath));  // an unreadable picture leaves the colour
    }
    client_->setBackground(palette().color(QPalette::Button), picture);
}

// Shows the menu at a point of the client area and waits until it closes. The result is the
// position in the '|' list, and separators count: in "A|-|B", choosing B gives 2. A menu closed
// without a choice gives a null action, which is not in the map, hence -1.
int MainWindow::popupMenu(std::string_view items, int x, int y) {
    QMenu menu(this);
    std::map<QAction*, int> index;
    const QStringList names = toQString(items).split(u'|');
    for (int i = 0; i < names.size(); ++i) {
        if (names[i] == QStringLiteral("-")) {
            menu.addSeparator();
        } else {
            index[menu.addAction(names[i])] = i;
        }
    }
    QAction* chosen = menu.exec(client_->mapToGlobal(QPoint(x, y)));
    const auto it = index.find(chosen);
    return it == index.end() ? -1 : it->second;
}

// Takes a global point and climbs from the widget there towards the window until one carries an
// id. Over the list the search starts at the viewport, which has none, and finds the id at its
// parent. 0 means no control.
int MainWindow::controlAt(const QPoint& at) const {
    for (QWidget* w = QApplication::widgetAt(at); w != nullptr && w != this;
         w = w->parentWidget()) {
        if (const QVariant id = w->property(kIdProperty); id.isValid()) {
            return id.toInt();
        }
    }
    return 0;
}

// --- the list ----------------------------------------------------------------------------

void MainWindow::setListFont(std::string_view face, int height) {
    const QFont font = makeFont(face, height);
    list_->setFont(font);
    // Location lines share the list's font; those made later pick it up in makeControl.
    for (const auto& [id, kind] : kinds_) {
        if (kind == MainControlKind::Location) {
            control(id)->setFont(font);
        }
    }
}

void MainWindow::setListRows(ListRows rows) {
    rows_->setRows(std::move(rows));  // resets caret and selection, as a new list should
}

void MainWindow::setListTopRow(int row) {
    const QModelIndex index = rows_->index(row);
    // A row outside the list gives an invalid index, and the view stays where it is.
    if (index.isValid()) {
        list_->scrollTo(index, QAbstractItemView::PositionAtTop);
    }
}

// Looks just inside the viewport's top left corner. An empty list gives 0, whereas listCaretRow
// uses -1 for no row.
int MainWindow::listTopRow() const {
    const QModelIndex index = list_->indexAt(QPoint(1, 1));
    return index.isValid() ? index.row() : 0;
}

void MainWindow::setListCaret(int row) {
    // NoUpdate moves the caret without touching the selection, which is set on its own by
    // setListSelection.
    list_->selectionModel()->setCurrentIndex(rows_->index(row), QItemSelectionModel::NoUpdate);
}

int MainWindow::listCaretRow() const {
    const QModelIndex index = list_->currentIndex();
    return index.isValid() ? index.row() : -1;
}

// Replaces the selection by the given rows, in any order: 5, 3, 4 and 9 are sorted and become the
// ranges 3 to 5 and 9 to 9. An empty vector clears the selection.
void MainWindow::setListSelection(const std::vector<int>& rows) {
    std::vector<int> sorted(rows);
    std::sort(sorted.begin(), sorted.end());
    QItemSelection selection;
    const int count = rows_->rowCount();
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        // The comparison is <= so that a row given twice stays in its run.
        while (j + 1 < sorted.size() && sorted[j + 1] <= sorted[j] + 1) {
            ++j;  // one range per run of neighbouring rows
        }
        // After sorting, checking the two ends covers the run. A run that reaches outside the list
        // is dropped whole.
        if (sorted[i] >= 0 && sorted[j] < count) {
            selection.select(rows_->index(sorted[i]), rows_->index(sorted[j]));
        }
        i = j + 1;
    }
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

std::vector<int> MainWindow::listSelection() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : list_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    // Ranges need not come in row order, so the rows are sorted, and doubles removed, for a caller
    // that expects them ascending.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// --- events ------------------------------------------------------------------------------

bool MainWindow::handleKey(QObject* watched, QKeyEvent* event) {
    // A key the focus widget ignores travels up to its parents; it counts once, at the
    // widget that has the focus (or at the window when none of ours has it).
    QWidget* focus = QApplication::focusWidget();
    QObject* receiver = (focus != nullptr && isAncestorOf(focus)) ? focus : this;
    if (watched != receiver) {
        return false;
    }
    const auto e = translateKey(*event);
    // Keys without an event of ours stay with Qt, which is how Tab still moves the focus and Alt
    // still reaches the mnemonics.
    if (!e) {
        return false;
    }
    // Sent before the widget acts, so for a cursor key the sink runs while the list's caret is
    // still on the old row.
    sink_(*e);
    // Cursor keys still move the caret and the scroll bar, Space still presses a focused
    // button; every other key is the system's alone (no type-ahead search in the list).
    const bool widgetToo =
        (isNavigationKey(e->key) && (watched == list_ || qobject_cast<QScrollBar*>(watched))) ||
        (e->kind == EventKind::Char && e->ch == ' ' && qobject_cast<QAbstractButton*>(watched));
    // True from here makes eventFilter swallow the key.
    return !widgetToo;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (handleKey(watched, static_cast<QKeyEvent*>(event))) {
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
            if (watched == list_->viewport() &&
                static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                // A right click on the list is the pop-up menu's, and leaves the selection.
                const QPoint at = list_->viewport()->mapTo(
                    client_, static_cast<QMouseEvent*>(event)->position().toPoint());
                // Mapped from the viewport to the client area, so the point has the same origin as
                // ClientArea's own right clicks and can be passed to popupMenu.
                sink_(mouseEvent(EventKind::RightClick, at));
                return true;
            }
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    Event e;
    e.kind = EventKind::Close;
    sink_(e);
    event->ignore();  // the system decides whether to end
}

// Reports the outer corner, the same position that geometryNow gives.
void MainWindow::moveEvent(QMoveEvent*) {
    Event e;
    e.kind = EventKind::Move;
    e.x = frameGeometry().x();
    e.y = frameGeometry().y();
    sink_(e);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!firstLocalFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

// A drop yields one event with a single path in UTF-8. Without a path nothing is reported.
void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = firstLocalFile(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    Event e;
    e.kind = EventKind::Drop;
    e.text = toUtf8(path);
    sink_(e);
    event->acceptProposedAction();
}

}  // namespace lv
