// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/scripted/scripted_ui.h"

#include <algorithm>

namespace lv {

// Plays the user from queues filled in advance and records what the program shows, so no window is
// opened and no wait blocks. Events go to the handler one at a time, boxes and choosers each take
// the next answer from their queue, and many calls leave a line in trace_. Dialog actions share
// one queue, which waitDialogEvent works through in order. A question that finds its queue empty
// gets a refusal or default answer and is counted in unanswered_. Answers therefore have to be
// queued before the program asks.
void ScriptedUi::queueDialogText(int id, std::string text) {
    DialogAction a;
    a.kind = DialogAction::Text;
    a.id = id;
    a.text = std::move(text);
    dialogActions_.push_back(std::move(a));
}

void ScriptedUi::queueDialogCheck(int id, bool checked) {
    DialogAction a;
    a.kind = DialogAction::Check;
    a.id = id;
    a.checked = checked;
    dialogActions_.push_back(std::move(a));
}

void ScriptedUi::queueDialogSelection(int id, std::vector<int> rows) {
    DialogAction a;
    a.kind = DialogAction::Select;
    a.id = id;
    a.rows = std::move(rows);
    dialogActions_.push_back(std::move(a));
}

void ScriptedUi::queueDialogEvent(DialogEvent e) {
    DialogAction a;
    a.kind = DialogAction::Event;
    a.event = std::move(e);
    dialogActions_.push_back(std::move(a));
}

// An id without an entry counts as enabled, so an item is disabled only after setMenuEnabled was
// called for it with false.
bool ScriptedUi::menuEnabled(int id) const {
    auto it = menuEnabled_.find(id);
    return it == menuEnabled_.end() || it->second;
}

void ScriptedUi::setEventHandler(std::function<void(const Event&)> handler) {
    handler_ = std::move(handler);
}

void ScriptedUi::deliver(const Event& e) {
    if (handler_) {
        // The handler may call processEvents again, so deliveries can nest; depth_ is 2 while an
        // event is handled inside the handler of another.
        ++depth_;
        handler_(e);
        --depth_;
    }
}

// One event per call, like a user who acts between two polls of a wait.
void ScriptedUi::processEvents() {
    if (events_.empty()) {
        return;
    }
    // The event leaves the queue before the handler runs. Were it popped afterwards, a nested
    // processEvents would deliver the same event again.
    Event e = std::move(events_.front());
    events_.pop_front();
    deliver(e);
}

// Returns false at once when the queue is empty, so a loop that runs on this result ends with the
// script. True means that an event was taken, even if no handler was set to receive it.
bool ScriptedUi::waitForEvent() {
    if (events_.empty()) {
        return false;
    }
    processEvents();
    return true;
}

void ScriptedUi::messageBox(std::string_view text, std::string_view title, Icon icon) {
    boxes_.push_back({"message", std::string(title), std::string(text), icon, {}});
}

// The box is recorded before an answer is looked for, so an unanswered question still shows up in
// boxes_. Without an answer the result is no.
bool ScriptedUi::askYesNo(std::string_view text, std::string_view title, Icon icon) {
    boxes_.push_back({"yesno", std::string(title), std::string(text), icon, {}});
    if (yesNo_.empty()) {
        ++unanswered_;
        return false;
    }
    bool yes = yesNo_.front();
    yesNo_.pop_front();
    return yes;
}

int ScriptedUi::choose(const ChoiceBox& box) {
    boxes_.push_back({"choose", std::string(box.title), std::string(box.text), Icon::Question,
                      std::string(box.buttons)});
    if (choices_.empty()) {
        ++unanswered_;
        return box.defaultIndex;
    }
    int c = choices_.front();
    choices_.pop_front();
    // CHOICE_CLOSED stands for closing the box and becomes that box's own closeIndex, so a script
    // need not know it. Other values are returned as queued, without a range check.
    return c == CHOICE_CLOSED ? box.closeIndex : c;
}

int ScriptedUi::openDialog(const DialogForm& form) {
    // The handle is the position in dialogs_: 0 for the first dialog, 1 for the second.
    // closeDialog only marks an entry as closed, because removing it would shift the later
    // handles.
    int handle = static_cast<int>(dialogs_.size());
    dialogs_.push_back({form, true});
    for (const Control& c : form.controls) {
        // State is kept per dialog and control id, so controls of one form that share an id share
        // one state, and the last of them sets it.
        ControlState& s = dialogControls_[{handle, c.id}];
        s.text = c.text;
        s.enabled = c.enabled;
        s.checked = c.checked;
        s.rows = c.rows;
        s.font = c.fontFace;
        s.background = c.background;
        s.colours = c.rowColours;
    }
    return handle;
}

// Applies queued actions until one is an event, then returns that event. With a text, a check and
// an event queued, one call consumes all three, and the program sees the first two through
// controlText and controlChecked. Actions carry no dialog handle: they act on whichever dialog is
// waiting, so with nested dialogs the queue order must follow the order of the waits.
DialogEvent ScriptedUi::waitDialogEvent(int dialog) {
    while (!dialogActions_.empty()) {
        DialogAction a = std::move(dialogActions_.front());
        dialogActions_.pop_front();
        switch (a.kind) {
            case DialogAction::Text:
                control(dialog, a.id).text = a.text;
                break;
            case DialogAction::Check:
                control(dialog, a.id).checked = a.checked;
                break;
            case DialogAction::Select:
                control(dialog, a.id).selection = a.rows;
                break;
            case DialogAction::Event:
                if (a.event.kind == DialogEventKind::Toggle) {
                    // The box flips before the event is returned, so controlChecked already gives
                    // the new state when the program reacts. A script that queues a Toggle should
                    // not queue a Check for the same click as well.
                    ControlState& s = control(dialog, a.event.id);
                    s.checked = !s.checked;
                }
                return a.event;
        }
    }
    // An exhausted script closes the dialog, so a program that loops until Close does not spin
    // forever. Actions applied earlier in this call stay in effect.
    ++unanswered_;
    return {DialogEventKind::Close, 0, 0, {}};
}

void ScriptedUi::closeDialog(int dialog) {
    if (dialog >= 0 && dialog < static_cast<int>(dialogs_.size())) {
        dialogs_[dialog].open = false;
    }
}

ScriptedUi::ControlState& ScriptedUi::control(int dialog, int id) {
    // A pair not seen before gets a default entry, even when it is only read, so a wrong id gives
    // empty values and not an error.
    return dialogControls_[{dialog, id}];
}

void ScriptedUi::setControlText(int dialog, int id, std::string_view text) {
    control(dialog, id).text = text;
}
std::string ScriptedUi::controlText(int dialog, int id) {
    return control(dialog, id).text;
}
void ScriptedUi::setControlEnabled(int dialog, int id, bool enabled) {
    control(dialog, id).enabled = enabled;
}
void ScriptedUi::setControlChecked(int dialog, int id, bool checked) {
    control(dialog, id).checked = checked;
}
bool ScriptedUi::controlChecked(int dialog, int id) {
    return control(dialog, id).checked;
}
void ScriptedUi::setControlRows(int dialog, int id, const std::vector<std::string>& rows) {
    // Only the rows change; the selection keeps its old indexes until setControlSelection or a
    // queued Select replaces it.
    control(dialog, id).rows = rows;
}
void ScriptedUi::setControlSelection(int dialog, int id, const std::vector<int>& rows) {
    control(dialog, id).selection = rows;
}
std::vector<int> ScriptedUi::controlSelection(int dialog, int id) {
    return control(dialog, id).selection;
}

void ScriptedUi::setControlLook(int dialog, int id, std::string_view fontFace,
                                std::uint32_t background,
                                const std::vector<std::uint32_t>& rowColours) {
    ControlState& s = control(dialog, id);
    s.font = fontFace;
    s.background = background;
    s.colours = rowColours;
}

// An empty queue and a queued empty value both return false and leave `chosen` as it was, but only
// the empty queue counts as unanswered. The empty value is a scripted cancel.
bool ScriptedUi::chooseColour(std::uint32_t, std::uint32_t& chosen) {
    trace_.push_back("colour chooser");
    if (colours_.empty()) {
        ++unanswered_;
        return false;
    }
    const std::optional<std::uint32_t> c = colours_.front();
    colours_.pop_front();
    if (c) {
        chosen = *c;
    }
    return c.has_value();
}

std::string ScriptedUi::chooseFont(std::string_view face) {
    trace_.push_back("font chooser: " + std::string(face));
    if (fonts_.empty()) {
        ++unanswered_;
        return {};
    }
    std::string f = fonts_.front();
    fonts_.pop_front();
    return f;
}

// The file, save and directory choosers all end here and share files_, so their answers are queued
// in the order of the calls, whatever their kind. The trace says "open file" for all three.
std::string ScriptedUi::chooseOpenFile(std::string_view title, std::string_view, std::string_view,
                                       std::string_view) {
    trace_.push_back("open file: " + std::string(title));
    if (files_.empty()) {
        ++unanswered_;
        return {};
    }
    std::string f = files_.front();
    files_.pop_front();
    return f;
}

std::string ScriptedUi::chooseSaveFile(std::string_view title, std::string_view filterName,
                                       std::string_view pattern, std::string_view directory) {
    // Kept separately because chooseOpenFile ignores the directory it is given.
    saveProposals_.emplace_back(directory);
    return chooseOpenFile(title, filterName, pattern, directory);
}

std::string ScriptedUi::chooseDirectory(std::string_view title, std::string_view directory) {
    return chooseOpenFile(title, {}, {}, directory);
}

namespace {

// Writes the print job into a PrintRecord held by the ScriptedUi, so the output can still be read
// after the job is destroyed.
class ScriptedPrintJob final : public PrintJob {
  public:
    explicit ScriptedPrintJob(ScriptedUi::PrintRecord& record) : record_(record) {}
    int pageHeight() override { return record_.pageHeight; }
    int pageWidth() override { return record_.pageWidth; }
    void setFont(int height, int weight) override {
        record_.fontHeight = height;
        record_.fontWeight = weight;
    }
    int textWidth(std::string_view text) override {
        int chars = 0;
        for (unsigned char c : text) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. Each
            // character is half the font height wide, rounded down: three characters at height 15
            // give 3 * 7 = 21.
            chars += (c & 0xC0) != 0x80 ? 1 : 0;
        }
        return chars * (record_.fontHeight / 2);
    }
    bool beginDocument(std::string_view name) override {
        record_.documentName = name;
        // Opens the first page. drawText writes to the last page, so beginDocument has to come
        // before it.
        record_.pages.emplace_back();
        return true;
    }
    void drawText(int x, int y, std::string_view text) override {
        record_.pages.back().push_back({x, y, std::string(text)});
    }
    void newPage() override { record_.pages.emplace_back(); }
    bool endDocument() override {
        record_.ended = true;
        return true;
    }

