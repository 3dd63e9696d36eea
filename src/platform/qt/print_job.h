// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A print job on a QPrinter: the printer font, text widths and drawing in the printer's
// device units.

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <memory>

#include "platform/ui.h"

namespace lv {

// The device units of printing: the left margin (60) and the label column (600 units)
// are sized for printers of this resolution; the PDF and the printer still get vectors.
inline constexpr int PRINTER_DOTS_PER_INCH = 300;

class QtPrintJob final : public PrintJob {
  public:
    // Takes a printer set up by the print dialog (or by a test: a PDF file).
    explicit QtPrintJob(std::unique_ptr<QPrinter> printer);
    ~QtPrintJob() override;

    int pageHeight() override;
    int pageWidth() override;
    void setFont(int height, int weight) override;
    int textWidth(std::string_view text) override;
    bool beginDocument(std::string_view name) override;
    void drawText(int x, int y, std::string_view text) override;
    void newPage() override;
    bool endDocument() override;

  private:
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    QFont font_;
};

}  // namespace lv
