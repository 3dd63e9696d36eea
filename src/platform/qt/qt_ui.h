// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The product's Ui on Qt Widgets. Qt's handlers only append events to a queue; the
// system takes them in processEvents()/waitForEvent(), so system code never runs inside
// a Qt signal and may call processEvents() again from its handler (nested waits).
//
// A QApplication must exist before a QtUi is made and outlive it.
//
// The windows live in files of their own: main_window (window 1, its controls and the
// key filter), dialog_window (dialogs from control tables), progress_window,
// status_window, about_window, tooltip_window; key_translation turns Qt keys into
// Events, toolbar_pictures draws the seven toolbar pictures, qt_convert holds the small
// conversions (UTF-8, COLORREF, fonts, file filters).

#include <QTimer>
#include <deque>
#include <map>
#include <memory>

#include "platform/ui.h"

class QWidget;

namespace lv {

class AboutWindow;
class DialogWindow;
class MainWindow;
class ProgressWindow;
class StatusWindow;
class TooltipWindow;

class QtUi final : public Ui {
  public:
    QtUi();
    ~QtUi() override;

    void setEventHandler(std::function<void(const Event&)> handler) override;
    void processEvents() override;
    bool waitForEvent() override;
    void startTimer(int periodMs) override;
    void stopTimer() override;
    void acceptDrops(bool on) override;

    void messageBox(std::string_view text, std::string_view title, Icon icon) override;
    bool askYesNo(std::string_view text, std::string_view title, Icon icon) override;
    using Ui::choose;
    int choose(const ChoiceBox& box) override;

    int openDialog(const DialogForm& form) override;
    DialogEvent waitDialogEvent(int dialog) override;
    void closeDialog(int dialog) override;
    void setControlText(int dialog, int id, std::string_view text) override;
    std::string controlText(int dialog, int id) override;
    void setControlEnabled(int dialog, int id, bool enabled) override;
    void setControlChecked(int dialog, int id, bool checked) override;
    bool controlChecked(int dialog, int id) override;
    void setControlRows(int dialog, int id, const std::vector<std::string>& rows) override;
    void setControlSelection(int dialog, int id, const std::vector<int>& rows) override;
    std::vector<int> controlSelection(int dialog, int id) override;
    void setControlLook(int dialog, int id, std::string_view fontFace, std::uint32_t background,
                        const std::vector<std::uint32_t>& rowColours) override;

    std::string chooseOpenFile(std::string_view title, std::string_view filterName,
                               std::string_view pattern, std::string_view directory) override;
    std::string chooseSaveFile(std::string_view title, std::string_view filterName,
                               std::string_view pattern, std::string_view directory) override;
    std::string chooseDirectory(std::string_view title, std::string_view directory) override;
    bool chooseColour(std::uint32_t initial, std::uint32_t& chosen) override;
    std::string chooseFont(std::string_view face) override;

    std::unique_ptr<PrintJob> choosePrinter() override;

    void openProgress(std::string_view title) override;
    void setProgress(double fraction) override;
    void closeProgress() override;

    void openStatusWindow(std::string_view title, int x, int y, int w, int h) override;
    void closeStatusWindow() override;
    void statusPrint(std::string_view text, bool endLine) override;
    void statusClear() override;
    void statusDrawText(int x, int y, std::string_view text) override;
    void statusDrawFrame(int x1, int y1, int x2, int y2) override;
    bool statusCloseRequested() override;

    void openAbout(bool splash, std::string_view info) override;
    void closeAbout() override;

    void openMainWindow(const WindowGeometry& geometry) override;
    WindowGeometry mainWindowGeometry() override;
    void setTitle(std::string_view title) override;
    void setMenu(const std::vector<MenuItem>& items) override;
    void setMenuEnabled(int id, bool enabled) override;
    void setMainControl(const MainControl& control) override;
    void setMainControlVisible(int id, bool visible) override;
    void setButtonText(int id, std::string_view text) override;
    void setLocationText(std::string_view text) override;
    void setListFont(std::string_view face, int height) override;
    void showListRows(ListRows rows) override;
    void setListTopRow(int row) override;
    int listTopRow() override;
    void setListCaret(int row) override;
    int listCaretRow() override;
    void setListSelection(const std::vector<int>& rows) override;
    std::vector<int> listSelection() override;
    void focusList() override;
    void setBackgroundPicture(std::string_view picturePath) override;
    void drawMessageArea(const MessageArea& area) override;
    int popupMenu(std::string_view items, int x, int y) override;
    void showTooltip(std::string_view text, int x, int y, int w, int h) override;
    void hideTooltip() override;
    PointerState pointer() override;
    int textWidth(std::string_view text, std::string_view face, int height) override;
    void setClipboardText(std::string_view text) override;
    void clearClipboard() override;

    // The windows themselves, for tests and screenshots.
    MainWindow& mainWindow() { return *main_; }
    DialogWindow* dialog(int handle) const;
    DialogWindow* newestDialog() const;  // nullptr when none is open
    ProgressWindow* progressWindow() const { return progress_.get(); }
    StatusWindow* statusWindow() const { return status_.get(); }
    AboutWindow* aboutWindow() const { return about_.get(); }
    TooltipWindow& tooltipWindow() { return *tooltip_; }

    // True while the program waits for the user: in waitForEvent or waitDialogEvent with
    // nothing to deliver, or in a message box, chooser or popup menu. The window harness
    // of the tests acts only then.
    bool waitingForUser() const { return waiting_ > 0; }

  private:
    void post(const Event& event);
    void deliverOne();
    QWidget* topWindow() const;  // parent for boxes: the newest dialog, else window 1

    std::function<void(const Event&)> handler_;
    std::deque<Event> queue_;
    bool timerPending_ = false;
    QTimer timer_;
    bool mainOpen_ = false;
    // Window 1 goes last: the dialogs are its children.
    std::unique_ptr<MainWindow> main_;
    std::map<int, std::unique_ptr<DialogWindow>> dialogs_;
    int nextDialog_ = 1;
    int waiting_ = 0;  // nested waits for the user
    std::unique_ptr<ProgressWindow> progress_;
    std::unique_ptr<StatusWindow> status_;
    std::unique_ptr<AboutWindow> about_;
    std::unique_ptr<TooltipWindow> tooltip_;
};

}  // namespace lv