  private:
    ScriptedUi::PrintRecord& record_;
};

}  // namespace

std::unique_ptr<PrintJob> ScriptedUi::choosePrinter() {
    trace_.push_back("print dialog");
    if (printers_.empty()) {
        ++unanswered_;
        return nullptr;
    }
    printJobs_.push_back({});
    printJobs_.back().pageHeight = printers_.front().first;
    printJobs_.back().pageWidth = printers_.front().second;
    printers_.pop_front();
    // The job holds a reference to this entry, so the entry must stay in place in printJobs_ as
    // long as the job lives.
    return std::make_unique<ScriptedPrintJob>(printJobs_.back());
}

void ScriptedUi::openProgress(std::string_view title) {
    trace_.push_back("progress: " + std::string(title));
    progressOpen_ = true;
    progress_ = 0;
}

void ScriptedUi::openStatusWindow(std::string_view title, int, int, int, int) {
    trace_.push_back("status window: " + std::string(title));
    statusOpen_ = true;
    // The first print after opening starts a new line, even if the last one before was left open.
    // Earlier lines are kept.
    statusLineOpen_ = false;
}

void ScriptedUi::statusPrint(std::string_view text, bool endLine) {
    // Text joins the last line only while that line is open: "a" without a line end, then "b" and
    // "c" each with one, give the lines "ab" and "c". The test for empty guards back() in case the
    // lines are gone while the flag is still set.
    if (statusLineOpen_ && !statusLines_.empty()) {
        statusLines_.back() += text;
    } else {
        statusLines_.emplace_back(text);
    }
    statusLineOpen_ = !endLine;
}

