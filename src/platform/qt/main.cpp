// SPDX-License-Identifier: GPL-3.0-or-later
// lorivane: the point program with its window.

#include <QApplication>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/demo_box.h"
#include "app/demo_directory.h"
#include "app/options.h"
#include "app/program.h"
#include "platform/console/console_ui.h"
#include "platform/qt/german_texts.h"
#include "platform/qt/qt_ui.h"
#include "system/services.h"
#include "system/shipped_files.h"

namespace {

// The program, for --demo beside its test box, which ends with it.
int run(lv::Ui& ui, lv::Clock& clock, lv::ProgramOptions options) {
    if (!options.demo) {
        lv::App app(ui, clock);
        return lv::runProgram(app, options);
    }
    const std::string program = lv::testBoxProgram();
    const std::string data = lv::demoDataPath(options.dataDir);
    const std::string spool = lv::demoSpoolPath(data);
    // Before the test box reads its spool: both directories must be the demo's own.
    if (!lv::claimDemoDirectories(ui, data, spool, options.dataDir.empty())) {
        return 1;
    }
    lv::DemoBox box(program, spool);
    if (box.port() == 0) {
        lv::reportNotStarted(ui, "lorivane-testbox");
        return 1;
    }
    {
        lv::App setUp(ui, clock);
        if (!lv::prepareDemo(setUp, data, spool, box.port())) {
            return 1;
        }
    }
    options.dataDir = data;
    lv::App app(ui, clock);
    return lv::runProgram(app, options);
}

}  // namespace

int main(int argc, char** argv) {
    lv::ProgramOptions options = lv::parseProgramOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "lorivane: %s\n%s", options.error.c_str(), lv::programUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(lv::programUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("lorivane " LORIVANE_VERSION_TEXT);
        return 0;
    }
    lv::addHelperProgramsToPath();
    lv::SteadyClock clock;
    // A batch run calls one box and ends: no window, so nothing can wait for an answer.
    if (!options.boxName.empty()) {
        lv::ConsoleUi ui;
        return run(ui, clock, options);
    }
    QApplication qapp(argc, argv);
    lv::useGermanQtTexts();
    lv::QtUi ui;
    return run(ui, clock, options);
}
