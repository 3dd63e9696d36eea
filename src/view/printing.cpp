#include "view/printing.h"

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

bool printLines(PrintJob& job, const std::vector<std::string>& displayLines) {
    const PrintMetrics metrics = printMetrics(job.pageHeight());
    if (metrics.lineHeight <= PRINT_FONT_SHRINK || !job.beginDocument(PRINT_DOCUMENT_NAME)) {
        return false;
    }
    job.setFont(metrics.lineHeight - PRINT_FONT_SHRINK, PRINT_FONT_WEIGHT);
    auto width = [&job](std::string_view text) { return job.textWidth(text); };
    std::vector<std::string> printed;
    printed.reserve(displayLines.size());
    for (const std::string& line : displayLines) {
        printed.push_back(printedText(line, width));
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
    // The lines as the view produces them, with the window's wrap width; the view's own
    // lines, marks and scroll position are not touched.
    const WindowGeometry g = app.ui.mainWindowGeometry();
    if (!job || !printLines(*job, produceDisplayLines(app.messageList, app.currentMessage,
                                                      app.currentBoard, wrapWidthFor(g.width)))) {
        showMessage(app.ui, "Der Drucker läßt sich nicht ansprechen");
    }
}

}  // namespace lv
