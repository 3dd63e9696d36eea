// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About window ("Über Lorivane"): our logo, the program information and "&OK". As
// splash screen it is shorter and has no button.

#include <QDialog>

namespace lv {

class AboutWindow : public QDialog {
  public:
    AboutWindow(bool splash, const QString& info);
    bool splash() const { return splash_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool splash_;
};

// The logo: an envelope over the program name, painted into `area`.
void paintLogo(QPainter& painter, const QRect& area);

}  // namespace lv
