// SPDX-License-Identifier: GPL-3.0-or-later
// Store timings against plain copies of the same files, measured in the same run:
//   - loading the list of a board with 10,000 messages (never reads a body);
//   - compaction that removes every second message of a board;
//   - filing 100,000 messages (about 100 MB) through one append session;
//   - start-up with a full board table (14,000 boards, a few messages each) at its two
//     entry points: the window program after the splash (the board list loaded, the
//     store opened by the lock holder, every board's counts read: loadBoards +
//     refreshCounts) and `lorivane-cli boards`, which reads beside it without the lock.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/box.h"
#include "bench_files.h"
#include "cli/store_commands.h"
#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"
#include "view/browser.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

using bench::BenchDir;
using bench::syncFile;

// Message m refers to m - 1, so a board filed with numbers from 0 is one chain of replies: 3
// refers to A2, and 0 has no reference. The recipient is the same for any m; a caller that needs
// another, an arrival or flags sets them afterwards.
IndexRecord typicalRecord(int m) {
    IndexRecord r;
    const std::string n = std::to_string(m);
    r.recipients = {"/Z-NETZ/ALT/BENCHMARK"};
    r.sender = "Vorname Nachname <user" + n + "@box.zer.de>";
    r.messageId = "A" + n + "@box.zer.de";
    r.reference = m > 0 ? "A" + std::to_string(m - 1) + "@box.zer.de" : "";
    r.subject = "Re: Betreff einer typischen Nachricht Nummer " + n;
    r.date = "20261222153000W+1";
    r.route = "box.zer.de!hub.zer.de!gate.zer.de!other.box.de";
    r.extra[EXTRA_MAILER - 1] = "Lorivane 1.94";
    return r;
}

// One letter repeated, without line breaks, chosen by m % 26: 0 gives a, 27 gives b. There are
// thus 26 different texts of one size.
std::string bodyOf(int m, std::size_t size) {
    return std::string(size, static_cast<char>('a' + m % 26));
}

void fileBoard(const std::string& dir, Board& board, int count, std::size_t bodySize) {
    AppendSessionPtr session = openAppendSession(dir);
    for (int m = 0; m < count; ++m) {
        appendMessage(*session, board, typicalRecord(m), bodyOf(m, bodySize));
    }
    closeAppendSession(std::move(session));
}

// A copy by read and write through a 1 MiB buffer.
void copyByReadWrite(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string buffer(1 << 20, '\0');
    ssize_t n;
    // read gives 0 at the end of the file and -1 on an error, and both end the loop; so does a
    // write that takes fewer bytes than were read. Nothing is flushed to the disk here, so a
    // caller that wants the flush in its time adds syncFile.
    while ((n = ::read(in, buffer.data(), buffer.size())) > 0) {
        if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) {
            break;
        }
    }
    ::close(in);
    ::close(out);
}

// --- list loading --------------------------------------------------------------------

constexpr int kListMessages = 10000;

struct ListBoard {
    ListBoard() {
        board.name = "/Z-NETZ/ALT/BENCHMARK";
        board.boardId = 3;
        fileBoard(dir.path, board, kListMessages, 2000);
    }
    BenchDir dir;
    Board board;
};

ListBoard& listBoard() {
    static ListBoard b;
    return b;
}

void BM_LoadMessageList10000(benchmark::State& state) {
    ListBoard& b = listBoard();
    ScriptedUi ui;
    MessageList list;
    for (auto _ : state) {
        loadMessageList(ui, list, b.dir.path, b.board);
        benchmark::DoNotOptimize(recordCount(list));
        releaseMessageList(list);
    }
    state.counters["indexBytes"] =
        static_cast<double>(fs::file_size(indexFilePath(b.dir.path, b.board.boardId)));
}
BENCHMARK(BM_LoadMessageList10000)->Unit(benchmark::kMillisecond);

void BM_CopyIndexFile10000(benchmark::State& state) {
    ListBoard& b = listBoard();
    const std::string to = b.dir.path + "copy.inx";
    for (auto _ : state) {
        copyByReadWrite(indexFilePath(b.dir.path, b.board.boardId), to);
    }
}
BENCHMARK(BM_CopyIndexFile10000)->Unit(benchmark::kMillisecond);

// --- compaction ----------------------------------------------------------------------

constexpr int kCompactMessages = 40000;
constexpr std::size_t kCompactBody = 2500;  // about 100 MB of bodies

