// lorivane: the point program with its window.

#include <QApplication>

#include <cstdio>

#include "app/app.h"
#include "app/options.h"
#include "app/program.h"
#include "platform/console/console_ui.h"
#include "platform/qt/german_texts.h"
#include "platform/qt/qt_ui.h"
#include "system/services.h"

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
        lv::App app(ui, clock);
        return lv::runProgram(app, options);
    }
    QApplication qapp(argc, argv);
    lv::useGermanQtTexts();
    lv::QtUi ui;
    lv::App app(ui, clock);
    return lv::runProgram(app, options);
}
