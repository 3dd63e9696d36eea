// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Ui for tests: every question is answered from a queue the test fills, every box,
// dialog and main-window change is recorded. Unanswered questions take the safe answer
// (No, the default button, cancel) and are counted, so a test can see that it ran dry.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui.h"

namespace lv {

class ScriptedUi final : public Ui {
  public:
    struct Box {
        std::string kind;  // "message", "yesno", "choose"
        std::string title;
        std::string text;
        Icon icon = Icon::None;
        std::string buttons;  // choose only
    };
    struct Dialog {
        DialogForm form;
        bool open = true;
    };
    struct PrintedText {
        int x = 0, y = 0;
        std::string text;
    };
    // What a print job received; fontHeight 0 = no font set.
    struct PrintRecord {
        int pageHeight = 0;
        int pageWidth = 0;
        int fontHeight = 0;
        int fontWeight = 0;
        std::string documentName;
        std::vector<std::vector<PrintedText>> pages;
        bool ended = false;
    };

    // --- what the test feeds in ---
    void answerYesNo(bool yes) { yesNo_.push_back(yes); }
    void answerChoice(int index) { choices_.push_back(index); }
    // The next choice box is closed (Escape or its close box).
    void closeChoice() { choices_.push_back(CHOICE_CLOSED); }
    void answerFile(std::string path) { files_.push_back(std::move(path)); }
    // The colour and font choosers: a colour chosen, or nothing (cancelled).
    void answerColour(std::optional<std::uint32_t> colour) { colours_.push_back(colour); }
    void answerFont(std::string face) { fonts_.push_back(std::move(face)); }
    void answerPopup(int index) { popups_.push_back(index); }
    // The next print dialog chooses a printer whose page is `pageHeight` units high and
    // `pageWidth` wide (portrait A4 unless given). A character of the printer font is
    // half the font's height wide.
    void answerPrinter(int pageHeight, int pageWidth = -1) {
        printers_.emplace_back(pageHeight, pageWidth < 0 ? pageHeight * 210 / 297 : pageWidth);
    }
    void queueEvent(Event e) { events_.push_back(std::move(e)); }
    // Dialog input is applied in queue order by waitDialogEvent until it reaches an event.
    void queueDialogText(int id, std::string text);
    void queueDialogCheck(int id, bool checked);
    void queueDialogSelection(int id, std::vector<int> rows);
    void queueDialogEvent(DialogEvent e);
    void pressButton(int id) { queueDialogEvent({DialogEventKind::Button, id, 0, {}}); }
    void setPointer(PointerState p) { pointer_ = p; }
    // The status window reports a close request after this many statusCloseRequested() calls.
    void closeStatusAfterPolls(int polls) { statusClosePolls_ = polls; }

    // --- what the test reads back ---
    const std::vector<Box>& boxes() const { return boxes_; }
    const std::vector<Dialog>& dialogs() const { return dialogs_; }
    // The enabled state of a dialog control as the system last set it.
    bool controlEnabled(int dialog, int id) { return control(dialog, id).enabled; }
    // Every print job, in order.
    const std::deque<PrintRecord>& printJobs() const { return printJobs_; }
    // A Preview as the system last set it.
    std::string controlFont(int dialog, int id) { return control(dialog, id).font; }
    std::uint32_t controlBackground(int dialog, int id) { return control(dialog, id).background; }
    std::vector<std::uint32_t> controlColours(int dialog, int id) {
        return control(dialog, id).colours;
    }
    const std::vector<std::string>& statusLines() const { return statusLines_; }
    const std::vector<std::string>& trace() const { return trace_; }  // main window calls
    int unanswered() const { return unanswered_; }
    // The directory or proposed path each save dialog was opened with.
    const std::vector<std::string>& saveProposals() const { return saveProposals_; }
    const std::string& title() const { return title_; }
    const std::vector<MenuItem>& menu() const { return menu_; }
    bool menuEnabled(int id) const;
    // Every row of the list, made when first asked for after the list was set.
    const std::vector<std::string>& listRows() const;
    const std::string& location() const { return location_; }
    // Every location line set so far, in order.
    const std::vector<std::string>& locationsShown() const { return locationsShown_; }
    const std::map<int, MainControl>& mainControls() const { return controls_; }
    const std::string& clipboard() const { return clipboard_; }
    // The message area as last drawn, and how often it was drawn.
    const MessageArea& messageArea() const { return area_; }
    int messageAreaDraws() const { return areaDraws_; }
    bool mainWindowOpen() const { return mainOpen_; }
    bool timerRunning() const { return timerMs_ > 0; }
    bool dropsAccepted() const { return drops_; }
    bool aboutOpen() const { return aboutOpen_; }
    bool progressOpen() const { return progressOpen_; }
    double progress() const { return progress_; }
    bool tooltipShown() const { return tooltipShown_; }
    const std::string& tooltipText() const { return tooltipText_; }

