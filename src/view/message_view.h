// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message view at level 2: the display lines of one message (header block,
// separator, word-wrapped body, binary hints), their colours by quote level, the
// underlined *word* segments, drawing and scrolling.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"
#include "settings/settings.h"
#include "store/messages.h"
#include "view/browser_state.h"

namespace lv {

struct App;

// The colours of the view (COLORREF values).
struct ViewColours {
    std::uint32_t background = 0x00FFFFFF;
    std::uint32_t text = 0;
    std::uint32_t quote[4] = {0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x000000FF};
};

// The blue behind a marked line.
inline constexpr std::uint32_t MARKED_LINE_BACKGROUND = 0x00FF0000;
// Characters of the label column of a header line.
inline constexpr int HEADER_LABEL_WIDTH = 15;
// A body line is wrapped into at most this many pieces; the rest is not shown.
inline constexpr int MAX_WRAP_PIECES = 10;

// The characters per line the layouts were drawn for count 8 pixels each; without a
// font (lorivane-cli) they still do.
inline constexpr int NOMINAL_CHAR_WIDTH = 8;

// The display font's face: `fontName`, else "system" (the system's fixed-pitch font).
std::string displayFontFace(const Settings& settings);

// How many characters of the display font fit `pixels`, measured on the font in use
// over a run of wide letters (so that rounding and proportional fonts never overflow).
int charactersFitting(App& app, int pixels);

// The pixels a drawn line of the message view may take in a main window `windowWidth`
// wide.
int textAreaWidth(int windowWidth);

// Characters per wrapped piece when `lineChars` characters fit a drawn line: the piece
// and the blank put in front of it.
int wrapWidthFor(int lineChars);

// The wrap width of the message view in the main window as it is now.
int screenWrapWidth(App& app);

// The pieces of one body line (raw bytes), each a blank followed by the piece in UTF-8
// (from ISO-8859-1 when `iso1`, else from the DOS code page).
std::vector<std::string> wrapBodyLine(std::string_view line, int width, bool iso1);

// The quote level of a display line: '>' markers with at most three other characters
// before each, counted from the line's start or the previous marker.
int quoteLevel(std::string_view line);

// How one display line is drawn: colours, underlined segments, the marked look.
AreaLine lineSegments(std::string_view line, bool marked, const ViewColours& colours);

// The display lines of record n of `list` with its flags as they are now (the "ungelesen"
// item appears for an unread message). Header lines start with HEADER_LINE_MARK. At most
// MAX_DISPLAY_LINES lines.
std::vector<std::string> produceDisplayLines(const MessageList& list, int n, int boardIndex,
                                             int wrapWidth);

// Builds the display of app.currentMessage, marks it read (counts, new mark of the
// board), remembers its identity and sets the scroll range; drawing is left to drawView.
void showCurrentMessage(App& app);

// After a command at level 2: when the shown message's flags changed since its display
// lines were made (hold/release), the lines are made again; the top line and
// the marks of the lines that stayed the same are kept.
void updateShownMessage(App& app);

// Draws the visible lines from `top` (clamped) and sets viewTop.
void drawView(App& app, int top);

// Lines of text that fit the area of the current window.
int visibleLines(App& app);

enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom };

// The area's scroll bar: the new top clamped to the bar's range; only a changed top
// is redrawn.
void scrollView(App& app, ScrollCode code, int thumb = 0);

// Inverts the line mark of the line at client position y (a click in the text area).
void toggleLineMark(App& app, int x, int y);

// The marked lines, each without its header mark, followed by CR LF.
std::string markedLinesText(const App& app);

}  // namespace lv
