// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user interface as the system sees it: message boxes, modal dialogs from control
// tables, file choosers, the progress window and the main window. Implemented with Qt
// (the product), scripted (tests) and on the console (lorivane-cli, batch mode).
// All texts are UTF-8.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/events.h"

namespace lv {

enum class Icon { None, Information, Warning, Error, Question };

// The rows of the main list: how many, and the text (UTF-8) of row 0 .. count - 1. The
// window asks only for the rows it shows, so a long list is never made whole.
struct ListRows {
    int count = 0;
    std::function<std::string(int row)> text;
};

// A box of buttons. `text` lines are separated by '|', `buttons` likewise
// ("Filtern|Abbruch"). Return chooses `defaultIndex`; Escape and the close box choose
// `closeIndex`.
struct ChoiceBox {
    std::string_view title{};
    std::string_view text{};
    std::string_view buttons{};
    int defaultIndex = 0;
    int closeIndex = 0;
};

// Ids of the main window's controls. Buttons and toolbar buttons have the ids the
// dispatcher knows; the location field and the message scroll bar get ids of their own.
enum MainControlId : int {
    CTRL_LOCATION = 98,
    CTRL_LIST = 100,
    CTRL_BUTTON_FIRST = 101,
    CTRL_BUTTON_LAST = 117,
    CTRL_TOOLBAR_FIRST = 120,
    CTRL_TOOLBAR_LAST = 126,
    CTRL_SCROLLBAR = 127,
};

enum class MainControlKind { Location, List, Button, PictureButton, ScrollBar };

struct MainControl {
    int id = 0;
    MainControlKind kind = MainControlKind::Button;
    std::string text;  // button text with '&' marking the mnemonic
    int x = 0, y = 0, w = 0, h = 0;
    bool visible = true;
    int picture = -1;  // PictureButton: index into the toolbar pictures (0..6)
};

// One entry of the menu bar as the menu table gives it.
struct MenuItem {
    int id = 0;
    std::string text;         // with '&' mnemonic; empty = end of a menu
    std::string accelerator;  // display only
    bool title = false;       // first entry of a menu
};

// The message area of the main window at level 2, computed by the system: the visible
// lines from the top, each a run of segments drawn one after the other.
struct AreaSegment {
    std::string text;          // UTF-8
    std::uint32_t colour = 0;  // COLORREF 0x00BBGGRR
    bool underline = false;
};
struct AreaLine {
    std::vector<AreaSegment> segments;
    std::uint32_t background = 0x00FFFFFF;  // behind the text of this line
};
struct MessageArea {
    int x = 11, y = 53, width = 0, height = 0;  // filled with `background`
    int textX = 15, textY = 55;                 // first line's text position
    int lineHeight = 19;
    int clipWidth = 0;  // a line's text is cut where its drawn width would pass this
    std::uint32_t background = 0x00FFFFFF;
    std::vector<AreaLine> lines;
    int scrollMax = 0;  // the area's scroll bar: range 0..scrollMax, position scrollPos
    int scrollPos = 0;
};

struct WindowGeometry {
    int x = 0, y = 0;
    int width = 640, height = 400;  // outer size
    int clientWidth = 640, clientHeight = 400;
    int captionHeight = 40;  // caption plus menu bar
    bool maximized = false;
};

struct PointerState {
    int x = 0, y = 0;   // screen position
    int controlId = 0;  // main window control under the pointer, 0 = none
    bool buttonDown = false;
};

// A print job on the printer the user chose in the system print dialog (a PDF file
// included). Positions and sizes are the printer's device units; y is the top of a
// text line. Texts are UTF-8.
class PrintJob {
  public:
    virtual ~PrintJob() = default;
    // The height and width of the page's printable area.
    virtual int pageHeight() = 0;
    virtual int pageWidth() = 0;
    // The printer font: a serif face `height` units high, of the given weight (700 = bold).
    virtual void setFont(int height, int weight) = 0;
    // The drawn width of `text` in the printer font.
    virtual int textWidth(std::string_view text) = 0;
    // False when the printer refuses the document.
    virtual bool beginDocument(std::string_view name) = 0;
    virtual void drawText(int x, int y, std::string_view text) = 0;
    virtual void newPage() = 0;
    // False when the document could not be finished (the printer or the file failed).
    virtual bool endDocument() = 0;
};

class Ui {
  public:
    virtual ~Ui() = default;

