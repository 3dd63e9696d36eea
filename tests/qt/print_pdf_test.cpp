// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through Qt's print dialog: a PDF file chosen there receives the pages and the
// umlauts of the printed lines; a cancelled dialog gives no job.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "platform/qt/qt_ui.h"
#include "support/temp_dir.h"
#include "view/printing.h"

namespace lv {
namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Answers the next print dialog: with a file name typed into its "print to file" field
// and OK, or (empty name) with Cancel.
void answerPrintDialog(const QString& pdf, bool& sawDialog, QString* title = nullptr) {
    QTimer::singleShot(0, [pdf, &sawDialog, title] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        sawDialog = true;
        if (title) {
            *title = dialog->windowTitle();
        }
        if (pdf.isEmpty()) {
            dialog->reject();
            return;
        }
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) {
            name->setText(pdf);
        }
        dialog->accept();
    });
}

TEST(PrintPdf, PdfFileChosenInTheDialogGetsPagesAndUmlauts) {
    test::TempDir tmp;
    const QString pdf = QString::fromStdString(tmp.path() + "druck.pdf");
    QtUi ui;
    bool sawDialog = false;
    answerPrintDialog(pdf, sawDialog);
    std::unique_ptr<PrintJob> job = ui.choosePrinter();
    ASSERT_TRUE(sawDialog);
    ASSERT_NE(job, nullptr);
    // A4 or Letter at 300 dots per inch, less the margins.
    EXPECT_GT(job->pageHeight(), 2800);
    EXPECT_LT(job->pageHeight(), 3600);
    const int perPage = printMetrics(job->pageHeight()).linesPerPage;
    ASSERT_GT(perPage, 0);

    std::vector<std::string> lines = {"\x01 Betreff:      Grüße aus Köln", " Äpfel über Öl, süß"};
    while (static_cast<int>(lines.size()) < 2 * perPage + 1) {
        lines.push_back(" Zeile " + std::to_string(lines.size() + 1));
    }
    ASSERT_TRUE(printLines(*job, lines));
    job.reset();

    const QString info = run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\b"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Lorivaneausgabe")));
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("Grüße aus Köln"))) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Äpfel über Öl, süß")));
    EXPECT_TRUE(text.contains(QStringLiteral("Zeile ") + QString::number(2 * perPage + 1)));
}

TEST(PrintPdf, CancelledGermanPrintDialogGivesNoJob) {
    QtUi ui;
    bool sawDialog = false;
    QString title;
    answerPrintDialog({}, sawDialog, &title);
    EXPECT_EQ(ui.choosePrinter(), nullptr);
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(title, QStringLiteral("Drucken"));
}

}  // namespace
}  // namespace lv
