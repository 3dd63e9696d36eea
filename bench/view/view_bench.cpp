// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's lists and the message view at the sizes the program allows: 14000
// boards, 10000 messages with deep threads, a 1 MB message.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "app/app.h"
#include "app/box.h"
#include "platform/scripted/scripted_ui.h"
#include "view/board_rows.h"
#include "view/message_rows.h"
#include "view/message_view.h"
#include "view/threading.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

constexpr PackedTimestamp REF = packTimestamp(2026, 12, 1, 0, 0, 0);

BoardTable manyBoards() {
    BoardTable t;
    makeSpecialBoards(t);
    std::mt19937 rng(7);
    for (int g = 0; t.boards.size() < static_cast<std::size_t>(MAX_BOARDS); ++g) {
        for (int s = 0; s < 20 && t.boards.size() < static_cast<std::size_t>(MAX_BOARDS); ++s) {
            for (int b = 0; b < 35 && t.boards.size() < static_cast<std::size_t>(MAX_BOARDS); ++b) {
                Board board;
                board.name = "/NETZ" + std::to_string(g) + "/GRUPPE" + std::to_string(s) +
                             "/BRETT" + std::to_string(b);
                board.comment = "erstellt am: 01.12.2026";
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

// An App on a scratch data directory with one board of `count` messages: chains of
// replies 50 deep, some replies before their parents, some parents missing.
struct Store {
    fs::path dir;
    ScriptedUi ui;
    VirtualClock clock;
    App app{ui, clock};

    explicit Store(int count, std::size_t bodySize = 200, char fill = 'x') {
        dir = fs::temp_directory_path() / ("lv-view-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
        app.dataPath = dir.string() + "/";
        WindowGeometry g;
        g.width = 800;
        g.height = 600;
        ui.openMainWindow(g);
        activateBox(app, 0);
        makeSpecialBoards(app.boards);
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
        for (const ThreadRow& t : threadMessages(list.messageIds, list.references)) {
            rows.push_back(messageRowText(list, t.record, t.depth, s.app.currentBoard, REF));
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_MessageListThreaded)->Unit(benchmark::kMillisecond);

void BM_ThreadingOnly(benchmark::State& state) {
    Store s(10000);
    for (auto _ : state) {
        auto rows = threadMessages(s.app.messageList.messageIds, s.app.messageList.references);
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
    bool down = true;
    for (auto _ : state) {
        scrollView(s.app, down ? ScrollCode::LineDown : ScrollCode::LineUp);
        down = !down;
    }
}
BENCHMARK(BM_ScrollOneLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lv

BENCHMARK_MAIN();
