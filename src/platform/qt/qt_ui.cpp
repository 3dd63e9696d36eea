// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QListView>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "platform/qt/about_window.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/main_window.h"
#include "platform/qt/print_job.h"
#include "platform/qt/progress_window.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/status_window.h"
#include "platform/qt/tooltip_window.h"

namespace lv {
namespace {

QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Without a window the primary screen counts; with no screen at all a 640 x 480 area at the origin
// stands in. The available geometry leaves out space the desktop reserves, such as a task bar.
QRect screenArea(const QWidget* near) {
    const QScreen* screen = near != nullptr ? near->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

// The window needs its final size before this call, as half of it is taken off the centre point. A
// 200 x 100 window over a 640 x 480 area at the origin goes to (219, 189), since QRect puts that
// centre at (319, 239).
void centre(QWidget* window, const QRect& over) {
    window->move(over.center() - QPoint(window->width() / 2, window->height() / 2));
}

// Counts one wait for the user for as long as it lasts.
class UserWait {
  public:
    // Waits can nest, for example a message box opened by a handler, so this is a depth and not a
    // flag. The destructor counts down on every way out of the scope, early returns included.
    explicit UserWait(int& depth) : depth_(depth) { ++depth_; }
    ~UserWait() { --depth_; }
    // A copy would count down a second time without having counted up.
    UserWait(const UserWait&) = delete;
    UserWait& operator=(const UserWait&) = delete;

  private:
    int& depth_;
};

}  // namespace

QtUi::QtUi()
    : main_(std::make_unique<MainWindow>([this](const Event& e) { post(e); })),
      tooltip_(std::make_unique<TooltipWindow>()) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // At most one tick is queued at a time: while a handler is slow, further ticks are dropped
        // instead of piling up. deliverOne and stopTimer clear the flag.
        if (!timerPending_) {
            timerPending_ = true;
            Event e;
            e.kind = EventKind::Timer;
            post(e);
        }
    });
}

QtUi::~QtUi() = default;

// --- events ---------------------------------------------------------------------------------

void QtUi::post(const Event& event) {
    // While a dialog is open, window 1 is blocked; only the timer still counts.
    if (!dialogs_.empty() && event.kind != EventKind::Timer) {
        // The event is lost, not kept until the dialog closes.
        return;
    }
    queue_.push_back(event);
}

// The queue must not be empty here; processEvents and waitForEvent check that first.
void QtUi::deliverOne() {
    const Event e = queue_.front();
    queue_.pop_front();  // before the handler, which may wait for more events itself
    if (e.kind == EventKind::Timer) {
        // Cleared before the handler runs, so a tick that falls due during a long handler is
        // queued for afterwards.
        timerPending_ = false;
    }
    if (const auto handler = handler_) {  // a copy: the handler may replace itself
        handler(e);
    }
}

void QtUi::setEventHandler(std::function<void(const Event&)> handler) {
    handler_ = std::move(handler);
}

// Does not wait: it lets Qt handle what is pending, then empties the queue, including events that
// the handlers add meanwhile. A handler that posts a new event each time would keep this loop
// going.
void QtUi::processEvents() {
    QCoreApplication::processEvents();
    while (!queue_.empty()) {
        deliverOne();
    }
}

