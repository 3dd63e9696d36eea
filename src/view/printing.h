// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing the message being read: page metrics, the printed form of the display lines
// and their place on the pages; the printer only draws what is computed here.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace lv {

struct App;

inline constexpr const char* PRINT_DOCUMENT_NAME = "Lorivaneausgabe";
inline constexpr int PRINT_LINES_DIVISOR = 80;  // line height = page height / this
inline constexpr int PRINT_LEFT = 60;           // x of every printed line
inline constexpr int PRINT_LABEL_WIDTH = 600;   // the header labels' column
inline constexpr int PRINT_FONT_SHRINK = 5;     // font height = line height - this
inline constexpr int PRINT_FONT_WEIGHT = 700;

struct PrintMetrics {
    int pageHeight = 0;
    int lineHeight = 0;  // 0: the page is too small to print on
    int linesPerPage = 0;
};

PrintMetrics printMetrics(int pageHeight);

struct PrintedLine {
    int y = 0;  // top of the line; x is PRINT_LEFT
    std::string text;
};
using PrintedPage = std::vector<PrintedLine>;

// The lines on their pages: line k of a page at y = k * lineHeight (k from 1), a new
// page after linesPerPage lines. No empty page follows a full last page.
std::vector<PrintedPage> layoutPrintPages(const std::vector<std::string>& lines,
                                          const PrintMetrics& metrics);

// A header label fitted to PRINT_LABEL_WIDTH units: shortened a character at a time until
// its drawn width fits, then padded with as many blanks as fit into the rest.
std::string fitPrintLabel(std::string_view label,
                          const std::function<int(std::string_view)>& width);

// A display line as printed: a header line loses its mark and gets its 15-character
// label fitted to the label column; a body line stays as it is.
std::string printedText(std::string_view displayLine,
                        const std::function<int(std::string_view)>& width);

// Characters per wrapped piece of a printed body line: as many of the printer font's
// widest letters as fit from PRINT_LEFT to the page's right edge, less the leading blank.
int printWrapWidth(PrintJob& job);

// The longest start of `text` whose drawn width is at most `room` (whole characters).
std::string fitPrintWidth(std::string_view text, int room,
                          const std::function<int(std::string_view)>& width);

// Prints display lines as the document PRINT_DOCUMENT_NAME on `job` in the printer font;
// a line wider than the page (a long header) is cut at the page's edge, as the screen
// clips it. False when the printer cannot take it (a page too small for a line, refused,
// failed).
bool printLines(PrintJob& job, const std::vector<std::string>& displayLines);

// "&Drucken": prints app.currentMessage at level 2 on the printer chosen in the print
// dialog, its body wrapped as on the screen, and narrower where the page is narrower.
// The screen's lines, marks and scroll position stay as they are.
void printMessage(App& app);

}  // namespace lv
