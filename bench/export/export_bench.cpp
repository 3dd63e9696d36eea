// SPDX-License-Identifier: GPL-3.0-or-later
// The export of 100,000 messages (ten boards of 10,000 texts of about 1 KB in CP437, one
// in ten binary) into an mbox file and into a Maildir, beside cp of the same board files
// in the same run. The aim: an mbox export takes at most five times as long as the copy.
// An mbox file is flushed to the disk before it goes into place, which cp does not do:
// beside it, writing as many bytes in large blocks and flushing them, the least any
// export of the same file can take.
// A Maildir has one file per message: beside it, the plain making of the same files
// (written into tmp/, flushed once per batch as the export does, renamed into place) on
// one thread, and the aim is at most five times the copy and that together.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/board_export.h"
#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"

// Five timed runs share one message store, which store() builds on first use and keeps until the
// process ends. The two baselines that write plain files first run an untimed export to learn the
// byte count or the file list they must reproduce, so they follow the exporter's real output. Each
// iteration works in a fresh scratch directory, made and removed while the timer is paused.
// Failures go to SkipWithError, so that a broken run does not pass for a fast one.
extern char** environ;

namespace lv {
namespace {

namespace fs = std::filesystem;

constexpr int BOARDS = 10;
constexpr int MESSAGES_PER_BOARD = 10000;

// Owns a scratch directory for its lifetime. The benchmarks hold it in a unique_ptr so that they
// can choose when the costly removal happens.
struct BenchDir {
    BenchDir() {
        // mkdtemp overwrites the six X in place, so the pattern has to be a writable string.
        std::string pattern = (fs::temp_directory_path() / "lvbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        // The trailing slash lets callers append a file name directly; exportedMaildirFiles also
        // relies on it when it cuts off this prefix.
        path = pattern + "/";
    }
    ~BenchDir() { fs::remove_all(path); }
    std::string path;
};

std::string textBody(int m) {
    std::string body;
    // A line has 58 bytes plus the digits of m, and whole lines are added until 1000 is reached:
    // 17 lines for each m used here, from 1003 bytes (m = 0) to 1054 (m = 9999). The first literal
    // ends after \xE1 because the following "e" would be read as another hex digit.
    while (body.size() < 1000)
        body +=
            "Gr\x81\xE1"
            "e aus K\x94ln, Nachricht " +
            std::to_string(m) + ", eine Zeile wie viele andere.\r\n";
    return body;
}

// The store, made once for every benchmark of the run.
struct Store {
    Store() {
        makeSpecialBoards(table);
        for (int b = 0; b < BOARDS; ++b) {
            const int index = *createBoard(table, "/Z-NETZ/BENCH/B" + std::to_string(b), 0, 0);
            // One append session per board, closed before the next board is created.
            AppendSessionPtr session = openAppendSession(dir.path);
            for (int m = 0; m < MESSAGES_PER_BOARD; ++m) {
                IndexRecord r;
                const std::string n = std::to_string(b) + "-" + std::to_string(m);
                r.recipients = {table.boards[static_cast<std::size_t>(index)].name};
                r.sender = "user" + n + "@box.zer (Vorname M\x81ller)";
                r.messageId = "A" + n + "@box.zer";
                // Each message refers to the one before it, so a board forms a single reply chain
                // of 10,000; its first message has no reference.
                r.reference =
                    m > 0 ? "A" + std::to_string(b) + "-" + std::to_string(m - 1) + "@box.zer" : "";
                r.subject =
                    "Re: Gr\x81\xE1"
                    "e, Betreff Nummer " +
                    n;
                r.date = "20261222153000W+1";
                r.route = "box.zer!hub.zer!gate.zer";
                r.extra[EXTRA_MAILER - 1] = "Lorivane 1.94";
                r.flags = m % 3 == 0 ? FLAG_READ : 0;
                std::string body = textBody(m);
                if (m % 10 == 0) {
                    // Added with |= to keep the read flag set above: message 30 is both read and
                    // binary, message 10 only binary.
                    r.flags |= FLAG_BINARY;
                    // Length of the text part before the binary data: "Ein Bild im Anhang" is 18
                    // bytes, CR and LF make 20. It must change together with that text.
                    r.commentLength = 20;
                    r.subject = "bild" + n + ".png";
                    body = std::string("Ein Bild im Anhang\r\n") + std::string(1000, '\x89');
                }
                appendMessage(*session, table.boards[static_cast<std::size_t>(index)], r, body);
            }
            closeAppendSession(std::move(session));
            boards.push_back(index);
        }
    }
    // Declared first, so the directory exists before the constructor body writes the boards into
    // it.
    BenchDir dir;
    BoardTable table;
    std::vector<int> boards;
};

// The first caller pays for building the store, so benchmarks call this before their timed loop.
Store& store() {
    static Store s;
    return s;
}

void BM_CopyBoardFilesWithCp(benchmark::State& state) {
    Store& s = store();
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<BenchDir>();
        state.ResumeTiming();
        std::vector<std::string> words{"cp"};
        // cp gets no recursive option, so a subdirectory in the store would make it exit with an
        // error and the run be skipped.
        for (const fs::directory_entry& e : fs::directory_iterator(s.dir.path))
            words.push_back(e.path().string());
        words.push_back(target->path);
        std::vector<char*> argv;
        // The pointers refer into words, which must not grow from here on.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        // posix_spawnp returns an error number, not -1. A status other than 0 covers both a
        // failing exit code and death by a signal.
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("cp failed");
        // Removing the copy is not part of it.
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}

std::size_t exportedMboxSize() {
    // The export runs once. Its size is read before target goes out of scope and deletes the file.
    static const std::size_t size = [] {
        Store& s = store();
        ScriptedUi ui;
        BenchDir target;
        exportBoards(ui, s.dir.path, s.table, s.boards, ExportFormat::Mbox,
                     target.path + "alles.mbox", nullptr);
        return static_cast<std::size_t>(fs::file_size(target.path + "alles.mbox"));
    }();
    return size;
}

void BM_WriteSameBytesAndFlush(benchmark::State& state) {
    const std::size_t size = exportedMboxSize();
    const std::string block(1 << 20, 'x');
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<BenchDir>();
        state.ResumeTiming();
        const int fd = ::open((target->path + "alles.mbox").c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool ok = fd >= 0;
        for (std::size_t done = 0; ok && done < size; done += block.size()) {
            // The last block is cut to the remainder: 2.5 MiB go out as 1, 1 and 0.5 MiB. A short
            // write counts as a failure and ends the loop.
            const std::size_t n = std::min(block.size(), size - done);
            ok = ::write(fd, block.data(), n) == static_cast<ssize_t>(n);
        }
        ok = ok && ::fsync(fd) == 0;
        // The order of the tests closes an opened file even when writing or flushing failed.
        if (fd < 0 || ::close(fd) != 0 || !ok)
            state.SkipWithError("write failed");
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}

// The files of a Maildir export: their folders ("name/new" or "name/cur") and sizes.
struct MaildirFile {
    std::string folder;
    std::string state;
    std::size_t size = 0;
};

const std::vector<MaildirFile>& exportedMaildirFiles() {
    static const std::vector<MaildirFile> files = [] {
        Store& s = store();
        ScriptedUi ui;
        BenchDir target;
        exportBoards(ui, s.dir.path, s.table, s.boards, ExportFormat::Maildir,
                     target.path + "mail/", nullptr);
        std::vector<MaildirFile> out;
        for (const fs::directory_entry& e :
             fs::recursive_directory_iterator(target.path + "mail/")) {
            const fs::path dir = e.path().parent_path();
            // Leaves out directories and files lying outside new and cur.
            if (!e.is_regular_file() || (dir.filename() != "new" && dir.filename() != "cur"))
                continue;
            // A file target/mail/X/new/1 gives the folder "mail/X" and the state "new".
            out.push_back({dir.parent_path().string().substr(target.path.size()),
                           dir.filename().string(), static_cast<std::size_t>(e.file_size())});
        }
        return out;
    }();
    return files;
}

void BM_MakeSameMaildirFiles(benchmark::State& state) {
    const std::vector<MaildirFile>& files = exportedMaildirFiles();
    // Source of the bytes for each file, so it has to be at least as long as the largest one.
    const std::string bytes(1 << 20, 'x');
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<BenchDir>();
        state.ResumeTiming();
        // Flat pairs: the name in tmp at even positions, the final name right after it.
        std::vector<std::string> pending;
        std::string lastFolder;
        const int root = ::open(target->path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Flushes the whole file system holding root before renaming, so that a file gets its
        // final name only after its data was flushed.
        auto commit = [&] {
            ::syncfs(root);
            for (std::size_t i = 0; i < pending.size(); i += 2)
                if (::rename(pending[i].c_str(), pending[i + 1].c_str()) != 0)
                    state.SkipWithError("rename failed");
            pending.clear();
        };
        for (std::size_t i = 0; i < files.size(); ++i) {
            const MaildirFile& f = files[i];
            const std::string folder = target->path + f.folder + "/";
            // Saves repeated directory calls while consecutive files share a folder. A folder that
            // comes up again does no harm, since create_directories accepts existing ones.
            if (f.folder != lastFolder) {
                fs::create_directories(folder + "tmp");
                fs::create_directories(folder + "new");
                fs::create_directories(folder + "cur");
                lastFolder = f.folder;
            }
            // The index is unique across folders, so neither O_EXCL nor the rename meets an
            // existing name.
            const std::string name = std::to_string(i) + ".bench";
            const std::string from = folder + "tmp/" + name;
            const int fd = ::open(from.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 || ::write(fd, bytes.data(), f.size) != static_cast<ssize_t>(f.size) ||
                ::close(fd) != 0)
                state.SkipWithError("write failed");
            pending.push_back(from);
            pending.push_back(folder + f.state + "/" + name);
            if (pending.size() / 2 == MAILDIR_COMMIT_BATCH)
                commit();
        }
        // Renames the rest that did not fill a batch.
        commit();
        ::close(root);
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}

void exportRun(benchmark::State& state, ExportFormat format) {
    Store& s = store();
    ScriptedUi ui;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<BenchDir>();
        state.ResumeTiming();
        const std::string path =
            target->path + (format == ExportFormat::Mbox ? "alles.mbox" : "mail/");
        const ExportSummary summary =
            exportBoards(ui, s.dir.path, s.table, s.boards, format, path, nullptr);
        // An export that dropped messages would look faster, so the count must be the full
        // 100,000.
        if (summary.added != BOARDS * MESSAGES_PER_BOARD)
            state.SkipWithError("not every message exported");
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}

void BM_ExportMbox(benchmark::State& state) {
    exportRun(state, ExportFormat::Mbox);
}

void BM_ExportMaildir(benchmark::State& state) {
    exportRun(state, ExportFormat::Maildir);
}

// Iteration counts are fixed, so the library does not repeat these long runs to reach its minimum
// time.
BENCHMARK(BM_CopyBoardFilesWithCp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteSameBytesAndFlush)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportMbox)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MakeSameMaildirFiles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportMaildir)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lv

BENCHMARK_MAIN();