// Delivers exactly one event and returns true, or returns false when the queue is empty and window
// 1 is not open. An event already queued is delivered even without window 1.
bool QtUi::waitForEvent() {
    while (queue_.empty()) {
        if (!mainOpen_) {
            return false;  // nothing could ever arrive
        }
        // The count lasts for one pass of the loop only, so the handler called by deliverOne below
        // does not run as part of this wait.
        UserWait wait(waiting_);
        // Qt may wake up for something that posts no Event, such as a repaint; the loop then waits
        // again.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    deliverOne();
    return true;
}

void QtUi::startTimer(int periodMs) {
    timer_.start(periodMs);
}

void QtUi::stopTimer() {
    timer_.stop();
    // The flag must go together with the queued tick: if it stayed set, the timer started next
    // would post nothing, since no tick would be left for deliverOne to clear it.
    timerPending_ = false;
    std::erase_if(queue_, [](const Event& e) { return e.kind == EventKind::Timer; });
}

void QtUi::acceptDrops(bool on) {
    main_->setAcceptDrops(on);
}

// The parent for boxes and choosers: the newest dialog, else window 1, else none. A modal box thus
// stands over the window the user is working in.
QWidget* QtUi::topWindow() const {
    if (!dialogs_.empty()) {
        return dialogs_.rbegin()->second.get();
    }
    return mainOpen_ ? main_.get() : nullptr;
}

// --- message boxes -----------------------------------------------------------------------------

void QtUi::messageBox(std::string_view text, std::string_view title, Icon icon) {
    QMessageBox box(boxIcon(icon), toQString(title), toQString(text), QMessageBox::Ok, topWindow());
    // Texts that look like markup, such as a name in angle brackets, are shown as they are instead
    // of being read as rich text.
    box.setTextFormat(Qt::PlainText);
    UserWait wait(waiting_);
    box.exec();
}

bool QtUi::askYesNo(std::string_view text, std::string_view title, Icon icon) {
    QMessageBox box(boxIcon(icon), toQString(title), toQString(text), QMessageBox::NoButton,
                    topWindow());
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    // Enter answers Yes, while Escape answers No like the close box.
    box.setDefaultButton(yes);
    box.setEscapeButton(no);  // the close box answers No
    UserWait wait(waiting_);
    box.exec();
    return box.clickedButton() == yes;
}

// '|' separates both the lines of the text and the names of the buttons. The result is the
// button's place in that list: with "A|B|C" a click on B returns 1.
int QtUi::choose(const ChoiceBox& choice) {
    QString lines = toQString(choice.text);
    lines.replace(u'|', u'\n');
    QMessageBox box(QMessageBox::NoIcon, toQString(choice.title), lines, QMessageBox::NoButton,
                    topWindow());
    box.setTextFormat(Qt::PlainText);
    std::vector<QPushButton*> list;
    for (const QString& name : toQString(choice.buttons).split(u'|')) {
        list.push_back(box.addButton(name, QMessageBox::ActionRole));
    }
    // An index outside the list gives nullptr, and then no default or escape button is set by the
    // code below.
    const auto button = [&list](int index) {
        return index >= 0 && index < static_cast<int>(list.size())
                   ? list[static_cast<std::size_t>(index)]
                   : nullptr;
    };
    if (QPushButton* b = button(choice.defaultIndex)) {
        box.setDefaultButton(b);
    }
    if (QPushButton* b = button(choice.closeIndex)) {
        box.setEscapeButton(b);
    }
    UserWait wait(waiting_);
    box.exec();
    const auto it = std::find(list.begin(), list.end(), box.clickedButton());
    // If the box ended without one of the listed buttons, the answer is closeIndex, even when that
    // is no valid button index.
    return it == list.end() ? choice.closeIndex : static_cast<int>(it - list.begin());
}

// --- dialogs -------------------------------------------------------------------------------------

DialogWindow* QtUi::dialog(int handle) const {
    // An unknown or closed handle gives nullptr. The control functions below rely on it: setters
    // then do nothing, and getters return an empty value or false.
    const auto it = dialogs_.find(handle);
    return it == dialogs_.end() ? nullptr : it->second.get();
}

// Handles count up and the map is ordered by them, so the last entry is the dialog opened last.
DialogWindow* QtUi::newestDialog() const {
    return dialogs_.empty() ? nullptr : dialogs_.rbegin()->second.get();
}

int QtUi::openDialog(const DialogForm& form) {
    // Window 1 owns every dialog, never another dialog: the system may close them in any
    // order, and a dialog deleted with its parent would be deleted twice.
    auto window = std::make_unique<DialogWindow>(form, mainOpen_ ? main_.get() : nullptr);
    // One centred coordinate is enough to centre the dialog both ways. Otherwise x and y count
    // from the top left corner of window 1's frame, so they need that window open.
    if (form.x != DIALOG_CENTRED && form.y != DIALOG_CENTRED && mainOpen_) {
        window->move(main_->frameGeometry().topLeft() + QPoint(form.x, form.y));
    } else {
        centre(window.get(), form.centredOnScreen || !mainOpen_ ? screenArea(main_.get())
                                                                : main_->frameGeometry());
    }
    window->show();
    // A handle is not given out again after its dialog closes, so an old one cannot reach a newer
    // dialog.
    const int handle = nextDialog_++;
    // From here on post() drops everything but timer events.
    dialogs_[handle] = std::move(window);
    return handle;
}

DialogEvent QtUi::waitDialogEvent(int handle) {
    DialogWindow* window = dialog(handle);
    if (window == nullptr) {
        DialogEvent closed;
        closed.kind = DialogEventKind::Close;
        return closed;  // a dialog that is gone can only be closed
    }
    while (!window->hasEvent()) {
        UserWait wait(waiting_);
        // Only Qt's own events are handled here. Timer events posted meanwhile stay in queue_
        // until processEvents or waitForEvent delivers them, so the event handler is not called
        // from this loop.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return window->takeEvent();
}

void QtUi::closeDialog(int handle) {
    // Erasing deletes the window; an unknown handle changes nothing. newestDialog() below then
    // finds the one that remains.
    dialogs_.erase(handle);
    // Window 1 owns every dialog, so the window system hands the focus back to window 1
    // (or to nothing), which the dialog beneath blocks. Once the closed window is gone,
    // that dialog takes the focus, so keys reach it at once.
    if (DialogWindow* beneath = newestDialog()) {
        // The zero delay puts this off until the event loop runs again. `beneath` is also the
        // context object: if that dialog is deleted first, Qt drops the call and the captured
        // pointer is not used.
        QTimer::singleShot(0, beneath, [this, beneath] {
            const QWindow* focus = QGuiApplication::focusWindow();
            // If any other window has the focus by then, such as a message box, it keeps it.
            if (focus == nullptr || focus == main_->windowHandle()) {
                beneath->activateWindow();
            }
        });
    }
}

void QtUi::setControlText(int d, int id, std::string_view text) {
    if (DialogWindow* w = dialog(d)) {
        w->setText(id, std::string(text));
    }
}

std::string QtUi::controlText(int d, int id) {
    const DialogWindow* w = dialog(d);
    return w ? w->text(id) : std::string();
}

void QtUi::setControlEnabled(int d, int id, bool enabled) {
    if (DialogWindow* w = dialog(d)) {
        w->setControlEnabled(id, enabled);
    }
}

void QtUi::setControlChecked(int d, int id, bool checked) {
    if (DialogWindow* w = dialog(d)) {
        w->setChecked(id, checked);
    }
}

bool QtUi::controlChecked(int d, int id) {
    const DialogWindow* w = dialog(d);
    return w != nullptr && w->checked(id);
}

void QtUi::setControlRows(int d, int id, const std::vector<std::string>& rows) {
    if (DialogWindow* w = dialog(d)) {
        w->setRows(id, rows);
    }
}

void QtUi::setControlSelection(int d, int id, const std::vector<int>& rows) {
    if (DialogWindow* w = dialog(d)) {
        w->setSelection(id, rows);
    }
}

std::vector<int> QtUi::controlSelection(int d, int id) {
    const DialogWindow* w = dialog(d);
    return w ? w->selection(id) : std::vector<int>();
}

void QtUi::setControlLook(int d, int id, std::string_view fontFace, std::uint32_t background,
                          const std::vector<std::uint32_t>& rowColours) {
    if (DialogWindow* w = dialog(d)) {
        w->setLook(id, std::string(fontFace), background, rowColours);
    }
}

// --- choosers ------------------------------------------------------------------------------------

std::string QtUi::chooseOpenFile(std::string_view title, std::string_view filterName,
                                 std::string_view pattern, std::string_view directory) {
    UserWait wait(waiting_);
    // Cancelling gives an empty string. fileFilter returns an empty filter for an empty pattern,
    // and then all files are shown.
    return toUtf8(QFileDialog::getOpenFileName(topWindow(), toQString(title), toQString(directory),
                                               fileFilter(filterName, pattern)));
}

std::string QtUi::chooseSaveFile(std::string_view title, std::string_view filterName,
                                 std::string_view pattern, std::string_view directory) {
    UserWait wait(waiting_);
    // The chooser itself asks before an existing file is picked, as Qt does by default.
    return toUtf8(QFileDialog::getSaveFileName(topWindow(), toQString(title), toQString(directory),
                                               fileFilter(filterName, pattern)));
}

std::string QtUi::chooseDirectory(std::string_view title, std::string_view directory) {
    UserWait wait(waiting_);
    std::string chosen = toUtf8(
        QFileDialog::getExistingDirectory(topWindow(), toQString(title), toQString(directory)));
    // A cancelled choice stays empty instead of turning into "/", the root. "/home/a" becomes
    // "/home/a/", and "/" is left alone.
    if (!chosen.empty() && chosen.back() != '/') {
        chosen += '/';  // directory names end with '/'
    }
    return chosen;
}

// Returns false on cancel and leaves `chosen` as it was.
bool QtUi::chooseColour(std::uint32_t initial, std::uint32_t& chosen) {
    UserWait wait(waiting_);
    const QColor c = QColorDialog::getColor(fromColorRef(initial), topWindow());
    if (!c.isValid()) {
        return false;
    }
    // Packs the parts in the order fromColorRef unpacks them, red lowest: red 0x11, green 0x22 and
    // blue 0x33 give 0x00332211.
    chosen = static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
             static_cast<std::uint32_t>(c.blue()) << 16;
    return true;
}

std::string QtUi::chooseFont(std::string_view face) {
    bool ok = false;
    UserWait wait(waiting_);
    // Height 0 makes makeFont leave the size alone, so the dialog starts with the face at its
    // default size.
    const QFont font = QFontDialog::getFont(&ok, makeFont(face, 0), topWindow());
    // Only the family is returned; a size or style picked in the dialog is not passed on. Empty
    // means cancelled.
    return ok ? toUtf8(font.family()) : std::string();
}

// --- printing ----------------------------------------------------------------------------------

std::unique_ptr<PrintJob> QtUi::choosePrinter() {
    auto printer = std::make_unique<QPrinter>(QPrinter::PrinterResolution);
    // Must be set before painting begins. It fixes the units of the whole job: a margin of 60 is
    // 60/300 = 0.2 inch on any printer that accepts this resolution.
    printer->setResolution(PRINTER_DOTS_PER_INCH);
    QPrintDialog dialog(printer.get(), topWindow());
    UserWait wait(waiting_);
    if (dialog.exec() != QDialog::Accepted || !printer->isValid()) {
        return nullptr;
    }
    // The job takes over the printer with the settings the user made. The dialog only borrowed it
    // through a raw pointer and ends with this function.
    return std::make_unique<QtPrintJob>(std::move(printer));
}

// --- progress, status and About windows
// -----------------------------------------------------------

void QtUi::openProgress(std::string_view title) {
    progress_ = std::make_unique<ProgressWindow>(toQString(title));
    centre(progress_.get(), mainOpen_ ? main_->frameGeometry() : screenArea(nullptr));
    progress_->show();
    // This is Qt's function, not the member of the same name: input is taken in and queued, but no
    // event handler runs between opening the window and the work.
    QCoreApplication::processEvents();  // drawn at once, before the work starts
    progress_->repaint();
}

void QtUi::setProgress(double fraction) {
    if (progress_) {
        progress_->setFraction(fraction);
    }
}

void QtUi::closeProgress() {
    progress_.reset();
}

void QtUi::openStatusWindow(std::string_view title, int x, int y, int w, int h) {
    // The status window reports through post() like window 1, so its events are also dropped while
    // a dialog is open.
    status_ = std::make_unique<StatusWindow>(toQString(title), [this](const Event& e) { post(e); });
    status_->setGeometry(x, y, w, h);
    status_->show();
}

void QtUi::closeStatusWindow() {
    status_.reset();
}

void QtUi::statusPrint(std::string_view text, bool endLine) {
    if (status_) {
        status_->print(toQString(text), endLine);
    }
}

void QtUi::statusClear() {
    if (status_) {
        status_->clear();
    }
}

void QtUi::statusDrawText(int x, int y, std::string_view text) {
    if (status_) {
        status_->drawText(x, y, toQString(text));
    }
}

void QtUi::statusDrawFrame(int x1, int y1, int x2, int y2) {
    if (status_) {
        status_->drawFrame(x1, y1, x2, y2);
    }
}

// Asked by polling; false as well when no status window is open.
bool QtUi::statusCloseRequested() {
    return status_ && status_->closeRequested();
}

// Two ways of working: the splash is kept in about_ and returns at once, staying up until
// closeAbout. The other lives on the stack and blocks here until the user closes it.
void QtUi::openAbout(bool splash, std::string_view info) {
    if (splash) {
        about_ = std::make_unique<AboutWindow>(true, toQString(info));
        centre(about_.get(), screenArea(nullptr));
        about_->show();
        // The caller goes on with its work after this, so the splash has to be shown and painted
        // now rather than at the next turn of the event loop.
        QCoreApplication::processEvents();
        about_->repaint();
        return;
    }
    AboutWindow window(false, toQString(info));
    centre(&window, screenArea(main_.get()));
    UserWait wait(waiting_);
    window.exec();  // closes on "&OK", the key O or the close box
}

void QtUi::closeAbout() {
    about_.reset();
}

// --- main window
// ----------------------------------------------------------------------------------

void QtUi::openMainWindow(const WindowGeometry& geometry) {
    main_->open(geometry);
    // This flag changes other methods too: waitForEvent now blocks on an empty queue instead of
    // returning false, and new dialogs and boxes get window 1 as parent.
    mainOpen_ = true;
}

WindowGeometry QtUi::mainWindowGeometry() {
    return main_->geometryNow();
}
void QtUi::setTitle(std::string_view title) {
    main_->setWindowTitle(toQString(title));
}
void QtUi::setMenu(const std::vector<MenuItem>& items) {
    main_->setMenu(items);
}
void QtUi::setMenuEnabled(int id, bool enabled) {
    main_->setMenuEnabled(id, enabled);
}
void QtUi::setMainControl(const MainControl& control) {
    main_->setControl(control);
}
void QtUi::setMainControlVisible(int id, bool visible) {
    main_->setControlVisible(id, visible);
}
void QtUi::setButtonText(int id, std::string_view text) {
    main_->setButtonText(id, text);
}
void QtUi::setLocationText(std::string_view text) {
    main_->setLocationText(text);
}
void QtUi::setListFont(std::string_view face, int height) {
    main_->setListFont(face, height);
}
void QtUi::showListRows(ListRows rows) {
    main_->setListRows(std::move(rows));
}
void QtUi::setListTopRow(int row) {
    main_->setListTopRow(row);
}
int QtUi::listTopRow() {
    return main_->listTopRow();
}
void QtUi::setListCaret(int row) {
    main_->setListCaret(row);
}
int QtUi::listCaretRow() {
    return main_->listCaretRow();
}
void QtUi::setListSelection(const std::vector<int>& rows) {
    main_->setListSelection(rows);
}
std::vector<int> QtUi::listSelection() {
    return main_->listSelection();
}
void QtUi::focusList() {
    main_->list()->setFocus();
}

void QtUi::drawMessageArea(const MessageArea& area) {
    main_->drawMessageArea(area);
}

void QtUi::setBackgroundPicture(std::string_view picturePath) {
    main_->setBackgroundPicture(picturePath);
}

int QtUi::popupMenu(std::string_view items, int x, int y) {
    // The menu blocks until it closes, so it counts as a wait like the boxes and choosers.
    UserWait wait(waiting_);
    return main_->popupMenu(items, x, y);
}

void QtUi::showTooltip(std::string_view text, int x, int y, int w, int h) {
    tooltip_->showText(toQString(text), x, y, w, h);
}

void QtUi::hideTooltip() {
    tooltip_->hide();
}

// The position is in screen coordinates, the form controlAt expects.
PointerState QtUi::pointer() {
    PointerState state;
    const QPoint at = QCursor::pos();
    state.x = at.x();
    state.y = at.y();
    state.controlId = main_->controlAt(at);
    // Any button counts. Qt updates this state as it handles mouse events, so a caller that polls
    // has to let events be processed in between, or it keeps seeing the old state.
    state.buttonDown = QGuiApplication::mouseButtons() != Qt::NoButton;
    return state;
}

int QtUi::textWidth(std::string_view text, std::string_view face, int height) {
    // Built with the same makeFont rules as the display fonts, so `height` is the cell height, not
    // the em size; 0 or less keeps the face's default size.
    return QFontMetrics(makeFont(face, height)).horizontalAdvance(toQString(text));
}

void QtUi::setClipboardText(std::string_view text) {
    QGuiApplication::clipboard()->setText(toQString(text));
}

void QtUi::clearClipboard() {
    QGuiApplication::clipboard()->clear();
}

}  // namespace lv
