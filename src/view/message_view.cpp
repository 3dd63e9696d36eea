// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/message_view.h"

#include <algorithm>

#include "app/app.h"
#include "platform/encoding.h"
#include "store/record_identity.h"
#include "system/services.h"
#include "view/board_rows.h"
#include "view/columns.h"
#include "view/main_layout.h"
#include "view/message_rows.h"
#include "view/navigation.h"

namespace lv {

namespace {

constexpr int SEPARATOR_LENGTH = 78;

// The marks of `before` moved onto `after`: the lines both begin with and end with
// keep their marks (a header line more or less shifts the body), the changed ones
// between lose theirs.
std::vector<bool> carriedMarks(const std::vector<std::string>& before,
                               const std::vector<bool>& marks,
                               const std::vector<std::string>& after) {
    // Lines start out unmarked, and a line beyond the end of `marks` counts as unmarked too, so
    // the two vectors may differ in length.
    std::vector<bool> out(after.size(), false);
    const std::size_t common = std::min(before.size(), after.size());
    std::size_t head = 0;
    while (head < common && before[head] == after[head]) {
        out[head] = head < marks.size() && marks[head];
        ++head;
    }
    for (std::size_t tail = 1; head + tail <= common; ++tail) {
        const std::size_t from = before.size() - tail;
        if (before[from] != after[after.size() - tail]) {
            break;
        }
        out[after.size() - tail] = from < marks.size() && marks[from];
    }
    return out;
}
constexpr int LINE_HEIGHT = DISPLAY_FONT_HEIGHT;  // at least 12
// A drawn line ends this far before the window's right edge.
constexpr int TEXT_RIGHT_MARGIN = 51;
// Letters measured at once: one advance alone is rounded to whole pixels.
constexpr int MEASURED_CHARS = 50;
constexpr int QUOTE_REACH = 4;  // a marker counts within this many characters

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// All display lines pass through here, so the limit holds whatever their source; past it a line is
// dropped without notice.
void addLine(std::vector<std::string>& out, std::string line) {
    if (out.size() < static_cast<std::size_t>(MAX_DISPLAY_LINES)) {
        out.push_back(std::move(line));
    }
}

void headerLine(std::vector<std::string>& out, std::string_view label, const std::string& value) {
    // The leading mark byte is how lineSegments tells a header from body text; lineSegments and
    // markedLinesText both strip it again.
    addLine(out, HEADER_LINE_MARK + fitText(label, HEADER_LABEL_WIDTH) + value);
}

void optionalHeader(std::vector<std::string>& out, std::string_view label, const std::string& raw) {
    if (!raw.empty()) {
        headerLine(out, label, headerText(raw));
    }
}

// "YYYYMMDDhhmmss<zone>" as "DD.MM.YYYY hh:mm:ss"; any other form as it is.
std::string dateText(const std::string& eda) {
    // Only the first 14 characters must be digits, and whatever follows them is dropped:
    // "19990131174500" and a zone become "31.01.1999 17:45:00".
    if (eda.size() < 14 ||
        !std::all_of(eda.begin(), eda.begin() + 14, [](char c) { return c >= '0' && c <= '9'; })) {
        return headerText(eda);
    }
    return eda.substr(6, 2) + "." + eda.substr(4, 2) + "." + eda.substr(0, 4) + " " +
           eda.substr(8, 2) + ":" + eda.substr(10, 2) + ":" + eda.substr(12, 2);
}

std::string stateSummary(MessageFlags f) {
    std::string s;
    if (f & FLAG_BINARY)
        s += "Binär, ";
    if (f & FLAG_KEY_AVAILABLE)
        s += "PGP Key anforderbar, ";
    if (f & FLAG_SIGNED)
        s += "PGP signiert, ";
    if (f & FLAG_ENCRYPTED)
        s += "PGP kodiert, ";
    if (f & FLAG_HELD)
        s += "archiviert, ";
    if ((f & FLAG_READ) == 0)
        s += "ungelesen, ";
    if (f & FLAG_RECEIPT_REQUESTED)
        s += "Emfangsbestätigung, ";
    if (!s.empty()) {
        // Each entry ends in ", ", so the last two bytes are cut; the check for an empty text
        // keeps the size from wrapping.
        s.resize(s.size() - 2);
    }
    return s;
}

// The four colours repeat: levels 1 and 5 take quote[0], 4 and 8 take quote[3]. From level 9 on
// the colour stays at quote[0].
std::uint32_t quoteColour(int level, const ViewColours& c) {
    if (level == 0) {
        return c.text;
    }
    if (level >= 9) {
        return c.quote[0];
    }
    return c.quote[(level - 1) % 4];
}

ViewColours coloursOf(const Settings& s) {
    ViewColours c;
    c.background = s.colourBackground;
    c.text = s.colourText;
    c.quote[0] = s.colourQuote1;
    c.quote[1] = s.colourQuote2;
    c.quote[2] = s.colourQuote3;
    c.quote[3] = s.colourQuote4;
    return c;
}

}  // namespace

std::string displayFontFace(const Settings& settings) {
    return settings.fontName.empty() ? std::string("system") : settings.fontName;
}

int charactersFitting(App& app, int pixels) {
    const int sample =
        app.ui.textWidth(std::string(MEASURED_CHARS, 'W'), displayFontFace(app.settings.settings),
                         DISPLAY_FONT_HEIGHT);
    // Without a usable measurement the nominal character width stands in, which also avoids a
    // division by zero.
    if (sample <= 0) {
        return std::max(0, pixels) / NOMINAL_CHAR_WIDTH;
    }
    // Multiplied before dividing to keep the precision of the sample: if 50 letters measure 420
    // pixels, 749 pixels hold 749 * 50 / 420 = 89 characters.
    return std::max(0, pixels) * MEASURED_CHARS / sample;
}

int textAreaWidth(int windowWidth) {
    return windowWidth - TEXT_RIGHT_MARGIN;
}

int wrapWidthFor(int lineChars) {
    // One character is given up for the blank that wrapBodyLine puts before every piece.
    return std::max(1, lineChars - 1);
}

// Used both when a message is first shown and when its lines are made again. At an unchanged
// window width the body then breaks at the same places, which carriedMarks needs to find the old
// lines.
int screenWrapWidth(App& app) {
    return wrapWidthFor(charactersFitting(app, textAreaWidth(app.ui.mainWindowGeometry().width)));
}

// Cuts the raw bytes first and converts each piece afterwards: in the source code page one byte is
// one character, while in UTF-8 a cut could fall inside a character. The returned pieces are UTF-8
// with a leading blank, so they can be one character longer than `width`.
std::vector<std::string> wrapBodyLine(std::string_view line, int width, bool iso1) {
    auto convert = [iso1](std::string_view piece) {
        if (isAscii(piece)) {
            return " " + std::string(piece);
        }
        return " " + (iso1 ? latin1ToUtf8(piece) : oemToUtf8(piece));
    };
    // A width of at least 1 makes sure that each round takes something off `rest`.
    const std::size_t w = static_cast<std::size_t>(std::max(1, width));
    std::vector<std::string> out;
    std::string_view rest = line;
    // The body runs at least once, so an empty line still gives one piece and stays visible as a
    // blank line.
    do {
        if (rest.size() <= w) {
            out.push_back(convert(rest));
            break;
        }
        std::string_view piece = rest.substr(0, w);
        // Only blanks inside the first `w` bytes count. At width 10, "hello wide world" is cut to
        // "hello wide", whose last blank is at 5; the pieces become "hello" and "wide world". The
        // blank at the break is dropped.
        std::size_t blank = piece.rfind(' ');
        if (blank == std::string_view::npos) {
            // A word longer than the width is cut hard, with nothing dropped.
            out.push_back(convert(piece));
            rest.remove_prefix(w);
        } else {
            out.push_back(convert(piece.substr(0, blank)));
            rest.remove_prefix(blank + 1);
        }
    } while (!rest.empty() && out.size() < static_cast<std::size_t>(MAX_WRAP_PIECES));
    return out;
}

// Counts '>' markers, each at most QUOTE_REACH characters from the end of the one before. The
// leading blank of a body line uses up one of them: " AB> text" is level 1, " ABC> text" is level
// 0, and " > > text" is level 2.
int quoteLevel(std::string_view line) {
    // Characters, not bytes: an umlaut in front of a marker counts once.
    std::vector<char> chars;
    for (char c : line) {
        if (!isContinuation(c)) {
            chars.push_back(c);
        }
    }
    int level = 0;
    std::size_t pos = 0;
    for (;;) {
        std::size_t found = std::string_view::npos;
        for (std::size_t k = 0; k < QUOTE_REACH && pos + k < chars.size(); ++k) {
            if (chars[pos + k] == '>') {
                found = pos + k;
                break;
            }
        }
        if (found == std::string_view::npos) {
            return level;
        }
        ++level;
        pos = found + 1;
    }
}

// Cases are tried in order: a marked line is drawn in the background colour on the marking colour,
// without quote colours or underlining, header or not. Then come headers, and only plain body
// lines are searched for quotes and '*'.
AreaLine lineSegments(std::string_view line, bool marked, const ViewColours& colours) {
    AreaLine out;
    out.background = colours.background;
    const bool header = !line.empty() && line[0] == HEADER_LINE_MARK;
    if (marked) {
        out.background = MARKED_LINE_BACKGROUND;
        out.segments.push_back(
            {std::string(header ? line.substr(1) : line), colours.background, false});
        return out;
    }
    if (header) {
        out.segments.push_back({std::string(line.substr(1)), colours.text, false});
        return out;
    }
    // Quote colours apply only to lines without '*'; a line that is split below uses the text
    // colour throughout, even when it is quoted.
    if (line.find('*') == std::string_view::npos) {
        out.segments.push_back({std::string(line), quoteColour(quoteLevel(line), colours), false});
        return out;
    }
    // Split at every '*'; a segment closed by '*' without a blank is underlined.
    bool previousUnderlined = false;
    bool first = true;
    std::size_t start = 0;
    for (;;) {
        std::size_t star = line.find('*', start);
        const bool closedByStar = star != std::string_view::npos;
        std::string_view seg =
            line.substr(start, closedByStar ? star - start : std::string_view::npos);
        // In " a *b* c" the piece " a " contains a blank and stays plain, "b" is closed by a star
        // without a blank and is underlined, and " c" is the unclosed rest. The two stars around
        // "b" are not shown.
        if (closedByStar && seg.find(' ') == std::string_view::npos) {
            out.segments.push_back({std::string(seg), colours.text, true});
            previousUnderlined = true;
        } else {
            std::string text;
            if (closedByStar && !first && !previousUnderlined) {
                text = "*";
            }
            text += seg;
            out.segments.push_back({std::move(text), colours.text, false});
            previousUnderlined = false;
        }
        if (!closedByStar) {
            break;
        }
        first = false;
        start = star + 1;
    }
    return out;
}

// Builds the header lines, a separator and the wrapped body as one list, on which scrolling,
// marking and copying work by index. It changes nothing in the message or its board, so it can be
// run again for the same record.
std::vector<std::string> produceDisplayLines(const MessageList& list, int n, int boardIndex,
                                             int wrapWidth) {
    std::vector<std::string> out;
    const MessageFlags flags = recordFlags(list, n);
    if (boardIndex == BOARD_OUTGOING) {
        bool firstRecipient = true;
        for (const std::string& to : recordRecipients(list, n)) {
            // Only the first recipient carries the label; the others get an empty one, padded to
            // the same width so that the addresses line up.
            headerLine(out, firstRecipient ? " Empfänger:" : "", headerText(to));
            firstRecipient = false;
        }
    }
    const std::string summary = stateSummary(flags);
    if (flags & FLAG_STAT_CTL) {
        addLine(out, std::string(1, HEADER_LINE_MARK) + " STAT:CTL");
    }
    if (flags & FLAG_KEY_REQUEST) {
        addLine(out, std::string(1, HEADER_LINE_MARK) + " PGP:REQUEST");
    }
    const std::string subject = recordField(list, n, SLOT_SUBJECT);
    headerLine(out, " Betreff:", headerText(subject));
    headerLine(out, " Absender:", headerText(recordField(list, n, SLOT_SENDER)));
    optionalHeader(out, " Antwort an:", recordField(list, n, SLOT_REPLY_TO));
    optionalHeader(out, " Postadresse:", extraField(list, n, EXTRA_POSTAL_ADDRESS));
    optionalHeader(out, " Telefon:", extraField(list, n, EXTRA_TELEPHONE));
    optionalHeader(out, " Organisation:", extraField(list, n, EXTRA_ORGANISATION));
    optionalHeader(out, " Diskussion in:", recordField(list, n, SLOT_DISCUSSION));
    headerLine(out, " Datum:", dateText(recordField(list, n, SLOT_DATE)));
    headerLine(out, " MsgID:", headerText(recordField(list, n, SLOT_MESSAGE_ID)));
    optionalHeader(out, " Bezug:", recordField(list, n, SLOT_REFERENCE));
    headerLine(out, " Länge:", std::to_string(recordBodyLength(list, n)));
    if (!summary.empty()) {
        headerLine(out, " Flags:", summary);
    }
    optionalHeader(out, " Kommentar:", recordField(list, n, SLOT_DESCRIPTION));
    headerLine(out, " Route:", headerText(recordField(list, n, SLOT_ROUTE)));
    optionalHeader(out, " PGP-ID:", extraField(list, n, EXTRA_PGP_ID));
    optionalHeader(out, " Mailer:", extraField(list, n, EXTRA_MAILER));
    addLine(out, " " + std::string(SEPARATOR_LENGTH, '='));

    const bool binary = (flags & FLAG_BINARY) != 0;
    // For a binary message only the comment part is read as text, not the data.
    const std::uint32_t length = binary ? recordCommentLength(list, n) : recordBodyLength(list, n);
    std::string body;
    if (length != 0) {
        // Only the message's own bytes: a last line without a line end never runs on
        // into the next message's body.
        readMessageBodyPart(list, n, length, body);
    }
    const bool iso1 = (flags & FLAG_CHARSET_ISO1) != 0;
    std::size_t pos = 0;
    // Stops once the limit is reached, so the rest of a very long body is not wrapped and
    // converted only to be dropped by addLine.
    while (pos < body.size() && out.size() < static_cast<std::size_t>(MAX_DISPLAY_LINES)) {
        std::size_t lf = body.find('\n', pos);
        std::size_t end = lf == std::string::npos ? body.size() : lf;
        std::string_view line(body.data() + pos, end - pos);
        // Removed before wrapping, or the '\r' would count towards the width and end up in the
        // shown text.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        for (std::string& piece : wrapBodyLine(line, wrapWidth, iso1)) {
            addLine(out, std::move(piece));
        }
        // A line end at the very end of the body leaves `pos` at its size, so "a\r\nb\r\n" gives
        // two lines and no empty third.
        pos = lf == std::string::npos ? body.size() : lf + 1;
    }

