// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting a large buffer against copying the same file, side by side in one run; and
// sorting it a second time into the store it filled.
//
// The buffer: 100,000 messages (about 100 MB), 1-3 recipients each, 500 boards of which
// 10 are mailing-list boards; crossposts, private mail and list mail mixed in.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/clock.h"
#include "platform/scripted/scripted_ui.h"
#include "store/boards.h"
#include "system/services.h"
#include "zconnect/header.h"
#include "zconnect/mapped_file.h"
#include "zconnect/sort.h"

namespace {

constexpr int kMessages = 100'000;
constexpr int kPlainBoards = 490;
constexpr int kListBoards = 10;

// Built once and shared by both benchmarks. `buffer` is the path of the file, not its content, and
// `boards` is a template: a sort works on a copy of it.
struct Workload {
    std::string dir;
    std::string buffer;
    lv::BoardTable boards;
    std::int64_t bytes = 0;
};

// Used for the recipients in the buffer and for the boards in the table, so that the two agree.
// The same holds for listAddress.
std::string boardName(int i) {
    return "/Z-NETZ/BRETT/B" + std::to_string(i);
}
std::string listAddress(int i) {
    return "liste" + std::to_string(i) + "@server.de";
}

// The text depends on the order of the draws. With the fixed seed it repeats from run to run, but
// another standard library may turn the same random numbers into other values.
std::string generateBuffer(std::mt19937& random) {
    std::uniform_int_distribution<int> board(0, kPlainBoards - 1);
    std::uniform_int_distribution<int> list(0, kListBoards - 1);
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int> length(300, 1300);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string out;
    // Room for 125 MB, so that the string does not grow and copy itself on the way: bodies average
    // 800 bytes, which leaves 450 a message for the header.
    out.reserve(static_cast<std::size_t>(kMessages) * 1250);
    for (int m = 0; m < kMessages; ++m) {
        // Of 100 values, 0-54 give one board, 55-69 a crosspost, 70-84 private mail and 85-99 list
        // mail.
        const int k = kind(random);
        std::string header;
        if (k < 55) {  // one board
            header += "EMP: " + boardName(board(random)) + "\r\n";
        } else if (k < 70) {  // crosspost to two or three boards
            // 55-61 give two boards, 62-69 three. Each board is drawn on its own, so a message can
            // name the same one twice.
            const int count = k < 62 ? 2 : 3;
            for (int i = 0; i < count; ++i) header += "EMP: " + boardName(board(random)) + "\r\n";
        } else if (k < 85) {  // private mail, sometimes with a second addressee
            header += "EMP: punkt@box.de (Der Punkt)\r\n";
            if (k < 75)
                header += "EMP: andere@box.de\r\n";
        } else {  // mailing-list mail
            // The recipient is the same address as in private mail; the list shows only in the
            // reply address.
            header += "EMP: punkt@box.de\r\nANTWORT-AN: " + listAddress(list(random)) + "\r\n";
        }
        header += "ABS: absender" + std::to_string(m % 977) + "@irgendwo.de (Name " +
                  std::to_string(m % 31) + ")\r\n";
        header += "MID: " + std::to_string(m) + "@irgendwo.de\r\n";
        // Points to an earlier message, 7 to 3 for example; only message 0 names itself.
        header += "BEZ: " + std::to_string(m / 2) + "@irgendwo.de\r\n";
        header += "BET: Betreff der Nachricht Nummer " + std::to_string(m) + "\r\n";
        header += "EDA: 19990201134507W+1\r\nROT: box!zwischen!irgendwo\r\n";
        header += "MAILER: Ein Programm 1.0\r\n";
        std::string body(static_cast<std::size_t>(length(random)), ' ');
        for (std::size_t i = 0; i < body.size(); ++i) {
            body[i] = i % 72 == 71 ? '\n' : static_cast<char>(letter(random));
        }
        // LEN has to be the exact size of the body: BM_ReadHeaders jumps that many bytes to find
        // the next header, and a wrong value would put it in the middle of a text.
        out += header + "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    return out;
}

Workload& workload() {
    // The first caller builds it, whichever benchmark that is. Both call it ahead of their timed
    // loop, so the building is not measured.
    static Workload w = [] {
        Workload made;
        made.dir = (std::filesystem::temp_directory_path() / "lv-sort-bench/").string();
        std::filesystem::remove_all(made.dir);
        std::filesystem::create_directories(made.dir);
        std::mt19937 random(1994);
        const std::string bytes = generateBuffer(random);
        made.buffer = made.dir + "puffer";
        std::FILE* f = std::fopen(made.buffer.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        made.bytes = static_cast<std::int64_t>(bytes.size());
        lv::makeSpecialBoards(made.boards);
        for (int i = 0; i < kListBoards; ++i) {
            // The name carries the list's address in angle brackets, the same one the generator
            // writes as ANTWORT-AN.
            lv::createBoard(made.boards,
                            ">> Liste " + std::to_string(i) + " <" + listAddress(i) + ">", 14, 0);
        }
        for (int i = 0; i < kPlainBoards; ++i) lv::createBoard(made.boards, boardName(i), 14, 0);
        return made;
    }();
    return w;
}

// The copy a program makes through its own buffer (30000 bytes, the store's copy size),
// beside the kernel-side copy of copyFileLong.
bool copyThroughBuffer(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = in != nullptr && out != nullptr;
    static char chunk[30000];
    while (ok) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, in);
        if (got == 0)
            break;
        ok = std::fwrite(chunk, 1, got, out) == got;
    }
    if (in != nullptr)
        std::fclose(in);
    // Closing writes out what stdio still holds, so a failure here fails the copy. The close
    // stands before `ok` in the condition so that it also happens after an earlier error.
    if (out != nullptr)
        ok = std::fclose(out) == 0 && ok;
    return ok;
}

double secondsOf(const std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An empty store for one round, with the sort over it.
struct RoundStore {
    RoundStore(const Workload& w, lv::Ui& ui, lv::Clock& clock)
        : boards(w.boards), ctx(ui, clock, boards) {
        const std::string store = w.dir + "daten/";
        std::filesystem::remove_all(store);
        std::filesystem::create_directories(store + "msgs0");
        ctx.dataPath = store;
        ctx.messageDir = store + "msgs0/";
        ctx.boardListPath = store + "lorb0.dat";
    }
    lv::BoardTable boards;
    lv::SortContext ctx;
};

// copyFileLong of the buffer after a sync, in seconds; the copy is removed afterwards.
double timedCopy(benchmark::State& state, const std::string& from, const std::string& to) {
    sync();
    const auto start = std::chrono::steady_clock::now();
    if (!lv::copyFileLong(from, to))
        state.SkipWithError("copy failed");
    const double seconds = secondsOf(start);
    std::filesystem::remove(to);
    return seconds;
}

// One iteration sorts the buffer into an empty store and copies the same file twice
// (copyFileLong, then through a user-space buffer); the reported time is the sort's,
// the counters give all three and the ratios.
void BM_SortAgainstCopy(benchmark::State& state) {
    Workload& w = workload();
    lv::ScriptedUi ui;
    lv::VirtualClock clock;
    double sortTotal = 0, copyTotal = 0, bufferedTotal = 0;
    int filings = 0;
    for (auto _ : state) {
        RoundStore round(w, ui, clock);
        lv::SortContext& ctx = round.ctx;
        const std::string copy = w.dir + "kopie";
        std::filesystem::remove(copy);

        // Write-back of the previous round's files would otherwise land in this one.
        sync();
        auto start = std::chrono::steady_clock::now();
        const lv::SortResult result = lv::sortBuffer(ctx, w.buffer);
        const double sortSeconds = secondsOf(start);

        const double copySeconds = timedCopy(state, w.buffer, copy);

        sync();
        start = std::chrono::steady_clock::now();
        if (!copyThroughBuffer(w.buffer, copy))
            state.SkipWithError("buffered copy failed");
        const double bufferedSeconds = secondsOf(start);

        if (result.status != lv::SortStatus::Sorted)
            state.SkipWithError("sort failed");
        state.SetIterationTime(sortSeconds);
        sortTotal += sortSeconds;
        copyTotal += copySeconds;
        bufferedTotal += bufferedSeconds;
        filings = result.filings;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sort_ms"] = sortTotal / n * 1000;
    state.counters["copy_ms"] = copyTotal / n * 1000;
    state.counters["ratio"] = sortTotal / copyTotal;
    state.counters["buffered_copy_ms"] = bufferedTotal / n * 1000;
    state.counters["buffered_ratio"] = sortTotal / bufferedTotal;
    state.counters["filings"] = filings;
    state.counters["MB"] = static_cast<double>(w.bytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w.bytes);
}
BENCHMARK(BM_SortAgainstCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same buffer sorted a second time into the store the first sort filled (a buffer
// kept after a kill, or sent again by the box): every filing is found in its board's
// index and left out. The timed part is the second sort.
void BM_SortAgainAgainstCopy(benchmark::State& state) {
    Workload& w = workload();
    lv::ScriptedUi ui;
    lv::VirtualClock clock;
    double sortTotal = 0, copyTotal = 0;
    int duplicates = 0;
    for (auto _ : state) {
        RoundStore round(w, ui, clock);
        lv::SortContext& ctx = round.ctx;
        const std::string copy = w.dir + "kopie";
        std::filesystem::remove(copy);
        if (lv::sortBuffer(ctx, w.buffer).status != lv::SortStatus::Sorted)
            state.SkipWithError("first sort failed");

        sync();
        const auto start = std::chrono::steady_clock::now();
        const lv::SortResult result = lv::sortBuffer(ctx, w.buffer);
        const double sortSeconds = secondsOf(start);

        const double copySeconds = timedCopy(state, w.buffer, copy);

        if (result.status != lv::SortStatus::Sorted || result.filings != 0)
            state.SkipWithError("second sort filed something");
        state.SetIterationTime(sortSeconds);
        sortTotal += sortSeconds;
        copyTotal += copySeconds;
        duplicates = result.duplicates;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sort_ms"] = sortTotal / n * 1000;
    state.counters["copy_ms"] = copyTotal / n * 1000;
    state.counters["ratio"] = sortTotal / copyTotal;
    state.counters["duplicates"] = duplicates;
}
BENCHMARK(BM_SortAgainAgainstCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The header reader alone over the same buffer, skipping the bodies.
void BM_ReadHeaders(benchmark::State& state) {
    Workload& w = workload();
    lv::MappedFile file;
    if (!file.open(w.buffer))
        state.SkipWithError("map failed");
    const std::string_view bytes = file.bytes();
    lv::HeaderFields fields;
    for (auto _ : state) {
        std::size_t pos = 0;
        int messages = 0;
        while (pos < bytes.size()) {
            // Moves pos past the header to the start of the body.
            lv::readHeader(bytes, pos, fields);
            // A length beyond the end of the file is cut to what is left: with 500 bytes remaining
            // and a LEN of 800, pos lands on the end and the loop stops.
            pos += std::min<std::size_t>(fields.bodyLength, bytes.size() - pos);
            ++messages;
        }
        benchmark::DoNotOptimize(messages);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w.bytes);
}
BENCHMARK(BM_ReadHeaders)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
