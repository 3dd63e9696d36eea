// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Ui without a window, for lorivane-cli and unattended runs: notices go to stderr,
// status lines of a call to stdout, and every question takes its safe default (No, the
// default button, cancel) instead of blocking.

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "platform/ui.h"

namespace lv {

// Answers each request of the Ui interface at once, from constants or from a little stored state,
// so a caller written for windows runs through without a user. Notices and questions are printed
// to one stream, status text to the other. For dialogs, openDialog hands out a handle and stores
// the control texts, setControlText and controlText work on that store, and waitDialogEvent
// reports the close box straight away. Overrides with an empty body drop what they are given.
class ConsoleUi final : public Ui {
  public:
    // Both streams are borrowed: the class does not close them, so they must stay open as long as
    // this object prints. A caller can pass other streams to redirect the output.
    explicit ConsoleUi(std::FILE* notices = stderr, std::FILE* status = stdout)
        : notices_(notices), status_(status) {}

    // Put before every notice, so that a program's notices speak with its own voice
    // ("lorivane-cli: import: ").
    void setNoticePrefix(std::string prefix) { prefix_ = std::move(prefix); }
    // Without confirmations, a plain notice (no icon: "Meldung") is left out, for a
    // command that says in its own words what came of it; warnings and errors stay.
    void showConfirmations(bool shown) { confirmations_ = shown; }

    // The handler is dropped, not stored, so no event reaches the program through this class.
    void setEventHandler(std::function<void(const Event&)>) override {}
    void processEvents() override {}
    // Returns without waiting; false tells the caller that no event came.
    bool waitForEvent() override { return false; }
    void startTimer(int) override {}
    void stopTimer() override {}
    void acceptDrops(bool) override {}

    void messageBox(std::string_view text, std::string_view title, Icon icon) override;
    bool askYesNo(std::string_view text, std::string_view title, Icon icon) override;
    using Ui::choose;
    // Overriding one choose would hide the other overloads of the base class, which is why the
    // using line above has to stay.
    int choose(const ChoiceBox& box) override;

    int openDialog(const DialogForm& form) override;
    // The first event of every dialog is Close, so an event loop that ends on it finishes in its
    // first round, with the control texts as the form or setControlText left them.
    DialogEvent waitDialogEvent(int) override { return {DialogEventKind::Close, 0, 0, {}}; }
    // The dialog's texts are kept, so controlText still answers after the dialog is closed.
    void closeDialog(int) override {}
    void setControlText(int dialog, int id, std::string_view text) override;
    std::string controlText(int dialog, int id) override;
    void setControlEnabled(int, int, bool) override {}
    void setControlChecked(int, int, bool) override {}
    // Check marks are not stored: the answer is false even for a control whose form entry has
    // checked set.
    bool controlChecked(int, int) override { return false; }
    void setControlRows(int, int, const std::vector<std::string>&) override {}
    void setControlSelection(int, int, const std::vector<int>&) override {}
    std::vector<int> controlSelection(int, int) override { return {}; }
    void setControlLook(int, int, std::string_view, std::uint32_t,
                        const std::vector<std::uint32_t>&) override {}

    std::string chooseOpenFile(std::string_view, std::string_view, std::string_view,
                               std::string_view) override {
        // An empty path stands for a cancelled dialog, here and in the other choosers that return
        // a string.
        return {};
    }
    std::string chooseSaveFile(std::string_view, std::string_view, std::string_view,
                               std::string_view) override {
        return {};
    }
    std::string chooseDirectory(std::string_view, std::string_view) override { return {}; }
    // The colour passed by reference is left untouched, so the caller keeps its old value.
    bool chooseColour(std::uint32_t, std::uint32_t&) override { return false; }
    std::string chooseFont(std::string_view) override { return {}; }

    // No print dialog without a window.
    std::unique_ptr<PrintJob> choosePrinter() override { return nullptr; }

    void openProgress(std::string_view) override {}
    void setProgress(double) override {}
    void closeProgress() override {}

    void openStatusWindow(std::string_view, int, int, int, int) override {}
    void closeStatusWindow() override;
    void statusPrint(std::string_view text, bool endLine) override;
    // Printed text cannot be taken back from a stream, so earlier status lines stay.
    void statusClear() override {}
    void statusDrawText(int, int, std::string_view) override {}
    void statusDrawFrame(int, int, int, int) override {}
    bool statusCloseRequested() override { return false; }

    void openAbout(bool, std::string_view) override {}
    void closeAbout() override {}

    // The geometry is kept only to be handed back by mainWindowGeometry, so a caller that reads it
    // later gets what it put in.
    void openMainWindow(const WindowGeometry& geometry) override { geometry_ = geometry; }
    WindowGeometry mainWindowGeometry() override { return geometry_; }
    void setTitle(std::string_view) override {}
    void setMenu(const std::vector<MenuItem>&) override {}
    void setMenuEnabled(int, bool) override {}
    void setMainControl(const MainControl&) override {}
    void setMainControlVisible(int, bool) override {}
    void setButtonText(int, std::string_view) override {}
    void setLocationText(std::string_view) override {}
    void setListFont(std::string_view, int) override {}
    void showListRows(ListRows) override {}
    void setListTopRow(int) override {}
    int listTopRow() override { return 0; }
    void setListCaret(int) override {}
    // Row 0 would be a real row, so -1 says that there is no caret.
    int listCaretRow() override { return -1; }
    void setListSelection(const std::vector<int>&) override {}
    std::vector<int> listSelection() override { return {}; }
    void focusList() override {}
    void setBackgroundPicture(std::string_view) override {}
    int popupMenu(std::string_view, int, int) override { return -1; }
    void showTooltip(std::string_view, int, int, int, int) override {}
    void hideTooltip() override {}
    PointerState pointer() override { return {}; }
    int textWidth(std::string_view text, std::string_view, int) override {
        // A fixed 8 pixels per byte, whatever the font: "abc" gives 24. Bytes are counted, not
        // characters, so a two-byte UTF-8 letter counts as 16.
        return static_cast<int>(text.size()) * 8;
    }
    void setClipboardText(std::string_view) override {}
    void clearClipboard() override {}

  private:
    std::FILE* notices_;
    std::FILE* status_;
    std::string prefix_;
    bool confirmations_ = true;
    // True while the last statusPrint left its line without an end; closeStatusWindow then
    // supplies the line break.
    bool statusLineOpen_ = false;
    WindowGeometry geometry_;
    // Control texts by (dialog handle, control id). Entries are overwritten but not erased, so the
    // map grows with each dialog opened.
    std::map<std::pair<int, int>, std::string> texts_;
    // The next handle to give out, which is also the number of dialogs opened so far.
    int dialogs_ = 0;
};

}  // namespace lv