    // --- Ui ---
    void setEventHandler(std::function<void(const Event&)> handler) override;
    void processEvents() override;
    bool waitForEvent() override;
    void startTimer(int periodMs) override { timerMs_ = periodMs; }
    void stopTimer() override { timerMs_ = 0; }
    void acceptDrops(bool on) override { drops_ = on; }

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
    void setProgress(double fraction) override { progress_ = fraction; }
    void closeProgress() override { progressOpen_ = false; }

    void openStatusWindow(std::string_view title, int x, int y, int w, int h) override;
    void closeStatusWindow() override { statusOpen_ = false; }
    void statusPrint(std::string_view text, bool endLine) override;
    void statusClear() override {}
    void statusDrawText(int x, int y, std::string_view text) override;
    void statusDrawFrame(int, int, int, int) override {}
    bool statusCloseRequested() override;

    void openAbout(bool splash, std::string_view info) override;
    void closeAbout() override { aboutOpen_ = false; }

    void openMainWindow(const WindowGeometry& geometry) override;
    WindowGeometry mainWindowGeometry() override { return geometry_; }
    void setTitle(std::string_view title) override { title_ = title; }
    void setMenu(const std::vector<MenuItem>& items) override;
    void setMenuEnabled(int id, bool enabled) override;
    void setMainControl(const MainControl& control) override { controls_[control.id] = control; }
    void setMainControlVisible(int id, bool visible) override { controls_[id].visible = visible; }
    void setButtonText(int id, std::string_view text) override { controls_[id].text = text; }
    void setLocationText(std::string_view text) override {
        location_ = text;
        locationsShown_.emplace_back(text);
    }
    void setListFont(std::string_view face, int height) override;
    void showListRows(ListRows rows) override;
    void setListTopRow(int row) override { top_ = row; }
    int listTopRow() override { return top_; }
    void setListCaret(int row) override { caret_ = row; }
    int listCaretRow() override { return caret_; }
    void setListSelection(const std::vector<int>& rows) override { selection_ = rows; }
    std::vector<int> listSelection() override { return selection_; }
    void focusList() override {}
    void setBackgroundPicture(std::string_view picturePath) override;
    int popupMenu(std::string_view items, int x, int y) override;
    void showTooltip(std::string_view text, int x, int y, int w, int h) override;
    void hideTooltip() override { tooltipShown_ = false; }
    PointerState pointer() override { return pointer_; }
    int textWidth(std::string_view text, std::string_view, int) override;
    void drawMessageArea(const MessageArea& area) override {
        area_ = area;
        ++areaDraws_;
    }
    void setClipboardText(std::string_view text) override { clipboard_ = text; }
    void clearClipboard() override { clipboard_.clear(); }

  private:
    struct DialogAction {
        enum Kind { Text, Check, Select, Event } kind = Text;
        int id = 0;
        std::string text;
        bool checked = false;
        std::vector<int> rows;
        DialogEvent event;
    };
    struct ControlState {
        std::string text;
        bool enabled = true;
        bool checked = false;
        std::vector<std::string> rows;
        std::vector<int> selection;
        std::string font;
        std::uint32_t background = 0;
        std::vector<std::uint32_t> colours;
    };
    ControlState& control(int dialog, int id);
    void deliver(const Event& e);

    std::function<void(const Event&)> handler_;
    std::deque<bool> yesNo_;
    // In choices_: the box is closed instead of answered.
    static constexpr int CHOICE_CLOSED = -1;
    std::deque<int> choices_;
    std::deque<std::optional<std::uint32_t>> colours_;
    std::deque<std::string> fonts_;
    std::deque<std::string> files_;
    std::deque<int> popups_;
    std::deque<std::pair<int, int>> printers_;  // page height, width
    std::deque<PrintRecord> printJobs_;         // a job keeps its record while later ones are added
    std::deque<Event> events_;
    std::deque<DialogAction> dialogActions_;
    std::vector<Box> boxes_;
    std::vector<Dialog> dialogs_;
    std::map<std::pair<int, int>, ControlState> dialogControls_;
    std::vector<std::string> statusLines_;
    bool statusLineOpen_ = false;
    bool statusOpen_ = false;
    int statusClosePolls_ = -1;
    std::vector<std::string> trace_;
    int unanswered_ = 0;
    std::vector<std::string> saveProposals_;
    int depth_ = 0;

    WindowGeometry geometry_;
    bool mainOpen_ = false;
    std::string title_;
    std::vector<MenuItem> menu_;
    std::map<int, bool> menuEnabled_;
    std::map<int, MainControl> controls_;
    std::string location_;
    std::vector<std::string> locationsShown_;
    ListRows source_;
    mutable std::vector<std::string> rows_;
    mutable bool rowsMade_ = true;
    int top_ = 0;
    int caret_ = -1;
    std::vector<int> selection_;
    std::string clipboard_;
    MessageArea area_;
    int areaDraws_ = 0;
    PointerState pointer_;
    int timerMs_ = 0;
    bool drops_ = false;
    bool aboutOpen_ = false;
    bool progressOpen_ = false;
    double progress_ = 0;
    bool tooltipShown_ = false;
    std::string tooltipText_;
};

}  // namespace lv