    if (binary) {
        addLine(out, "");
        addLine(out, " >die Binärdatei können Sie mit <AUSLAGERN> auf Festplatte sichern");
        // The subject is used like a file name: what follows its last dot, dot included, is looked
        // up as the file type. Without a dot or a known type the two extra lines are left out.
        std::size_t dot = subject.rfind('.');
        if (dot != std::string::npos) {
            std::string type = queryClassesRoot(subject.substr(dot));
            if (!type.empty()) {
                addLine(out, "");
                addLine(out, " >Windows-Dateityp: " + type);
                addLine(out, " >Die Datei kann mit <DARSTELLEN> gestartet, bzw. angezeigt werden");
            }
        }
    }
    return out;
}

// Takes off the same 152 pixels and caption height as the list in mainWindowControls, then two
// lines more. A window 600 high with a caption height of 40 has 408 pixels, room for 21 lines, and
// gives 19. The result is at least 1, so page scrolling always moves.
int visibleLines(App& app) {
    WindowGeometry g = app.ui.mainWindowGeometry();
    return std::max(1, (g.height - 152 - g.captionHeight) / LINE_HEIGHT - 2);
}

// Makes the current message the shown one: lines, reply address and identity first, then the read
// mark and the board's counts. It does not draw; drawView does that from the state set here.
void showCurrentMessage(App& app) {
    BrowserState& b = app.browser;
    MessageList& list = app.messageList;
    const int n = app.currentMessage;
    const PackedTimestamp ref = app.settings.point.referenceDate;
    // Made before the read mark is set below, so a message opened for the first time still lists
    // "ungelesen" among its flags.
    b.displayLine = produceDisplayLines(list, n, app.currentBoard, screenWrapWidth(app));
    b.lineMark.assign(b.displayLine.size(), false);
    std::string reply = recordField(list, n, SLOT_REPLY_TO);
    b.replyAddress = reply.empty() ? recordField(list, n, SLOT_SENDER) : reply;
    b.shownBoardId = list.boardId;
    b.shownIdentity = recordIdentity(list, n);

    const MessageFlags flags = recordFlags(list, n);
    const bool valid = n >= 1 && n <= recordCount(list);
    // Counts change only on the step from unread to read, so showing the same message again does
    // not lower newCount twice.
    if (valid && (flags & FLAG_READ) == 0 && app.currentBoard >= 0 &&
        app.currentBoard <= app.boards.boardLast()) {
        setRecordFlags(list, n, flags | FLAG_READ);
        Board& board = app.boards.boards[static_cast<std::size_t>(app.currentBoard)];
        // Lowered at once and never below zero; the stale mark has refreshCounts work out the
        // exact numbers later.
        board.newCount = std::max(0, board.newCount - 1);
        board.countsStale = true;
        if (noNewerUnread(app)) {
            board.lastArrival = beforeReference(ref);
        }
    }
    // Read again after the read mark was set. With the earlier value, updateShownMessage would see
    // a difference and rebuild the lines although no command had changed anything.
    b.shownFlags = valid ? recordFlags(list, n) : 0;
    b.scrollMax = std::max(0, static_cast<int>(b.displayLine.size()) - visibleLines(app));
    b.viewTop = 0;
}

