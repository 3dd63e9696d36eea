// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/window_harness.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <cstdlib>

#include "app/app.h"
#include "app/box.h"
#include "app/options.h"
#include "app/program.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_ui.h"
#include "platform/scripted/scripted_ui.h"
#include "settings/window_state.h"
#include "store/boards.h"
#include "store/messages.h"
#include "support/program_end_clock.h"

namespace lv::test {

namespace {

// After the last step, a program that is still open after this many closing actions
// does not close at all.
constexpr int MAX_CLOSING_ACTIONS = 50;

// One closing action: the innermost open thing goes first.
void closeOne(QtUi& ui) {
    // A popup goes first because activeModalWidget() does not report it. Each branch takes one
    // action and returns, so the driver waits for a new idle point before it picks the next.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    // A modal DialogWindow falls through to newestDialog() below; whatever else is modal is
    // answered here.
    if (modal != nullptr && dynamic_cast<DialogWindow*>(modal) == nullptr) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A message box without a default button drops to the next branch, since QMessageBox is a
        // QDialog too, and is rejected.
        if (box != nullptr && box->defaultButton() != nullptr) {
            box->defaultButton()->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        return;
    }
    if (DialogWindow* d = ui.newestDialog()) {
        d->close();
        return;
    }
    // This can bring up the quit question, which the next closing action then answers as a message
    // box.
    ui.mainWindow().close();
}

}  // namespace

// Finds the program's idle points. Each time the event loop is about to block, a probe is
// posted behind whatever Qt still has to deliver; when it comes through with no other
// event delivered since it was posted, and the program waits for the user, the loop is
// idle: the next action runs, and the loop is woken so the program takes what it caused.
class WindowHarness::Driver : public QObject {
  public:
    // The application object and the event dispatcher must exist already. A filter on the
    // application object sees the events of every object in its thread, which makes delivered_ a
    // measure of whether Qt is still busy.
    Driver(QtUi& ui, std::vector<Step> steps) : ui_(ui), steps_(std::move(steps)) {
        QCoreApplication::instance()->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &Driver::aboutToBlock);
    }
    ~Driver() override { QCoreApplication::instance()->removeEventFilter(this); }

