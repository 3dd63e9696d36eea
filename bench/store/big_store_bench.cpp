// SPDX-License-Identifier: GPL-3.0-or-later
// Big stores against reading the same bytes, each measured in the same run:
//   - the window's search over all boards (subject and sender, no hit) in 1,075,000
//     messages in 300 boards, beside reading the 300 index files;
//   - lorivane-cli search --body over the same boards (no hit), beside grep -c -F over
//     the 300 body files;
//   - the crunch of one board of 1,000,000 messages of which half expired, beside cp of
//     its two files and an fsync of the copies.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/box.h"
#include "bench_files.h"
#include "cli/search_command.h"
#include "platform/scripted/scripted_ui.h"
#include "store/crunch.h"
#include "store/messages.h"
#include "view/browser.h"
#include "view/navigation.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

using bench::BenchDir;
using bench::syncFile;

constexpr PackedTimestamp kReference = packTimestamp(2026, 12, 1, 0, 0, 0);
constexpr PackedTimestamp kOld = packTimestamp(2026, 1, 10, 9, 0, 0);
constexpr PackedTimestamp kRecent = packTimestamp(2026, 12, 20, 9, 0, 0);
// The dates fit kHoldDays: seen from kCrunchNow a message of kOld is 352 days old, past the 90
// days, and one of kRecent is 8 days old. Moving a date or the hold time across that limit changes
// how many messages BM_CrunchHalfExpired1M sees removed.
constexpr PackedTimestamp kCrunchNow = packTimestamp(2026, 12, 28, 12, 0, 0);
constexpr int kHoldDays = 90;

// Neither the two header patterns nor the word given to grep and the command line search occurs
// here or in the fields of messageRecord; adding such a word would give hits to searches that are
// meant to have none.
const char* const kWords[] = {"der",   "Nachricht", "Brett", "Antwort", "heute",   "Modem",
                              "Netz",  "Grüße",     "Anruf", "Point",   "Zeile",   "und",
                              "nicht", "Betreff",   "schon", "wieder",  "Frage",   "mit",
                              "Datei", "Server",    "Punkt", "ISDN",    "Version", "ein"};

// A body of about `size` bytes of words in lines, in the DOS code page.
std::string bodyText(unsigned seed, std::size_t size) {
    std::string body;
    unsigned x = seed * 2654435761u + 1;
    std::size_t line = 0;
    while (body.size() < size) {
        x = x * 1103515245u + 12345u;
        // The word comes from the upper bits, as the low bits of such a generator repeat after a
        // few steps. The sizeof quotient is the number of table entries, 24.
        const std::string word = kWords[(x >> 16) % (sizeof kWords / sizeof *kWords)];
        // The table holds the word in the encoding of the source; the DOS bytes replace it here.
        // The literal ends before the "e" because a hex escape takes in as many hex digits as
        // follow, and e is one.
        body += word == "Grüße" ? std::string("Gr\x81\xE1") + "e" : word;
        line += word.size() + 1;
        if (line > 64) {
            body += "\r\n";
            line = 0;
        } else {
            body += ' ';
        }
    }
    return body;
}

// Makes the fields from m, so message ids are distinct and threads are three long: 6 has no
// reference, 7 refers to A6 and 8 to A7, and the three share the subject number 2. The arrival is
// left to the caller.
IndexRecord messageRecord(int m, const std::string& board) {
    IndexRecord r;
    const std::string n = std::to_string(m);
    r.recipients = {board};
    r.sender = "Vorname Nachname <user" + std::to_string(m % 5000) + "@box" +
               std::to_string(m % 70) + ".zer.de>";
    r.messageId = "A" + n + "@box.zer.de";
    r.reference = m % 3 != 0 ? "A" + std::to_string(m - 1) + "@box.zer.de" : "";
    r.subject = (m % 3 != 0 ? "Re: " : "") + std::string("Frage zum Modem und zur Zeile ") +
                std::to_string(m / 3);
    r.date = "20261222153000W+1";
    r.route = "box.zer.de!hub.zer.de!gate.zer.de!other.box.de";
    r.extra[EXTRA_MAILER - 1] = "Lorivane 1.94";
    return r;
}

// --- search over 300 boards ---------------------------------------------------------

constexpr int kSearchBoards = 300;
// Dealt out in runs of 25, this makes 43,000 runs for 300 boards: the first 100 boards get 144
// runs (3,600 messages), the others 143 (3,575).
constexpr int kSearchMessages = 1075000;
constexpr std::size_t kSearchBody = 600;

