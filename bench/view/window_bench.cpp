// SPDX-License-Identifier: GPL-3.0-or-later
// The window's start-up (everything after the splash: main window, board list, counts,
// the first list) with an empty store and with 14,000 boards, beside counting those
// boards' messages alone, all in the same run. Offscreen Qt.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <filesystem>

#include "app/app.h"
#include "app/box.h"
#include "app/options.h"
#include "app/program.h"
#include "platform/qt/qt_ui.h"
#include "platform/scripted/scripted_ui.h"
#include "store/boards.h"
#include "store/messages.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

constexpr PackedTimestamp REF = packTimestamp(2026, 12, 1, 0, 0, 0);

// A data directory made by a first start; `boards` user boards with one message each.
struct DataDir {
    fs::path dir;

    explicit DataDir(int boards) {
        dir = fs::temp_directory_path() /
              ("lv-window-bench-" + std::to_string(getpid()) + "-" + std::to_string(boards));
        fs::create_directories(dir);
        {
            QtUi ui;
            VirtualClock clock;
            App app(ui, clock);
            startUp(app, options());
            shutDown(app, false);
        }
        if (boards == 0) {
            return;
        }
        ScriptedUi ui;
        VirtualClock clock;
        App app(ui, clock);
        app.dataPath = dir.string() + "/";
        activateBox(app, 0);
        loadBoardList(ui, app.box.boardList, app.boards);
        AppendSessionPtr session = openAppendSession(app.box.messageDir);
        for (int g = 0; app.boards.boardLast() < MAX_BOARDS - 1; ++g) {
            for (int b = 0; b < 35 && app.boards.boardLast() < MAX_BOARDS - 1; ++b) {
                const int i =
                    *createBoard(app.boards,
                                 "/NETZ" + std::to_string(g / 20) + "/GRUPPE" +
                                     std::to_string(g % 20) + "/BRETT" + std::to_string(b),
                                 30, REF);
                IndexRecord r;
                r.arrival = REF;
                r.sender = "user@box.zer (Benutzer)";
                r.messageId = "m" + std::to_string(i) + "@box.zer";
                r.subject = "Betreff";
                appendMessage(*session, app.boards.boards[static_cast<std::size_t>(i)], r, "x");
            }
        }
        closeAppendSession(std::move(session));
        saveBoardList(app.box.boardList, app.boards);
    }
    ~DataDir() { fs::remove_all(dir); }

    ProgramOptions options() const {
        ProgramOptions o;
        o.dataDir = dir.string() + "/";
        return o;
    }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One start-up with a virtual clock, so that the splash takes no real time: what is
// measured is the window's own work.
double startSeconds(const DataDir& data) {
    QtUi ui;
    VirtualClock clock;
    App app(ui, clock);
    const auto start = std::chrono::steady_clock::now();
    startUp(app, data.options());
    ui.processEvents();  // the first paint of the window and its list
    const double took = secondsSince(start);
    shutDown(app, false);
    return took;
}

// Counting the messages of every board as the start does, without a window.
double countSeconds(const DataDir& data) {
    ScriptedUi ui;
    VirtualClock clock;
    App app(ui, clock);
    app.dataPath = data.dir.string() + "/";
    activateBox(app, 0);
    loadBoardList(ui, app.box.boardList, app.boards);
    std::vector<Board*> boards;
    for (Board& b : app.boards.boards) {
        boards.push_back(&b);
    }
    const auto start = std::chrono::steady_clock::now();
    countBoardMessages(ui, app.box.messageDir, boards, REF);
    return secondsSince(start);
}

void BM_WindowStart14000Boards(benchmark::State& state) {
    static const DataDir empty(0);
    static const DataDir full(MAX_BOARDS);
    double emptyTotal = 0;
    double fullTotal = 0;
    double countTotal = 0;
    for (auto _ : state) {
        emptyTotal += startSeconds(empty);
        const double took = startSeconds(full);
        fullTotal += took;
        countTotal += countSeconds(full);
        state.SetIterationTime(took);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["empty_ms"] = emptyTotal / n * 1e3;
    state.counters["counting_ms"] = countTotal / n * 1e3;
    state.counters["beyond_empty_ms"] = (fullTotal - emptyTotal) / n * 1e3;
}
BENCHMARK(BM_WindowStart14000Boards)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lv

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
