// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/print_job.h"

#include <QFontMetrics>

#include "platform/qt/qt_convert.h"

namespace lv {

QtPrintJob::QtPrintJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
    // "roman": a face with serifs, whatever the system calls it.
    font_.setFamily(QStringLiteral("Serif"));
    // The hint steers Qt to another serif face when no family of that name is installed.
    font_.setStyleHint(QFont::Serif);
}

// A job dropped between beginDocument and endDocument still has its painter open on the printer;
// it is ended here while printer_ exists.
QtPrintJob::~QtPrintJob() {
    if (painter_.isActive()) {
        painter_.end();
    }
}

int QtPrintJob::pageHeight() {
    return printer_->height();
}

int QtPrintJob::pageWidth() {
    return printer_->width();
}

// Works before and after beginDocument: until the painter is active the font is only kept in
// font_, and beginDocument hands it over. The height is in the printer's device units.
void QtPrintJob::setFont(int height, int weight) {
    font_.setPixelSize(height);
    font_.setWeight(static_cast<QFont::Weight>(weight));
    if (painter_.isActive()) {
        painter_.setFont(font_);
    }
}

int QtPrintJob::textWidth(std::string_view text) {
    // Measured against the printer rather than the screen, so widths match the drawn text and are
    // available before beginDocument.
    return QFontMetrics(font_, printer_.get()).horizontalAdvance(toQString(text));
}

bool QtPrintJob::beginDocument(std::string_view name) {
    printer_->setDocName(toQString(name));
    if (!painter_.begin(printer_.get())) {
        return false;
    }
    painter_.setFont(font_);
    return true;
}

void QtPrintJob::drawText(int x, int y, std::string_view text) {
    // The system gives the line's top; Qt draws on the baseline.
    painter_.drawText(x, y + painter_.fontMetrics().ascent(), toQString(text));
}

void QtPrintJob::newPage() {
    printer_->newPage();
}

bool QtPrintJob::endDocument() {
    return painter_.end();
}

}  // namespace lv