// The directory is declared first and so destroyed last, after the App that works in it; ui and
// clock stand before app because its constructor takes them.
struct SearchStore {
    SearchStore() : app(ui, clock) {
        app.dataPath = dir.path;
        activateBox(app, 0);
        makeSpecialBoards(app.boards);
        std::vector<int> boards;
        for (int b = 0; b < kSearchBoards; ++b) {
            boards.push_back(*createBoard(app.boards, "/Z-NETZ/ALT/BRETT" + std::to_string(b),
                                          DEFAULT_HOLD_DAYS, kReference));
        }
        std::vector<std::string> bodies;
        for (unsigned k = 0; k < 64; ++k) {
            bodies.push_back(bodyText(k, kSearchBody));
        }
        AppendSessionPtr session = openAppendSession(app.box.messageDir);
        for (int m = 0; m < kSearchMessages; ++m) {
            // Runs of messages for one board, as a sorted buffer brings them.
            const int b = boards[static_cast<std::size_t>((m / 25) % kSearchBoards)];
            Board& board = app.boards.boards[static_cast<std::size_t>(b)];
            IndexRecord r = messageRecord(m, board.name);
            r.arrival = kRecent;
            appendMessage(*session, board, r, bodies[static_cast<std::size_t>(m) % 64]);
        }
        // The session is closed and the board list saved before anything is read back: the command
        // line search gets the data path and not this App, so it depends on what is on the disk.
        closeAppendSession(std::move(session));
        saveBoardList(app.box.boardList, app.boards);
        for (int b : boards) {
            const Board& board = app.boards.boards[static_cast<std::size_t>(b)];
            indexFiles.push_back(indexFilePath(app.box.messageDir, board.boardId));
            bodyFiles.push_back(bodyFilePath(app.box.messageDir, board.boardId));
        }
    }
    BenchDir dir;
    ScriptedUi ui;
    VirtualClock clock;
    App app;
    std::vector<std::string> indexFiles;
    std::vector<std::string> bodyFiles;
};

// Built at the first call and kept to the end of the program. The benchmarks call it ahead of
// their timed loop, so filing the messages falls outside the measured time.
SearchStore& searchStore() {
    static SearchStore s;
    return s;
}

std::uint64_t totalSize(const std::vector<std::string>& files) {
    std::uint64_t bytes = 0;
    for (const std::string& f : files) {
        bytes += fs::file_size(f);
    }
    return bytes;
}

void BM_ReadIndexFiles300Boards(benchmark::State& state) {
    SearchStore& s = searchStore();
    std::string buffer;
    for (auto _ : state) {
        for (const std::string& file : s.indexFiles) {
            const int fd = ::open(file.c_str(), O_RDONLY);
            buffer.resize(static_cast<std::size_t>(fs::file_size(file)));
            benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), 0));
            ::close(fd);
        }
    }
    state.counters["bytes"] = static_cast<double>(totalSize(s.indexFiles));
}
BENCHMARK(BM_ReadIndexFiles300Boards)->Unit(benchmark::kMillisecond);

// CTRL+S at the board list with patterns no message matches: every board is searched,
// and the view ends on the last one.
void BM_WindowSearchHeaders300Boards(benchmark::State& state) {
    SearchStore& s = searchStore();
    for (auto _ : state) {
        // A search leaves the view on the last board, so the level is put back each time;
        // otherwise the next iteration would begin there and not at the board list.
        s.app.viewLevel = ViewLevel::BoardList;
        s.app.browser.searchSubject = "*nirgends*";
        s.app.browser.searchSender = "*niemand*";
        search(s.app);
    }
    state.counters["messages"] = kSearchMessages;
}
BENCHMARK(BM_WindowSearchHeaders300Boards)->Unit(benchmark::kMillisecond);

void BM_GrepBodyFiles300Boards(benchmark::State& state) {
    SearchStore& s = searchStore();
    std::string command = "grep -c -F 'Leitungsstörung'";
    // One command names the 300 files, so an iteration pays for one shell and one grep. grep exits
    // with 1 when nothing matches, the outcome wanted here, so the status is consumed without a
    // test.
    for (const std::string& file : s.bodyFiles) {
        command += " '" + file + "'";
    }
    command += " >/dev/null";
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::system(command.c_str()));
    }
    state.counters["bytes"] = static_cast<double>(totalSize(s.bodyFiles));
}
BENCHMARK(BM_GrepBodyFiles300Boards)->Unit(benchmark::kMillisecond);