    // --- events -----------------------------------------------------------------
    // Receives every main-window event that processEvents() or waitForEvent() hands on.
    virtual void setEventHandler(std::function<void(const Event&)> handler) = 0;
    // Hands all pending events to the handler and returns at once.
    virtual void processEvents() = 0;
    // Blocks until one event was handed on. False when no event can come any more
    // (the scripted queue ran dry).
    virtual bool waitForEvent() = 0;
    virtual void startTimer(int periodMs) = 0;
    virtual void stopTimer() = 0;
    virtual void acceptDrops(bool on) = 0;

    // --- message boxes ------------------------------------------------------------
    virtual void messageBox(std::string_view text, std::string_view title, Icon icon) = 0;
    virtual bool askYesNo(std::string_view text, std::string_view title, Icon icon) = 0;
    // Returns the index of the chosen button.
    virtual int choose(const ChoiceBox& box) = 0;
    // `text` lines are separated by '|', `buttons` likewise ("Filtern|Abbruch"); closing
    // the box gives `defaultIndex`. The program's own boxes are titled "Lorivane".
    int choose(std::string_view text, std::string_view buttons, int defaultIndex,
               std::string_view title = "Lorivane") {
        return choose(ChoiceBox{title, text, buttons, defaultIndex, defaultIndex});
    }

    // --- modal dialogs --------------------------------------------------------------
    virtual int openDialog(const DialogForm& form) = 0;  // returns a handle
    virtual DialogEvent waitDialogEvent(int dialog) = 0;
    virtual void closeDialog(int dialog) = 0;
    virtual void setControlText(int dialog, int id, std::string_view text) = 0;
    virtual std::string controlText(int dialog, int id) = 0;
    virtual void setControlEnabled(int dialog, int id, bool enabled) = 0;
    virtual void setControlChecked(int dialog, int id, bool checked) = 0;
    virtual bool controlChecked(int dialog, int id) = 0;
    virtual void setControlRows(int dialog, int id, const std::vector<std::string>& rows) = 0;
    virtual void setControlSelection(int dialog, int id, const std::vector<int>& rows) = 0;
    virtual std::vector<int> controlSelection(int dialog, int id) = 0;
    // A Preview's font, background and line colours, redrawn at once.
    virtual void setControlLook(int dialog, int id, std::string_view fontFace,
                                std::uint32_t background,
                                const std::vector<std::uint32_t>& rowColours) = 0;

    // --- choosers -----------------------------------------------------------------
    // Empty result = cancelled.
    virtual std::string chooseOpenFile(std::string_view title, std::string_view filterName,
                                       std::string_view pattern, std::string_view directory) = 0;
    virtual std::string chooseSaveFile(std::string_view title, std::string_view filterName,
                                       std::string_view pattern, std::string_view directory) = 0;
    // A chosen directory ends with '/'.
    virtual std::string chooseDirectory(std::string_view title, std::string_view directory) = 0;
    // The colour chooser, fully opened at `initial` (COLORREF); false when cancelled.
    virtual bool chooseColour(std::uint32_t initial, std::uint32_t& chosen) = 0;
    // The font chooser, opened at the face `face`; the chosen face, empty when cancelled.
    virtual std::string chooseFont(std::string_view face) = 0;

    // --- printing -----------------------------------------------------------------
    // The system print dialog; null when it was cancelled or no printer can be used.
    virtual std::unique_ptr<PrintJob> choosePrinter() = 0;