// Makes the lines again when a command has changed the shown message's flags. viewTop is left
// alone to keep the reading place, and nothing is drawn here.
void updateShownMessage(App& app) {
    BrowserState& b = app.browser;
    const MessageList& list = app.messageList;
    const int n = app.currentMessage;
    // Only the message the lines were made for: a reload may have renumbered the list
    // (the shown message is found again after the command).
    if (!list.loaded || list.boardId != b.shownBoardId ||
        !recordHasIdentity(list, n, b.shownIdentity) || recordFlags(list, n) == b.shownFlags) {
        return;
    }
    std::vector<std::string> lines =
        produceDisplayLines(list, n, app.currentBoard, screenWrapWidth(app));
    // Must run while displayLine still holds the old lines, since the marks are matched by
    // comparing old with new text.
    b.lineMark = carriedMarks(b.displayLine, b.lineMark, lines);
    b.displayLine = std::move(lines);
    b.shownFlags = recordFlags(list, n);
    b.scrollMax = std::max(0, static_cast<int>(b.displayLine.size()) - visibleLines(app));
}

void drawView(App& app, int top) {
    BrowserState& b = app.browser;
    const int count = static_cast<int>(b.displayLine.size());
    const int visible = visibleLines(app);
    top = std::max(0, std::min(top, count - 1 - visible));
    b.viewTop = top;
    WindowGeometry g = app.ui.mainWindowGeometry();
    const ViewColours colours = coloursOf(app.settings.settings);
    MessageArea area;
    area.width = g.width - 36 - area.x;
    area.height = g.height - 103 - g.captionHeight - area.y;
    area.lineHeight = LINE_HEIGHT;
    area.clipWidth = textAreaWidth(g.width);
    area.background = colours.background;
    // Draws one line more than visibleLines reports. lineMark is read with the same index and no
    // check of its own, so it must always be as long as displayLine.
    for (int i = top; i <= top + visible && i < count; ++i) {
        area.lines.push_back(lineSegments(b.displayLine[static_cast<std::size_t>(i)],
                                          b.lineMark[static_cast<std::size_t>(i)], colours));
    }
    area.scrollMax = b.scrollMax;
    // scrollMax may have been worked out for another window height, so the position is kept within
    // it.
    area.scrollPos = std::min(top, b.scrollMax);
    app.ui.drawMessageArea(area);
}