void BM_CliSearchBodies300Boards(benchmark::State& state) {
    SearchStore& s = searchStore();
    ScriptedUi ui;
    VirtualClock clock;
    StoreCliContext ctx(ui, clock);
    ctx.dataPath = s.dir.path;
    std::FILE* out = std::fopen("/dev/null", "w");
    ctx.out = out;
    for (auto _ : state) {
        if (cliSearch(ctx, {"--body", "Leitungsstörung"}) != CLI_OK) {
            state.SkipWithError("search failed");
        }
    }
    std::fclose(out);
}
BENCHMARK(BM_CliSearchBodies300Boards)->Unit(benchmark::kMillisecond);

// --- crunch of a board of 1,000,000 messages --------------------------------------------

constexpr int kCrunchMessages = 1000000;
constexpr std::size_t kCrunchBody = 500;

// Keeps an untouched pair of files in pristine/ and works on copies one directory up. pristine is
// built from dir.path, so dir has to be declared before it.
struct CrunchBoard {
    CrunchBoard() {
        board.name = "/Z-NETZ/ALT/GROSS";
        board.boardId = 5;
        board.holdDays = kHoldDays;
        fs::create_directory(pristine);
        std::vector<std::string> bodies;
        for (unsigned k = 0; k < 64; ++k) {
            bodies.push_back(bodyText(k, kCrunchBody));
        }
        AppendSessionPtr session = openAppendSession(pristine);
        for (int m = 0; m < kCrunchMessages; ++m) {
            IndexRecord r = messageRecord(m, board.name);
            // The first 500,000 messages are old and the rest recent, so what expires is one block
            // at the front of the board.
            r.arrival = m < kCrunchMessages / 2 ? kOld : kRecent;
            appendMessage(*session, board, r, bodies[static_cast<std::size_t>(m) % 64]);
        }
        closeAppendSession(std::move(session));
        files = {indexFilePath(pristine, board.boardId), bodyFilePath(pristine, board.boardId)};
    }
    // Puts the full board back, since a crunch leaves half of the messages. The file names are
    // kept, as crunchBoard gets the directory and the board to find them by. The sync writes the
    // fresh copies out beforehand, so that this does not fall into the time measured next.
    void restore() {
        for (const std::string& f : files) {
            fs::copy_file(f, dir.path + fs::path(f).filename().string(),
                          fs::copy_options::overwrite_existing);
        }
        ::sync();
    }
    BenchDir dir;
    std::string pristine = dir.path + "pristine/";
    Board board;
    std::vector<std::string> files;
};

CrunchBoard& crunchBoardStore() {
    static CrunchBoard b;
    return b;
}

void BM_CrunchHalfExpired1M(benchmark::State& state) {
    CrunchBoard& b = crunchBoardStore();
    ScriptedUi ui;
    MessageList list;
    for (auto _ : state) {
        state.PauseTiming();
        b.restore();
        state.ResumeTiming();
        if (crunchBoard(ui, list, b.dir.path, b.board, kCrunchNow) != kCrunchMessages / 2) {
            state.SkipWithError("crunch removed another number");
        }
    }
    state.counters["bytes"] = static_cast<double>(totalSize(b.files));
}
// A fixed count, because the library would pick one by the measured time, and the paused restore
// of both files is not part of that.
BENCHMARK(BM_CrunchHalfExpired1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CpAndFsyncBoardFiles1M(benchmark::State& state) {
    CrunchBoard& b = crunchBoardStore();
    for (auto _ : state) {
        state.PauseTiming();
        for (const std::string& f : b.files) {
            // Earlier copies go away while the clock stands, so cp creates its targets in each
            // iteration instead of truncating old ones.
            fs::remove(b.dir.path + fs::path(f).filename().string() + ".copy");
        }
        ::sync();
        state.ResumeTiming();
        for (const std::string& f : b.files) {
            const std::string to = b.dir.path + fs::path(f).filename().string() + ".copy";
            if (std::system(("cp '" + f + "' '" + to + "'").c_str()) != 0) {
                state.SkipWithError("cp failed");
            }
            syncFile(to);
        }
    }
}
BENCHMARK(BM_CpAndFsyncBoardFiles1M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lv

BENCHMARK_MAIN();