    // --- progress window ------------------------------------------------------------
    virtual void openProgress(std::string_view title) = 0;
    virtual void setProgress(double fraction) = 0;  // 0..1
    virtual void closeProgress() = 0;

    // --- status window of a net call -------------------------------------------------
    // Window 2 during a call: progress lines and the transfer screen drawn into it.
    virtual void openStatusWindow(std::string_view title, int x, int y, int w, int h) = 0;
    virtual void closeStatusWindow() = 0;
    // Writes text at the current output position; endLine moves to the next line.
    virtual void statusPrint(std::string_view text, bool endLine) = 0;
    // The transfer screen: clear, then texts and frames at pixel positions.
    virtual void statusClear() = 0;
    virtual void statusDrawText(int x, int y, std::string_view text) = 0;
    virtual void statusDrawFrame(int x1, int y1, int x2, int y2) = 0;
    // True once the status window's close button was pressed since it was opened.
    virtual bool statusCloseRequested() = 0;

    // --- splash / About window --------------------------------------------------------
    // The About window: title "Über Lorivane", picture and program information. As a
    // splash screen it has no button and stays until closeAbout(); otherwise the call
    // may return only once the user closed it (the Qt window is modal).
    virtual void openAbout(bool splash, std::string_view info) = 0;
    virtual void closeAbout() = 0;

    // --- main window ------------------------------------------------------------------
    virtual void openMainWindow(const WindowGeometry& geometry) = 0;
    virtual WindowGeometry mainWindowGeometry() = 0;
    virtual void setTitle(std::string_view title) = 0;
    virtual void setMenu(const std::vector<MenuItem>& items) = 0;
    virtual void setMenuEnabled(int id, bool enabled) = 0;
    virtual void setMainControl(const MainControl& control) = 0;
    virtual void setMainControlVisible(int id, bool visible) = 0;
    virtual void setButtonText(int id, std::string_view text) = 0;
    virtual void setLocationText(std::string_view text) = 0;
    virtual void setListFont(std::string_view face, int height) = 0;
    virtual void showListRows(ListRows rows) = 0;
    // A list of ready-made rows.
    void setListRows(const std::vector<std::string>& rows);
    virtual void setListTopRow(int row) = 0;
    virtual int listTopRow() = 0;
    virtual void setListCaret(int row) = 0;  // without selecting it
    virtual int listCaretRow() = 0;          // -1 = none
    virtual void setListSelection(const std::vector<int>& rows) = 0;
    virtual std::vector<int> listSelection() = 0;
    virtual void focusList() = 0;
    // The window area around the list: a picture tiled over it, or (empty path or an
    // unreadable picture) the system button-face colour.
    virtual void setBackgroundPicture(std::string_view picturePath) = 0;
    // Pop-up menu at a main-window client position; items separated by '|', "-" is a
    // separator. Returns the index of the chosen item (separators count), -1 = none.
    virtual int popupMenu(std::string_view items, int x, int y) = 0;
    virtual void showTooltip(std::string_view text, int x, int y, int w, int h) = 0;
    virtual void hideTooltip() = 0;
    virtual PointerState pointer() = 0;
    virtual int textWidth(std::string_view text, std::string_view face, int height) = 0;
    // Draws the message area over the (hidden) list and sets its scroll bar. Called for
    // every change of the shown lines; a Ui without a message area ignores it.
    virtual void drawMessageArea(const MessageArea& area) { (void)area; }
    virtual void setClipboardText(std::string_view text) = 0;
    virtual void clearClipboard() = 0;
};

inline void Ui::setListRows(const std::vector<std::string>& rows) {
    auto held = std::make_shared<const std::vector<std::string>>(rows);
    showListRows({static_cast<int>(held->size()),
                  [held](int row) { return (*held)[static_cast<std::size_t>(row)]; }});
}

}  // namespace lv