void ScriptedUi::statusDrawText(int x, int y, std::string_view text) {
    trace_.push_back("status text " + std::to_string(x) + "," + std::to_string(y) + ": " +
                     std::string(text));
}

// A negative count never asks to close. A positive one makes that poll the first to return true: 3
// gives false, false, true. It then rests at 0, so the request stays raised on later polls.
bool ScriptedUi::statusCloseRequested() {
    if (statusClosePolls_ < 0) {
        return false;
    }
    if (statusClosePolls_ == 0) {
        return true;
    }
    --statusClosePolls_;
    return statusClosePolls_ == 0;
}

void ScriptedUi::openAbout(bool splash, std::string_view info) {
    trace_.push_back(std::string(splash ? "splash: " : "about: ") + std::string(info));
    aboutOpen_ = true;
}

void ScriptedUi::openMainWindow(const WindowGeometry& geometry) {
    geometry_ = geometry;
    mainOpen_ = true;
    trace_.push_back("main window " + std::to_string(geometry.x) + "," +
                     std::to_string(geometry.y) + " " + std::to_string(geometry.width) + "x" +
                     std::to_string(geometry.height) + (geometry.maximized ? " maximized" : ""));
}

void ScriptedUi::setMenu(const std::vector<MenuItem>& items) {
    menu_ = items;
    // The new menu starts with everything enabled; old entries would otherwise disable items that
    // reuse their ids.
    menuEnabled_.clear();
}

