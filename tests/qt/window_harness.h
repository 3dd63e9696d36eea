// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program in its real window, driven as a user drives it.
//
// WindowHarness starts lorivane as its main() does (a real App on the Qt Ui, then
// runProgram's start-up, event loop and shutdown) on a fresh temporary data directory,
// on the offscreen platform of the Qt test binary. The test hands run() a list of steps.
// Each step runs at the program's idle point: the program waits for the user (its event
// loop, a dialog's wait, a message box, a chooser or a popup menu) and Qt has nothing
// left to deliver, so a step sees everything the previous one caused. Steps feed QTest
// key and mouse events to the real widgets, trigger menu entries, and look at the
// windows, the App and the files.
//
// After the last step the harness closes what is open, one thing per idle point: a
// message box by its default button, a chooser or menu by Escape, a dialog and then
// window 1 by their close boxes. The program then shuts down as it does for a user, so
// after run() the files hold what it saved.
//
//   WindowHarness h;
//   h.storeSettings([](SettingsFiles& f) { ... });       // before the start
//   h.run({
//       [&] { h.menu(MENU_OTHER); },
//       [&] { ASSERT_NE(h.dialog(), nullptr); h.key(Qt::Key_Return); },
//   });
//   EXPECT_TRUE(h.savedSettings().settings.generalFlags & ...);
//
// A step that fails fatally (ASSERT_*) ends the steps; the program is closed as above.
// run() may be called again on the same directory: the program starts there again, as
// at a user's next start. The clock is virtual, so the second-long splash and any other
// wait on the program's clock pass at once.

#include <QListWidget>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "store/boards.h"
#include "support/temp_dir.h"

namespace lv {
struct App;
class DialogWindow;
class MainWindow;
class QtUi;
}  // namespace lv

namespace lv::test {

// A click and a double click on row `row` of a list, as a user's mouse makes them.
void clickRow(QListWidget* list, int row);
void doubleClickRow(QListWidget* list, int row);

// For storeBoards(): files a plain message with this id into `board`, made when missing.
void fileMessage(App& app, const std::string& board, const std::string& messageId);

class WindowHarness {
  public:
    using Step = std::function<void()>;

    WindowHarness();
    ~WindowHarness();
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    // Set before run(): the clock waits, in real time, for a program the window starts to
    // end when the program watches it (test::ProgramEndClock), so that a flow can see
    // what the program says about one that failed.
    bool watchProgramEnds = false;
    // Set before run(): the program runs on the real clock, as for a user, so that a net
    // call to a box on loopback waits for the box's answers.
    bool realTime = false;

    // The data directory, ending with '/'.
    const std::string& dataDir() const { return dir_.path(); }

    // Runs the program with the steps; returns its exit code.
    int run(std::vector<Step> steps);

    // While run() runs: the program's state and its Ui.
    App& app();
    QtUi& ui();
    MainWindow& mainWindow();
    // The newest shown dialog window, nullptr when none is open.
    DialogWindow* dialog() const;
    // The control `id` of the newest dialog as a T, nullptr when there is none.
    template <class T>
    T* control(int id) const {
        return qobject_cast<T*>(dialogControl(id));
    }
    // The shown message box, nullptr when none is open.
    QMessageBox* messageBox() const;

    // A key press and release at the widget that has the focus (else at the modal
    // window, else at the active one).
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Typed text, key by key, at the focus.
    void type(const QString& text);
    // Chooses menu entry `id` of window 1, as a click on it does.
    void menu(int id);

    // A click on the row of window 1's list that shows `text`.
    void clickMainRow(const QString& text);

    // The board list of the active box as it is stored now.
    BoardTable storedBoards() const;
    // The number of messages board `name` of the active box holds in its files now, -1
    // when the board list has no such board.
    int storedMessages(const std::string& name) const;
    // The settings as they are stored in the data directory now.
    SettingsFiles savedSettings() const;
    // Before run(): changes the stored settings (as a user's earlier session left them).
    void storeSettings(const std::function<void(SettingsFiles&)>& change);
    // Before run(): fills the store of the active box as an earlier session left it.
    // `fill` gets an App on the data directory (scripted Ui, the boards loaded); it
    // creates boards and files messages, and the board list is saved after it.
    void storeBoards(const std::function<void(App&)>& fill);

  private:
    class Driver;
    QWidget* dialogControl(int id) const;

    TempDir dir_;
    QtUi* ui_ = nullptr;
    App* app_ = nullptr;
};

}  // namespace lv::test
