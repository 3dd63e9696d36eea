// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/printing.h"

#include <algorithm>

#include "app/app.h"
#include "system/frame.h"
#include "view/browser_state.h"
#include "view/message_view.h"

namespace lv {

namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte length of the first `chars` characters of a UTF-8 text.
std::size_t prefixBytes(std::string_view text, int chars) {
    std::size_t pos = 0;
    for (int n = 0; pos < text.size() && n < chars; ++n) {
        ++pos;
        while (pos < text.size() && isContinuation(text[pos])) {
            ++pos;
        }
    }
    return pos;
}

// Widest letters measured over a run, as the screen measures its font.
constexpr int PRINT_MEASURED_CHARS = 50;

bool fontFits(const PrintMetrics& metrics) {
    return metrics.lineHeight > PRINT_FONT_SHRINK;
}

void selectPrinterFont(PrintJob& job, const PrintMetrics& metrics) {
    job.setFont(metrics.lineHeight - PRINT_FONT_SHRINK, PRINT_FONT_WEIGHT);
}

// One character fewer at the end of a UTF-8 text.
void dropLastCharacter(std::string& text) {
    while (!text.empty() && isContinuation(text.back())) {
        text.pop_back();
    }
    if (!text.empty()) {
        text.pop_back();
    }
}

}  // namespace

PrintMetrics printMetrics(int pageHeight) {
    PrintMetrics m;
    m.pageHeight = pageHeight;
    m.lineHeight = pageHeight > 0 ? pageHeight / PRINT_LINES_DIVISOR : 0;
    m.linesPerPage = m.lineHeight > 0 ? pageHeight / m.lineHeight - 1 : 0;
    return m;
}

std::vector<PrintedPage> layoutPrintPages(const std::vector<std::string>& lines,
                                          const PrintMetrics& metrics) {
    std::vector<PrintedPage> pages(1);
    int counter = 0;
    for (const std::string& line : lines) {
        if (counter == metrics.linesPerPage) {
            pages.emplace_back();
            counter = 0;
        }
        ++counter;
        pages.back().push_back({counter * metrics.lineHeight, line});
    }
    return pages;
}

std::string fitPrintLabel(std::string_view label,
                          const std::function<int(std::string_view)>& width) {
    std::string out(label);
    int w = width(out);
    while (!out.empty() && w > PRINT_LABEL_WIDTH) {
        dropLastCharacter(out);
        w = width(out);
    }
    const int blank = width(" ");
    if (blank > 0 && w < PRINT_LABEL_WIDTH) {
        out.append(static_cast<std::size_t>((PRINT_LABEL_WIDTH - w) / blank), ' ');
    }
    return out;
}

std::string printedText(std::string_view displayLine,
                        const std::function<int(std::string_view)>& width) {
    if (displayLine.empty() || displayLine[0] != HEADER_LINE_MARK) {
        return std::string(displayLine);
    }
    displayLine.remove_prefix(1);
    const std::size_t cut = prefixBytes(displayLine, HEADER_LABEL_WIDTH);
    std::string_view label = displayLine.substr(0, cut);
    // The label as it was before the screen padded it to its column.
    while (!label.empty() && label.back() == ' ') {
        label.remove_suffix(1);
    }
    return fitPrintLabel(label, width) + std::string(displayLine.substr(cut));
}

int printWrapWidth(PrintJob& job) {
    const PrintMetrics metrics = printMetrics(job.pageHeight());
    if (!fontFits(metrics)) {
        return 1;  // nothing is printed on such a page
    }
    selectPrinterFont(job, metrics);
    const int sample = job.textWidth(std::string(PRINT_MEASURED_CHARS, 'W'));
    const int room = job.pageWidth() - PRINT_LEFT;
    if (sample <= 0 || room <= 0) {
        return 1;
    }
    return wrapWidthFor(room * PRINT_MEASURED_CHARS / sample);
}

std::string fitPrintWidth(std::string_view text, int room,
                          const std::function<int(std::string_view)>& width) {
    if (width(text) <= room) {
        return std::string(text);
    }
    // The longest fitting start, by halving: a header line may be tens of kilobytes.
    std::size_t fits = 0;
    std::size_t tooLong = text.size();
    while (tooLong - fits > 1) {
        // A character's start near the middle, above it or else below it.
        const std::size_t middle = fits + (tooLong - fits) / 2;
        std::size_t mid = middle;
        while (mid < tooLong && isContinuation(text[mid])) {
            ++mid;
        }
        if (mid == tooLong) {
            mid = middle;
            while (mid > fits && isContinuation(text[mid])) {
                --mid;
            }
        }
        if (mid == fits) {
            break;  // one character lies between: it does not fit
        }
        if (width(text.substr(0, mid)) <= room) {
            fits = mid;
        } else {
            tooLong = mid;
        }
    }
    return std::string(text.substr(0, fits));
}

bool printLines(PrintJob& job, const std::vector<std::string>& displayLines) {
    const PrintMetrics metrics = printMetrics(job.pageHeight());
    if (!fontFits(metrics) || !job.beginDocument(PRINT_DOCUMENT_NAME)) {
        return false;
    }
    selectPrinterFont(job, metrics);
    auto width = [&job](std::string_view text) { return job.textWidth(text); };
    const int room = job.pageWidth() - PRINT_LEFT;
    std::vector<std::string> printed;
    printed.reserve(displayLines.size());
    for (const std::string& line : displayLines) {
        printed.push_back(fitPrintWidth(printedText(line, width), room, width));
    }
    const std::vector<PrintedPage> pages = layoutPrintPages(printed, metrics);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) {
            job.newPage();
        }
        for (const PrintedLine& line : pages[p]) {
            job.drawText(PRINT_LEFT, line.y, line.text);
        }
    }
    return job.endDocument();
}

void printMessage(App& app) {
    if (app.viewLevel != ViewLevel::Message) {
        showMessage(app.ui, "Sie müssen die Nachricht lesen, die Sie drucken wollen");
        return;
    }
    std::unique_ptr<PrintJob> job = app.ui.choosePrinter();
    // The lines as the view produces them, wrapped as on the screen unless the page is
    // narrower; the view's own lines, marks and scroll position are not touched.
    if (!job || !printLines(*job, produceDisplayLines(
                                      app.messageList, app.currentMessage, app.currentBoard,
                                      std::min(screenWrapWidth(app), printWrapWidth(*job))))) {
        showMessage(app.ui, "Der Drucker läßt sich nicht ansprechen");
    }
}

}  // namespace lv