void ScriptedUi::setMenuEnabled(int id, bool enabled) {
    menuEnabled_[id] = enabled;
}

void ScriptedUi::setListFont(std::string_view face, int height) {
    trace_.push_back("list font: " + std::string(face) + " " + std::to_string(height));
}

// Stores the source without asking for any row text; listRows does that when the rows are first
// read. Position, caret and selection belong to the old rows and are reset, with -1 for no caret.
void ScriptedUi::showListRows(ListRows rows) {
    source_ = std::move(rows);
    rowsMade_ = false;
    top_ = 0;
    caret_ = -1;
    selection_.clear();
}

void ScriptedUi::setBackgroundPicture(std::string_view picturePath) {
    trace_.push_back("background: " + std::string(picturePath));
}

const std::vector<std::string>& ScriptedUi::listRows() const {
    // All texts are fetched on the first read and kept until showListRows brings a new source.
    // They show the program's data at that first read, and whatever the source's text function
    // uses must still be alive then.
    if (!rowsMade_) {
        rows_.clear();
        rows_.reserve(static_cast<std::size_t>(source_.count));
        for (int row = 0; row < source_.count; ++row) {
            rows_.push_back(source_.text(row));
        }
        rowsMade_ = true;
    }
    return rows_;
}

int ScriptedUi::popupMenu(std::string_view items, int x, int y) {
    trace_.push_back("popup at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                     std::string(items));
    if (popups_.empty()) {
        ++unanswered_;
        // With no scripted choice the result is -1, so the caller has to handle it before using
        // the value as an index.
        return -1;
    }
    int c = popups_.front();
    popups_.pop_front();
    return c;
}

void ScriptedUi::showTooltip(std::string_view text, int x, int y, int w, int h) {
    tooltipShown_ = true;
    tooltipText_ = text;
    trace_.push_back("tooltip " + std::to_string(x) + "," + std::to_string(y) + " " +
                     std::to_string(w) + "x" + std::to_string(h) + ": " + std::string(text));
}

// A fixed 7 pixels per character keeps layout tests deterministic.
int ScriptedUi::textWidth(std::string_view text, std::string_view, int) {
    int chars = 0;
    for (unsigned char c : text) {
        // Counts characters, not UTF-8 bytes, so a two-byte letter such as "é" is 7 pixels wide
        // and not 14.
        if ((c & 0xC0) != 0x80) {
            ++chars;
        }
    }
    return chars * 7;
}

}  // namespace lv