    std::size_t stepsRun() const { return next_; }
    bool stepsCut() const { return cut_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The probe itself arrives as an event for this object. If it were counted, delivered_
        // would differ from seen_ at every probe and no step would ever start.
        if (watched != this) {
            ++delivered_;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void aboutToBlock() {
        if (probePosted_) {
            return;
        }
        // One probe is under way at a time, so seen_ belongs to that probe. Example: delivered_ is
        // 120 when it is posted; if a paint event gets in first, the probe finds 121, gives up,
        // and the next aboutToBlock posts a new one.
        probePosted_ = true;
        seen_ = delivered_;
        QMetaObject::invokeMethod(this, &Driver::probe, Qt::QueuedConnection);
    }

    void probe() {
        // Cleared before acting, so that an event loop nested inside a step can post probes too;
        // those return at acting_.
        probePosted_ = false;
        if (acting_ || delivered_ != seen_ || !ui_.waitingForUser()) {
            return;
        }
        // Held until the step returns. A step that blocks in an event loop of its own therefore
        // keeps the later steps from starting.
        acting_ = true;
        act();
        acting_ = false;
        QAbstractEventDispatcher::instance()->wakeUp();
    }

    void act() {
        if (!cut_ && next_ < steps_.size()) {
            // next_ moves on before the call, so a step that makes the program end still counts as
            // run.
            steps_[next_++]();
            // This asks about the whole current test, so a fatal failure from before run() also
            // ends the steps, after the first one.
            cut_ = ::testing::Test::HasFatalFailure();
            return;
        }
        // Fifty closing actions are carried out; the 51st attempt gives up. Aborting is the way
        // out, because runProgram() has not returned and the test would hang.
        if (++closing_ > MAX_CLOSING_ACTIONS) {
            ADD_FAILURE() << "the program does not close";
            std::abort();
        }
        closeOne(ui_);
    }

    QtUi& ui_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool cut_ = false;
    int closing_ = 0;
    bool probePosted_ = false;
    bool acting_ = false;  // a step that lets Qt deliver events must not start the next
    // Only compared with seen_ for equality, so a wrap-around of the counter does not matter.
    unsigned long delivered_ = 0;
    unsigned long seen_ = 0;
};

WindowHarness::WindowHarness() = default;
WindowHarness::~WindowHarness() = default;

int WindowHarness::run(std::vector<Step> steps) {
    // Taken now, because steps is moved into the driver before the count is needed.
    const std::size_t count = steps.size();
    VirtualClock virtualClock;
    ProgramEndClock programEndClock;
    SteadyClock steadyClock;
    // realTime wins when both switches are set. The casts give the branches the common type Clock.
    Clock& clock = realTime           ? static_cast<Clock&>(steadyClock)
                   : watchProgramEnds ? static_cast<Clock&>(programEndClock)
                                      : virtualClock;
    QtUi ui;
    App app(ui, clock);
    ui_ = &ui;
    app_ = &app;
    ProgramOptions options;
    options.dataDir = dataDir();
    int status = 0;
    {
        // The inner block ends the driver before app and ui go, since it holds a reference to ui
        // and listens to the dispatcher.
        Driver driver(ui, std::move(steps));
        status = runProgram(app, options);
        // Catches steps that never ran: if the third of five closes the program, this reports 3 of
        // 5. A cut run has failed already and is not reported again.
        if (!driver.stepsCut() && driver.stepsRun() < count) {
            ADD_FAILURE() << "the program ended after " << driver.stepsRun() << " of " << count
                          << " steps";
        }
    }
    // ui and app are locals, so the pointers must not outlive them. dialog() copes with null;
    // app(), ui() and mainWindow() may be called only from a step.
    ui_ = nullptr;
    app_ = nullptr;
    return status;
}

App& WindowHarness::app() {
    return *app_;
}

QtUi& WindowHarness::ui() {
    return *ui_;
}

MainWindow& WindowHarness::mainWindow() {
    return ui_->mainWindow();
}

DialogWindow* WindowHarness::dialog() const {
    return ui_ != nullptr ? ui_->newestDialog() : nullptr;
}

QWidget* WindowHarness::dialogControl(int id) const {
    // control() passes this null on through qobject_cast, and also gives null for a control of
    // another type, so a step can assert on one value.
    DialogWindow* d = dialog();
    return d != nullptr ? d->control(id) : nullptr;
}

QMessageBox* WindowHarness::messageBox() const {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

namespace {
QWidget* keyTarget() {
    if (QWidget* focus = QApplication::focusWidget()) {
        return focus;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return QApplication::activeWindow();
}
}  // namespace

void WindowHarness::key(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = keyTarget();
    // ASSERT leaves only this helper, not the calling step; Driver::act() then sees the failure
    // and skips the later steps.
    ASSERT_NE(target, nullptr) << "no window has the focus";
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void WindowHarness::type(const QString& text) {
    QWidget* target = keyTarget();
    ASSERT_NE(target, nullptr) << "no window has the focus";
    // All characters go to the widget found above, even if one of them moves the focus.
    QTest::keyClicks(target, text);
}

void WindowHarness::menu(int id) {
    QAction* action = mainWindow().menuAction(id);
    ASSERT_NE(action, nullptr) << "no menu entry " << id;
    // trigger() does nothing on a disabled action, so without this check the failure would show up
    // only in a later step.
    ASSERT_TRUE(action->isEnabled()) << "menu entry " << id << " is greyed";
    action->trigger();
}

namespace {
// Clicks as the window system reports them: to the window, so that Qt routes them (and
// refuses them to a window a modal dialog blocks), and a double click is two clicks.
void clickRowAs(QTest::MouseAction action, QListWidget* list, int row) {
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->item(row), nullptr) << "no row " << row;
    QWidget* viewport = list->viewport();
    QWindow* window = viewport->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    // From viewport to screen to window coordinates. With the window at (100,100), the viewport at
    // (10,40) in it and the row's centre at (50,30), the screen point is (160,170) and the click
    // lands at (60,70). The row must be scrolled into view.
    const QPoint at = viewport->mapToGlobal(list->visualItemRect(list->item(row)).center());
    QTest::mouseEvent(action, window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(at));
}
}  // namespace

void clickRow(QListWidget* list, int row) {
    clickRowAs(QTest::MouseClick, list, row);
}

void doubleClickRow(QListWidget* list, int row) {
    clickRowAs(QTest::MouseDClick, list, row);
}

void WindowHarness::storeSettings(const std::function<void(SettingsFiles&)>& change) {
    // Starts from what is stored, so several calls add up and untouched settings survive.
    SettingsFiles files = savedSettings();
    change(files);
    ASSERT_TRUE(saveSettings(files, dataDir()));
}

void WindowHarness::clickMainRow(const QString& text) {
    QListView* list = mainWindow().list();
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // A substring match on the first column; the first row that contains the text is clicked.
        if (model->data(index).toString().contains(text)) {
            QWindow* window = list->window()->windowHandle();
            ASSERT_NE(window, nullptr);
            const QPoint at = list->viewport()->mapToGlobal(list->visualRect(index).center());
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(at));
            return;
        }
    }
    ADD_FAILURE() << "no row of window 1 shows " << text.toStdString();
}

namespace {
// Runs `use` on an App that has the data directory's active box open (scripted Ui).
template <class Use>
void openStored(const std::string& dataDir, Use use) {
    // A separate App, independent of the one in run(), so the callers see what is in the files and
    // not what a running program holds in memory.
    ScriptedUi ui;
    VirtualClock clock;
    App app(ui, clock);
    app.dataPath = dataDir;
    app.templateDir = dataDir + "dat/";
    activateBox(app, readActiveBox(app.dataPath));
    loadBoards(app);
    use(app, ui);
}
}  // namespace

BoardTable WindowHarness::storedBoards() const {
    BoardTable boards;
    openStored(dataDir(), [&](App& app, Ui&) { boards = app.boards; });
    return boards;
}

int WindowHarness::storedMessages(const std::string& name) const {
    // Stays -1 when no board has the name; a board without messages gives 0.
    int count = -1;
    openStored(dataDir(), [&](App& app, Ui& ui) {
        // By its name alone, the three special boards too.
        for (Board& board : app.boards.boards) {
            if (board.name == name) {
                MessageList list;
                loadMessageList(ui, list, app.box.messageDir, board);
                count = recordCount(list);
            }
        }
    });
    return count;
}

void fileMessage(App& app, const std::string& board, const std::string& messageId) {
    // The same moment as r.date below, fixed so that results do not depend on the day of the run.
    const PackedTimestamp arrival = packTimestamp(2026, 12, 10, 9, 30, 0);
    std::optional<int> index = boardIndexByName(app.boards, board);
    if (!index) {
        index = createBoard(app.boards, board, 0, arrival);
    }
    ASSERT_TRUE(index);
    IndexRecord r;
    r.arrival = arrival;
    r.recipients = {board};
    r.sender = "hans@box.zer (Hans Meier)";
    r.messageId = messageId;
    r.subject = "Betreff";
    r.date = "20261210093000W+1";
    r.route = "box.zer";
    ASSERT_TRUE(appendMessage(app.box.messageDir,
                              app.boards.boards[static_cast<std::size_t>(*index)], r, "Hallo\r\n"));
}

void WindowHarness::storeBoards(const std::function<void(App&)>& fill) {
    openStored(dataDir(), [&](App& app, Ui&) {
        // fill goes first, because boards it creates are in app.boards and reach the board list
        // file only with the save.
        fill(app);
        ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    });
}

SettingsFiles WindowHarness::savedSettings() const {
    SettingsFiles files;
    // The result is ignored on purpose: in a fresh directory the files are missing and the
    // defaults in `files` are the answer.
    loadSettings(files, dataDir());
    return files;
}

}  // namespace lv::test
