// SPDX-License-Identifier: GPL-3.0-or-later
// setup: installs Lorivane from the directory it is started in. Without --yes in a window
// with dialogs; with --yes without any, for scripts. --uninstall removes it, without
// dialogs.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

#include "platform/console/console_ui.h"
#include "platform/qt/german_texts.h"
#include "platform/qt/installer_window.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_ui.h"
#include "setup/installer.h"
#include "setup/installer_picture.h"
#include "setup/uninstaller.h"

namespace {

constexpr int SETTLE_MS = 500;  // the maximized window settles before it is painted

int exitStatus(lv::SetupResult r) {
    return r == lv::SetupResult::Installed || r == lv::SetupResult::Updated ||
                   r == lv::SetupResult::Removed
               ? 0
               : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const lv::SetupOptions options = lv::parseSetupOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "setup: %s\n%s", options.error.c_str(), lv::setupUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(lv::setupUsage().c_str(), stdout);
        return 0;
    }
    const lv::SetupPaths paths = lv::setupPathsFromEnvironment();
    if (options.uninstall) {
        lv::ConsoleUi ui;
        return exitStatus(lv::runUninstall(ui, paths, options));
    }
    if (options.yes) {
        lv::ConsoleUi ui;
        return exitStatus(lv::runSetup(ui, paths, options));
    }
    QApplication app(argc, argv);
    lv::useGermanQtTexts();
    lv::InstallerWindow window(
        lv::toQString(lv::INSTALLER_TITLE), lv::gradientColour,
        {lv::toQString(lv::INSTALLER_HEADLINE), lv::INSTALLER_HEADLINE_X, lv::INSTALLER_HEADLINE_Y,
         lv::INSTALLER_HEADLINE_HEIGHT, lv::INSTALLER_HEADLINE_COLOUR});
    window.showMaximized();
    QEventLoop settle;
    QTimer::singleShot(SETTLE_MS, &settle, &QEventLoop::quit);
    settle.exec();
    lv::QtUi ui;
    return exitStatus(lv::runSetup(ui, paths, options));
}
