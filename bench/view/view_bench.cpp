// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's lists and the message view at the sizes the program allows: 14000
// boards, 10000 messages with deep threads, a 1 MB message; and boards of 10k, 100k and
// 1M messages opened as the window opens them, each beside reading its index file in
// the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "app/app.h"
#include "app/box.h"
#include "platform/scripted/scripted_ui.h"
#include "store/store_files.h"
#include "view/board_rows.h"
#include "view/browser.h"
#include "view/message_rows.h"
#include "view/message_view.h"
#include "view/threading.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

// The one reference time of the run: boards and messages are dated around it and the row functions
// are given it too, so the rows do not change with the day the benchmark runs.
constexpr PackedTimestamp REF = packTimestamp(2026, 12, 1, 0, 0, 0);

BoardTable manyBoards() {
    BoardTable t;
    makeSpecialBoards(t);
    std::mt19937 rng(7);
    // Nothing limits g; the size of the table ends the loops. Each of them tests it, because one
    // value of g adds up to 20 * 35 = 700 boards and the cap, which also counts what
    // makeSpecialBoards put in, can fall inside a group.
    for (int g = 0; t.boards.size() < static_cast<std::size_t>(MAX_BOARDS); ++g) {
        for (int s = 0; s < 20 && t.boards.size() < static_cast<std::size_t>(MAX_BOARDS); ++s) {
            for (int b = 0; b < 35 && t.boards.size() < static_cast<std::size_t>(MAX_BOARDS); ++b) {
                Board board;
                board.name = "/NETZ" + std::to_string(g) + "/GRUPPE" + std::to_string(s) +
                             "/BRETT" + std::to_string(b);
                board.comment = "erstellt am: 01.12.2026";
                // Arrivals run from REF - 100 to REF + 99, so both sides of the reference time
                // occur. The seed is fixed and each board takes two draws in this order; another
                // order gives another table.
                board.lastArrival = REF - 100 + static_cast<PackedTimestamp>(rng() % 200);
                board.messageCount = static_cast<int>(rng() % 500);
                t.boards.push_back(board);
            }
        }
    }
    return t;
}

void BM_BoardListOneLevel(benchmark::State& state) {
    BoardTable t = manyBoards();
    for (auto _ : state) {
        // Both calls fall into one iteration, so the reported time is the sum of an inner level
        // and the root.
        BoardRows r = boardLevelRows(t, "/NETZ3/", REF);
        benchmark::DoNotOptimize(r);
        BoardRows top = boardLevelRows(t, "/", REF);
        benchmark::DoNotOptimize(top);
    }
    state.counters["boards"] = static_cast<double>(t.boards.size());
}
BENCHMARK(BM_BoardListOneLevel)->Unit(benchmark::kMillisecond);

