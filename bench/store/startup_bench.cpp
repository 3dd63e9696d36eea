// Start-up with a full board table (14,000 boards, a few messages each), measured at its
// two entry points:
//   - the window program after the splash: the board list is loaded, the store opened
//     by the lock holder, and every board's counts read (loadBoards + refreshCounts);
//   - `lorivane-cli boards`, which reads beside the program without the lock.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/box.h"
#include "cli/store_commands.h"
#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"
#include "view/browser.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

// With the flag rule below, messages 0 and 2 of each board are marked read and 1 and 3 are left
// unread.
constexpr int kMessagesPerBoard = 4;
// The reference date lies nine days before the arrival date. It is used both to create the boards
// and, later, as the date set for each measured start-up.
constexpr PackedTimestamp kReference = packTimestamp(2026, 12, 1, 0, 0, 0);
constexpr PackedTimestamp kArrival = packTimestamp(2026, 12, 10, 9, 30, 0);

// A data directory with box 0's board list and message files, removed at the end.
struct FullStore {
    FullStore() {
        std::string pattern = (fs::temp_directory_path() / "lvbench-XXXXXX").string();
        // mkdtemp replaces the six X in place, so the string must be writable and holds the real
        // directory name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dataPath = pattern + "/";
        App app(ui, clock);
        app.dataPath = dataPath;
        // The data path has to be set by now, and the message directory and board list path are
        // read from app.box only after this call.
        activateBox(app, 0);
        makeSpecialBoards(app.boards);
        AppendSessionPtr session = openAppendSession(app.box.messageDir);
        for (int i = FIRST_USER_BOARD; i < MAX_BOARDS; ++i) {
            // Board 1234 becomes /Z-NETZ/GRUPPE12/BRETT1234, so a group holds at most 100 boards.
            const std::string name =
                "/Z-NETZ/GRUPPE" + std::to_string(i / 100) + "/BRETT" + std::to_string(i);
            // The reference is taken anew for each board and used only until the next createBoard
            // call, which may move the table's elements.
            Board& board = app.boards.boards[static_cast<std::size_t>(
                *createBoard(app.boards, name, DEFAULT_HOLD_DAYS, kReference))];
            for (int m = 0; m < kMessagesPerBoard; ++m) {
                IndexRecord r;
                r.recipients = {name};
                r.sender = "Vorname Nachname <user" + std::to_string(m) + "@box.zer.de>";
                r.messageId = "M" + std::to_string(i) + "." + std::to_string(m) + "@box.zer.de";
                r.subject = "Betreff einer typischen Nachricht";
                r.date = "20261210093000W+1";
                r.route = "box.zer.de!hub.zer.de";
                r.arrival = kArrival;
                r.flags = m % 2 == 0 ? FLAG_READ : 0;
                appendMessage(*session, board, r, std::string(1500, 'x'));
            }
        }
        closeAppendSession(std::move(session));
        // Saved after the loop, so that the list on disk names every board created above.
        saveBoardList(app.box.boardList, app.boards);
    }
    ~FullStore() { fs::remove_all(dataPath); }
    std::string dataPath;
    ScriptedUi ui;
    VirtualClock clock;
};

// Built on the first call, before that benchmark's timed loop starts, then shared by both
// benchmarks. The directory goes when the static object is destroyed at exit.
FullStore& fullStore() {
    static FullStore store;
    return store;
}

void BM_WindowStartUpAfterSplash14000Boards(benchmark::State& state) {
    FullStore& store = fullStore();
    ScriptedUi ui;
    VirtualClock clock;
    App app(ui, clock);
    app.dataPath = store.dataPath;
    // The lock is taken once, outside the timed loop, so neither it nor activateBox counts towards
    // the result.
    if (!app.lock.acquire(app.dataPath)) {
        state.SkipWithError("data directory locked");
        return;
    }
    activateBox(app, 0);
    app.settings.point.referenceDate = kReference;
    // Each pass reloads the list into the same App and then reads the counts of the boards just
    // loaded.
    for (auto _ : state) {
        loadBoards(app);
        refreshCounts(app);
    }
    state.counters["boards"] = static_cast<double>(app.boards.boards.size());
    state.counters["newOfLast"] = app.boards.boards.back().newCount;
}
BENCHMARK(BM_WindowStartUpAfterSplash14000Boards)->Unit(benchmark::kMillisecond);

void BM_CliBoards14000Boards(benchmark::State& state) {
    FullStore& store = fullStore();
    ScriptedUi ui;
    VirtualClock clock;
    StoreCliContext ctx(ui, clock);
    ctx.dataPath = store.dataPath;
    ctx.referenceDate = kReference;
    // The listing is still formatted and written, but no terminal speed enters the timing.
    std::FILE* out = std::fopen("/dev/null", "w");
    ctx.out = out;
    for (auto _ : state) {
        if (cliBoards(ctx) != CLI_OK) {
            state.SkipWithError("boards failed");
        }
    }
    std::fclose(out);
}
BENCHMARK(BM_CliBoards14000Boards)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lv

BENCHMARK_MAIN();