// Compaction changes the files it works on, so the full pair stays in pristine/ and restore copies
// it to where the next round needs it. dir is declared before pristine, whose initializer reads
// dir.path.
struct CompactBoard {
    CompactBoard() {
        board.boardId = 4;
        fs::create_directory(pristine);
        fileBoard(pristine, board, kCompactMessages, kCompactBody);
    }
    void restore(const std::string& to) {
        fs::copy_file(indexFilePath(pristine, 4), indexFilePath(to, 4),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(bodyFilePath(pristine, 4), bodyFilePath(to, 4),
                      fs::copy_options::overwrite_existing);
    }
    BenchDir dir;
    std::string pristine = dir.path + "pristine/";
    Board board;
};

CompactBoard& compactBoard() {
    static CompactBoard b;
    return b;
}

// Timed are the load, the marking and the compaction; the restore is not. The load belongs in the
// loop, because the marks are set in a list read from the restored files.
void BM_CompactRemovingHalf(benchmark::State& state) {
    CompactBoard& b = compactBoard();
    ScriptedUi ui;
    MessageList list;
    for (auto _ : state) {
        state.PauseTiming();
        b.restore(b.dir.path);
        state.ResumeTiming();
        loadMessageList(ui, list, b.dir.path, b.board);
        // Record numbers start at 1, so the bound is inclusive: 2, 4, up to 40,000 are marked,
        // 20,000 in number. Kept and removed messages alternate, so no two kept ones are
        // neighbours in the old files.
        for (int n = 2; n <= recordCount(list); n += 2) {
            list.deleteMark.insert(n);
        }
        if (compactCurrentBoard(ui, list, b.board) != CompactionResult::Compacted) {
            state.SkipWithError("compaction failed");
        }
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(bodyFilePath(b.pristine, 4)) +
                                                  fs::file_size(indexFilePath(b.pristine, 4)));
}
BENCHMARK(BM_CompactRemovingHalf)->Unit(benchmark::kMillisecond)->Iterations(5);

// Copy of both files of the board, read/write and kernel copy; the compaction also
// flushes its new files to the disk, so the read/write copy is given with fsync too.
void BM_CopyBoardFiles(benchmark::State& state) {
    CompactBoard& b = compactBoard();
    // The argument 0 or 1 given at the registration turns the flush off or on, so the two results
    // differ by the cost of fsync.
    const bool sync = state.range(0) != 0;
    for (auto _ : state) {
        for (const std::string& file :
             {indexFilePath(b.pristine, 4), bodyFilePath(b.pristine, 4)}) {
            const std::string to = b.dir.path + fs::path(file).filename().string() + ".copy";
            copyByReadWrite(file, to);
            if (sync) {
                syncFile(to);
            }
        }
    }
}
BENCHMARK(BM_CopyBoardFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_KernelCopyBoardFiles(benchmark::State& state) {
    CompactBoard& b = compactBoard();
    for (auto _ : state) {
        for (const std::string& file :
             {indexFilePath(b.pristine, 4), bodyFilePath(b.pristine, 4)}) {
            // The option is needed from the second iteration on, when the target exists; copy_file
            // throws without it.
            fs::copy_file(file, b.dir.path + fs::path(file).filename().string() + ".kcopy",
                          fs::copy_options::overwrite_existing);
        }
    }
}
BENCHMARK(BM_KernelCopyBoardFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

// --- filing ----------------------------------------------------------------------------

constexpr int kSortMessages = 100000;
constexpr std::size_t kSortBody = 1000;  // about 100 MB of bodies
// Runs of 20 make 5,000 runs, 25 for each of the 200 boards, so a board gets 500 messages and has
// its next run after 4,000.
constexpr int kSortBoards = 200;

void BM_File100000Messages(benchmark::State& state) {
    BenchDir dir;
    std::vector<Board> boards(kSortBoards);
    for (int i = 0; i < kSortBoards; ++i) {
        // The ids 10 to 209 are set by hand, as no board table is involved; they have to differ,
        // since the file names are made from them.
        boards[i].boardId = static_cast<std::uint32_t>(10 + i);
    }
    // Bodies and records are made ahead of the loop, so the time goes into appending and not into
    // building strings. Message 1,000 uses record 0 again, with body 12 (1,000 % 26).
    std::vector<std::string> bodies;
    for (int m = 0; m < 26; ++m) {
        bodies.push_back(bodyOf(m, kSortBody));
    }
    std::vector<IndexRecord> records;
    for (int m = 0; m < 1000; ++m) {
        records.push_back(typicalRecord(m));
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& entry : fs::directory_iterator(dir.path)) {
            fs::remove(entry.path());
        }
        state.ResumeTiming();
        AppendSessionPtr session = openAppendSession(dir.path);
        for (int m = 0; m < kSortMessages; ++m) {
            // Runs of messages for the same board, as a buffer sorted by the box brings.
            Board& board = boards[(m / 20) % kSortBoards];
            appendMessage(*session, board, records[m % records.size()], bodies[m % 26]);
        }
        if (!closeAppendSession(std::move(session))) {
            state.SkipWithError("filing failed");
        }
    }
}
BENCHMARK(BM_File100000Messages)->Unit(benchmark::kMillisecond)->Iterations(3);

// Writes 100 blocks of 1 MiB once, 104,857,600 bytes, close to the 100,000,000 bytes of bodies
// filed above. The inner block closes the file before the timed copies read it.
void BM_CopyBufferOf100MB(benchmark::State& state) {
    BenchDir dir;
    const std::string from = dir.path + "puffer";
    {
        const int fd = ::open(from.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 100; ++i) {
            if (::write(fd, block.data(), block.size()) < 0) {
                break;
            }
        }
        ::close(fd);
    }
    for (auto _ : state) {
        copyByReadWrite(from, dir.path + "copy");
    }
}
BENCHMARK(BM_CopyBufferOf100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- start-up with 14,000 boards -------------------------------------------------------

constexpr int kMessagesPerBoard = 4;
constexpr PackedTimestamp kReference = packTimestamp(2026, 12, 1, 0, 0, 0);
// Lies nine days after kReference, so the messages are later than the date the start-up benchmarks
// set as reference.
constexpr PackedTimestamp kArrival = packTimestamp(2026, 12, 10, 9, 30, 0);

// A data directory with box 0's board list and message files.
struct FullStore {
    // The App lives in the constructor alone; what remains are the files, which the benchmarks
    // below open by dir.path with an App or a context of their own. The board list therefore has
    // to be saved here, after the session is closed.
    FullStore() {
        ScriptedUi ui;
        VirtualClock clock;
        App app(ui, clock);
        app.dataPath = dir.path;
        activateBox(app, 0);
        makeSpecialBoards(app.boards);
        AppendSessionPtr session = openAppendSession(app.box.messageDir);
        // Goes on to MAX_BOARDS and so fills the table behind the special boards. For i = 1234 the
        // name is /Z-NETZ/GRUPPE12/BRETT1234.
        for (int i = FIRST_USER_BOARD; i < MAX_BOARDS; ++i) {
            const std::string name =
                "/Z-NETZ/GRUPPE" + std::to_string(i / 100) + "/BRETT" + std::to_string(i);
            Board& board = app.boards.boards[static_cast<std::size_t>(
                *createBoard(app.boards, name, DEFAULT_HOLD_DAYS, kReference))];
            for (int m = 0; m < kMessagesPerBoard; ++m) {
                // Four numbers per board keep the message ids distinct over the store: i = 1234
                // has 4936 to 4939. Its first message refers to 4935, which is filed in the board
                // before it.
                IndexRecord r = typicalRecord(i * kMessagesPerBoard + m);
                r.recipients = {name};
                r.arrival = kArrival;
                r.flags = m % 2 == 0 ? FLAG_READ : 0;
                appendMessage(*session, board, r, bodyOf(m, 1500));
            }
        }
        closeAppendSession(std::move(session));
        saveBoardList(app.box.boardList, app.boards);
    }
    BenchDir dir;
};

FullStore& fullStore() {
    static FullStore store;
    return store;
}

void BM_WindowStartUpAfterSplash14000Boards(benchmark::State& state) {
    FullStore& store = fullStore();
    ScriptedUi ui;
    VirtualClock clock;
    App app(ui, clock);
    app.dataPath = store.dir.path;
    // The window program works on its store as the lock holder, so the lock comes before the box.
    // If it is refused, the benchmark is reported as failed and the loop is not entered.
    if (!app.lock.acquire(app.dataPath)) {
        state.SkipWithError("data directory locked");
        return;
    }
    activateBox(app, 0);
    app.settings.point.referenceDate = kReference;
    for (auto _ : state) {
        // refreshCounts works on the table loadBoards has filled, so the order is fixed.
        loadBoards(app);
        refreshCounts(app);
    }
    state.counters["boards"] = static_cast<double>(app.boards.boards.size());
    // The count of the last board, a sign that the refresh got to the end of the table.
    state.counters["newOfLast"] = app.boards.boards.back().newCount;
}
BENCHMARK(BM_WindowStartUpAfterSplash14000Boards)->Unit(benchmark::kMillisecond);

void BM_CliBoards14000Boards(benchmark::State& state) {
    FullStore& store = fullStore();
    ScriptedUi ui;
    VirtualClock clock;
    StoreCliContext ctx(ui, clock);
    ctx.dataPath = store.dir.path;
    // The same date as in the window benchmark, so the two count against one reference.
    ctx.referenceDate = kReference;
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
