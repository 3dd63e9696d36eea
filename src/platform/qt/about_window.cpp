// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/about_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace lv {
namespace {

// Paints the logo from simple shapes and places the contents of the About dialog at fixed
// coordinates. The splash flag given to the constructor decides the window flags, the height and
// whether there is an OK button. The key and close handlers look at the same flag and turn the
// user's input away, so a splash window stays until the program takes it down.
constexpr int kWidth = 400;
constexpr int kHeight = 400;
// The information ends at y = 330 and the button begins at 350, so a height of 340 cuts off just
// the button strip.
constexpr int kSplashHeight = 340;
constexpr QRect kLogoArea(50, 15, 300, 180);
constexpr QRect kInfoArea(20, 205, 360, 125);
constexpr QRect kOkButton(160, 350, 80, 28);

class Logo : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintLogo(p, rect());
    }
};

}  // namespace

void paintLogo(QPainter& p, const QRect& area) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, QColor(30, 60, 140));
    sky.setColorAt(1, QColor(90, 150, 220));
    p.fillRect(area, sky);

    // The envelope, a little to the top so the name fits below it.
    const int w = area.width() * 11 / 20;
    const int h = area.height() * 9 / 20;
    // In the 300 x 180 logo area the envelope is 165 x 81, placed 67.5 from the left and 18 from
    // the top.
    const QRectF envelope(area.left() + (area.width() - w) / 2.0, area.top() + area.height() / 10.0,
                          w, h);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(250, 245, 225));
    p.drawRect(envelope);
    const QPointF centre(envelope.center().x(), envelope.top() + envelope.height() * 0.58);
    p.drawLine(envelope.topLeft(), centre);
    p.drawLine(envelope.topRight(), centre);
    p.drawLine(envelope.bottomLeft(), QPointF(centre.x() - w * 0.12, centre.y() - h * 0.05));
    p.drawLine(envelope.bottomRight(), QPointF(centre.x() + w * 0.12, centre.y() - h * 0.05));
    // Stamp.
    p.setBrush(QColor(200, 40, 40));
    p.drawRect(QRectF(envelope.right() - w * 0.2, envelope.top() + h * 0.08, w * 0.13, h * 0.2));

    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(area.height() / 5);
    p.setFont(font);
    p.setPen(Qt::white);
    // At a height of 180 the envelope ends at 99, so the name gets the band from 108 to 153,
    // enough for the 36-pixel font.
    const QRect nameArea(area.left(), static_cast<int>(envelope.bottom()) + area.height() / 20,
                         area.width(), area.height() / 4);
    p.drawText(nameArea, Qt::AlignCenter, QStringLiteral("Lorivane"));
    p.restore();
}

// With CustomizeWindowHint the splash window gets just the hints listed, a title bar without a
// close button.
AboutWindow::AboutWindow(bool splash, const QString& info)
    : QDialog(nullptr,
              splash ? Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint : Qt::Dialog),
      splash_(splash) {
    setWindowTitle(QStringLiteral("Über Lorivane"));
    setFixedSize(kWidth, splash ? kSplashHeight : kHeight);
    auto* logo = new Logo(this);
    logo->setGeometry(kLogoArea);
    auto* label = new QLabel(info, this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setGeometry(kInfoArea);
    if (!splash) {
        auto* ok = new QPushButton(QStringLiteral("&OK"), this);
        ok->setGeometry(kOkButton);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
}

void AboutWindow::keyPressEvent(QKeyEvent* event) {
    // The "&OK" label gives Alt+O by itself; this makes a plain O work as well.
    if (!splash_ && event->key() == Qt::Key_O) {
        accept();
        return;
    }
    if (splash_) {
        return;  // the start-up sequence closes it; Escape must not
    }
    QDialog::keyPressEvent(event);
}

void AboutWindow::closeEvent(QCloseEvent* event) {
    if (splash_) {
        // This also refuses close() called by the program; hiding or deleting the splash window
        // still works.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace lv