void BM_BoardListWholeTree(benchmark::State& state) {
    BoardTable t = manyBoards();
    for (auto _ : state) {
        BoardRows r = boardTreeRows(t, REF);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_BoardListWholeTree)->Unit(benchmark::kMillisecond);

// A fresh box in `dir` with the special boards, and an 800 x 600 window.
void openScratchStore(App& app, ScriptedUi& ui, const fs::path& dir) {
    fs::create_directories(dir);
    app.dataPath = dir.string() + "/";
    WindowGeometry g;
    g.width = 800;
    g.height = 600;
    ui.openMainWindow(g);
    activateBox(app, 0);
    makeSpecialBoards(app.boards);
}

// An App on a scratch data directory with one board of `count` messages: chains of
// replies 50 deep, some replies before their parents, some parents missing.
struct Store {
    fs::path dir;
    ScriptedUi ui;
    VirtualClock clock;
    // Declared after ui and clock because it is built from them: members are initialised in this
    // order and destroyed in reverse.
    App app{ui, clock};

    explicit Store(int count, std::size_t bodySize = 200, char fill = 'x') {
        dir = fs::temp_directory_path() / ("lv-view-bench-" + std::to_string(getpid()));
        openScratchStore(app, ui, dir);
        int board = *createBoard(app.boards, "/BENCH", 0, REF);
        AppendSessionPtr session = openAppendSession(app.box.messageDir);
        std::string body(bodySize, fill);
        for (std::size_t i = 70; i < body.size(); i += 72) {
            body[i] = '\r';
            body[i + 1] = '\n';
        }
        for (int i = 0; i < count; ++i) {
            IndexRecord r;
            r.arrival = REF + static_cast<PackedTimestamp>(i % 3);
            r.sender =
                "user" + std::to_string(i % 97) + "@box.zer (Benutzer " + std::to_string(i) + ")";
            r.messageId = "m" + std::to_string(i) + "@box.zer";
            if (i % 50 != 0 && i % 211 != 0) {
                r.reference = "m" + std::to_string(i % 17 == 0 ? i + 1 : i - 1) + "@box.zer";
            }
            r.subject = "Betreff einer Nachricht Nummer " + std::to_string(i);
            r.date = "20261201120000W+1";
            r.route = "box.zer";
            appendMessage(*session, app.boards.boards[static_cast<std::size_t>(board)], r, body);
        }
        closeAppendSession(std::move(session));
        app.currentBoard = board;
        loadMessageList(ui, app.messageList, app.box.messageDir,
                        app.boards.boards[static_cast<std::size_t>(board)]);
    }
    ~Store() {
        app.messageList = MessageList{};
        fs::remove_all(dir);
    }
};

void BM_MessageListThreaded(benchmark::State& state) {
    Store s(10000);
    const MessageList& list = s.app.messageList;
    for (auto _ : state) {
        std::vector<std::string> rows;
        rows.reserve(list.nodes.size());
        for (const ThreadRow& t : threadMessageList(list)) {
            rows.push_back(messageRowText(list, t.record, t.depth, s.app.currentBoard, REF));
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_MessageListThreaded)->Unit(benchmark::kMillisecond);

void BM_ThreadingOnly(benchmark::State& state) {
    Store s(10000);
    for (auto _ : state) {
        auto rows = threadMessageList(s.app.messageList);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ThreadingOnly)->Unit(benchmark::kMillisecond);

void BM_OpenOneMegabyteMessage(benchmark::State& state) {
    Store s(1, 1 << 20);
    s.app.viewLevel = ViewLevel::Message;
    s.app.currentMessage = 1;
    for (auto _ : state) {
        showCurrentMessage(s.app);
        drawView(s.app, 0);
    }
    state.counters["lines"] = static_cast<double>(s.app.browser.displayLine.size());
}
BENCHMARK(BM_OpenOneMegabyteMessage)->Unit(benchmark::kMillisecond);

// Every line holds DOS umlauts, so every piece goes through the code page converter.
void BM_OpenOneMegabyteMessageUmlauts(benchmark::State& state) {
    // Size and line breaks match the plain benchmark above, only the fill byte differs, so the two
    // times can be set against each other.
    Store s(1, 1 << 20, '\x84');
    s.app.viewLevel = ViewLevel::Message;
    s.app.currentMessage = 1;
    for (auto _ : state) {
        showCurrentMessage(s.app);
        drawView(s.app, 0);
    }
}
BENCHMARK(BM_OpenOneMegabyteMessageUmlauts)->Unit(benchmark::kMillisecond);

void BM_ScrollOneLine(benchmark::State& state) {
    Store s(1, 1 << 20);
    s.app.viewLevel = ViewLevel::Message;
    s.app.currentMessage = 1;
    showCurrentMessage(s.app);
    drawView(s.app, 0);
    // Down and up take turns, so the view stays within a line of where it began and cannot run
    // into the end of the message, however many iterations are made.
    bool down = true;
    for (auto _ : state) {
        scrollView(s.app, down ? ScrollCode::LineDown : ScrollCode::LineUp);
        down = !down;
    }
}
BENCHMARK(BM_ScrollOneLine)->Unit(benchmark::kMicrosecond);

// --- big boards ---------------------------------------------------------------------------

// A board of `count` messages written straight into its files (the append path would take
// minutes for a million): every message refers to the one before it but one in 40 (a new
// thread), a reply in 20 arrives before its parent, a reference in 300 is missing.
struct BigBoard {
    fs::path dir;
    ScriptedUi ui;
    VirtualClock clock;
    App app{ui, clock};
    int board = 0;
    std::string indexPath;

    explicit BigBoard(int count) {
        dir = fs::temp_directory_path() /
              ("lv-view-big-" + std::to_string(getpid()) + "-" + std::to_string(count));
        openScratchStore(app, ui, dir);
        board = *createBoard(app.boards, "/BIG", 0, REF);
        const Board& b = app.boards.boards[static_cast<std::size_t>(board)];
        std::string index;
        std::string bodies;
        const std::string body = "Text einer Nachricht.\r\n";
        for (int i = 0; i < count; ++i) {
            IndexRecord r;
            r.bodyOffset = static_cast<std::uint32_t>(bodies.size());
            r.bodyLength = static_cast<std::uint32_t>(body.size());
            bodies += body;
            r.arrival = REF + static_cast<PackedTimestamp>(i % 3);
            r.recipients = {"/BIG"};
            r.sender = "user" + std::to_string(i % 97) + "@box.zer (Benutzer " +
                       std::to_string(i % 1000) + ")";
            r.messageId = "m" + std::to_string(i) + "@box.zer";
            if (i % 40 != 0) {
                const int parent = i % 20 == 0 ? i + 1 : i - 1;
                r.reference = i % 300 == 7 ? "fehlt" + std::to_string(i) + "@box.zer"
                                           : "m" + std::to_string(parent) + "@box.zer";
            }
            r.subject = "Betreff einer Nachricht Nummer " + std::to_string(i);
            r.date = "20261201120000W+1";
            r.route = "box.zer";
            const std::size_t at = index.size();
            index += "  ";
            const std::size_t length = appendIndexRecord(index, r);
            index[at] = static_cast<char>(length & 0xFF);
            index[at + 1] = static_cast<char>(length >> 8);
        }
        indexPath = indexFilePath(app.box.messageDir, b.boardId);
        store::replaceFileAtomically(indexPath, index);
        store::replaceFileAtomically(bodyFilePath(app.box.messageDir, b.boardId), bodies);
        saveBoardList(app.box.boardList, app.boards);
    }
    ~BigBoard() {
        app.messageList = MessageList{};
        fs::remove_all(dir);
    }
};

// One board per size for the whole run: the million takes seconds to write.
BigBoard& bigBoard(int count) {
    static std::map<int, std::unique_ptr<BigBoard>> made;
    std::unique_ptr<BigBoard>& b = made[count];
    if (!b) {
        b = std::make_unique<BigBoard>(count);
    }
    return *b;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reference: the index file read whole into memory, as cat reads it.
double readIndexSeconds(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    const store::OpenFile f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string bytes;
    store::readWholeFd(f.fd(), bytes);
    benchmark::DoNotOptimize(bytes.data());
    return secondsSince(start);
}

// Opening the board from the board list as Enter does: load, thread, and the rows a
// window of 40 lines shows. Reported per iteration; `ratio` divides by the index read
// of the same iteration.
void BM_OpenBigBoard(benchmark::State& state) {
    BigBoard& big = bigBoard(static_cast<int>(state.range(0)));
    App& app = big.app;
    double opening = 0;
    double reading = 0;
    for (auto _ : state) {
        app.viewLevel = ViewLevel::BoardList;
        app.messageList = MessageList{};
        reading += readIndexSeconds(big.indexPath);
        const auto start = std::chrono::steady_clock::now();
        app.viewLevel = ViewLevel::MessageList;
        openBoard(app, big.board);
        refreshView(app);
        const int top = big.ui.listTopRow();
        for (int row = top; row < top + 40 && row < app.browser.rows.count; ++row) {
            benchmark::DoNotOptimize(app.browser.rows.text(row));
        }
        const double took = secondsSince(start);
        opening += took;
        state.SetIterationTime(took);
    }
    const auto n = static_cast<double>(state.range(0));
    state.counters["ns_per_msg"] = opening / static_cast<double>(state.iterations()) / n * 1e9;
    state.counters["index_ms"] = reading / static_cast<double>(state.iterations()) * 1e3;
    state.counters["ratio"] = opening / reading;
}
BENCHMARK(BM_OpenBigBoard)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Threading alone, per message, at the three sizes.
void BM_ThreadBigBoard(benchmark::State& state) {
    BigBoard& big = bigBoard(static_cast<int>(state.range(0)));
    loadMessageList(big.ui, big.app.messageList, big.app.box.messageDir,
                    big.app.boards.boards[static_cast<std::size_t>(big.board)]);
    for (auto _ : state) {
        auto rows = threadMessageList(big.app.messageList);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["ns_per_msg"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThreadBigBoard)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A program run to its end with its output to /dev/null, in seconds.
struct Run {
    double seconds = 0;
};

Run runToNull(std::vector<std::string> args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Run run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.seconds = secondsSince(start);
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// `lorivane-cli list` of the million board beside `cat` of its index, in turns; then
// the listing's peak memory, as time(1) reports it (a child started from this process
// would be charged with this process's own peak).
void BM_CliListBigBoard(benchmark::State& state) {
    BigBoard& big = bigBoard(static_cast<int>(state.range(0)));
    const std::string cli = LV_CLI_PROGRAM;
    double listing = 0;
    double reading = 0;
    for (auto _ : state) {
        reading += runToNull({"/bin/cat", big.indexPath}).seconds;
        const Run list = runToNull({cli, "--data", big.app.dataPath, "--box", "0", "list", "/BIG"});
        listing += list.seconds;
        state.SetIterationTime(list.seconds);
    }
    const std::string peakFile = (big.dir / "peak").string();
    runToNull({"/usr/bin/time", "-f", "%M", "-o", peakFile, cli, "--data", big.app.dataPath,
               "--box", "0", "list", "/BIG"});
    std::string peakKiB;
    store::readWholeFile(peakFile, peakKiB);
    state.counters["cat_ms"] = reading / static_cast<double>(state.iterations()) * 1e3;
    state.counters["ratio"] = listing / reading;
    state.counters["peak_MiB"] = std::atof(peakKiB.c_str()) / 1024.0;
}
BENCHMARK(BM_CliListBigBoard)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lv

BENCHMARK_MAIN();