void scrollView(App& app, ScrollCode code, int thumb) {
    BrowserState& b = app.browser;
    const int visible = visibleLines(app);
    int top = b.viewTop;
    switch (code) {
        case ScrollCode::LineUp:
            top -= 1;
            break;
        case ScrollCode::LineDown:
            top += 1;
            break;
        case ScrollCode::PageUp:
            top -= visible;
            break;
        case ScrollCode::PageDown:
            top += visible;
            break;
        case ScrollCode::Thumb:
            top = thumb;
            break;
        case ScrollCode::Top:
            top = 0;
            break;
        case ScrollCode::Bottom:
            top = b.scrollMax;
            break;
    }
    // The bar's range, then the range drawView keeps to: a top it would clamp back to
    // the current one changes nothing and is not drawn again.
    top = std::max(0, std::min(top, b.scrollMax));
    // With 100 lines and 19 visible, Bottom asks for 81 and gets 80; when 80 is already the top,
    // nothing is drawn.
    top = std::max(0, std::min(top, static_cast<int>(b.displayLine.size()) - 1 - visible));
    if (top != b.viewTop) {
        drawView(app, top);
    }
}

void toggleLineMark(App& app, int x, int y) {
    WindowGeometry g = app.ui.mainWindowGeometry();
    // Clicks at the edges and below the text area are ignored. Since y is above 53 from here on,
    // the line offset below cannot be negative.
    if (x <= 20 || x > g.width - 70 || y <= 53 || y > g.height - 103 - g.captionHeight) {
        return;
    }
    BrowserState& b = app.browser;
    // Turns the pixel row into an index into the whole text: y = 100 is 47 pixels down, 47 / 19 =
    // 2, so the third line below the top is meant.
    int line = std::clamp((y - 53) / LINE_HEIGHT + b.viewTop, 0, MAX_LINE_MARK);
    // A click in the empty space under a short text yields a number past the last line and toggles
    // nothing.
    if (line < static_cast<int>(b.lineMark.size())) {
        b.lineMark[static_cast<std::size_t>(line)] = !b.lineMark[static_cast<std::size_t>(line)];
    }
    drawView(app, b.viewTop);
}

// Joins the marked lines in display order as UTF-8, each ended by "\r\n", the last one too.
// Without marks the result is empty.
std::string markedLinesText(const App& app) {
    const BrowserState& b = app.browser;
    std::string out;
    for (std::size_t i = 0; i < b.displayLine.size() && i < b.lineMark.size(); ++i) {
        if (b.lineMark[i]) {
            std::string_view line = b.displayLine[i];
            if (!line.empty() && line[0] == HEADER_LINE_MARK) {
                line.remove_prefix(1);
            }
            out.append(line);
            out += "\r\n";
        }
    }
    return out;
}

}  // namespace lv
