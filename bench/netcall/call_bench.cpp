// SPDX-License-Identifier: GPL-3.0-or-later
// Whole net calls to lorivane-testbox over loopback, by lorivane-cli as a user starts
// them: the point sends a buffer of about the given size and the box sends one back, over
// the TCP modem and over telnet. In the same run, sz -> rz of the same two files over a
// socketpair, once each way, for comparison.
//
// Counters: call_s (the whole call: dialing, login, both transfers, unpacking and
// sorting), box_s (what the box itself spends: its packing pause), beyond_box_s (call_s
// - box_s), sz_rz_s (both files sz -> rz), sent_MB / received_MB (from the protocol
// file), and limit_s = 1.5 + 2 * sz_rz_s for comparing the large calls.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "zmodem_peer.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

constexpr int PACK_SECONDS = 1;
constexpr const char* TRANSPORTS[] = {"TCP", "TELNET"};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Printable text that zip shrinks little, in lines.
std::string noisyText(std::size_t size, std::uint32_t seed) {
    std::string text = test::randomBytes(size, seed);
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = (i % 72 == 71)
                      ? '\n'
                      : static_cast<char>('!' + static_cast<unsigned char>(text[i]) % 90);
    }
    return text;
}

// The box, started on a free port; its port once it listens.
struct Box {
    pid_t pid = -1;
    int port = 0;
    Box(const std::string& spool, bool telnet) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const std::string packSeconds = std::to_string(PACK_SECONDS);
            if (telnet) {
                execl(LV_TESTBOX, LV_TESTBOX, "--port", "0", "--spool", spool.c_str(), "--once",
                      "--pack-seconds", packSeconds.c_str(), "--telnet", nullptr);
            } else {
                execl(LV_TESTBOX, LV_TESTBOX, "--port", "0", "--spool", spool.c_str(), "--once",
                      "--pack-seconds", packSeconds.c_str(), nullptr);
            }
            _exit(127);
        }
        close(out[1]);
        std::FILE* in = fdopen(out[0], "r");
        if (in == nullptr || std::fscanf(in, "PORT %d", &port) != 1) {
            port = 0;
        }
        if (in != nullptr) {
            std::fclose(in);
        }
    }
    ~Box() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

long long loggedBytes(const std::string& log, const std::string& what) {
    long long total = 0;
    for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) {
        std::size_t start = log.rfind(' ', at - 2);
        total += std::stoll(log.substr(start + 1, at - start - 2));
    }
    return total;
}

// sz -> rz of one file over a socketpair, in seconds; negative when it failed.
double szToRz(const std::string& path) {
    test::TempDir target;
    const fs::path p(path);
    auto start = std::chrono::steady_clock::now();
    test::Peer sz({"sz", "-q", p.filename().string()}, p.parent_path().string());
    pid_t rz = test::spawnOn(sz.fd(), {"rz", "-q"}, target.path());
    close(sz.releaseFd());
    bool ok = test::waitFor(rz) == 0 && sz.finish() == 0;
    return ok ? secondsSince(start) : -1;
}

void BM_Call(benchmark::State& state) {
    const std::string transport = TRANSPORTS[state.range(0)];
    const std::size_t size = static_cast<std::size_t>(state.range(1)) << 20;
    double callTotal = 0, szRzTotal = 0;
    long long sent = 0, received = 0;
    for (auto _ : state) {
        test::TempDir data, spool, work;
        const std::string cli = std::string(LV_CLI) + " --data " + data.path();
        // The box's buffer: one message, stored uncompressed.
        const std::string body = noisyText(size, 3);
        test::writeFile(work.path() + "PUFFER",
                        "EMP: /BENCH/TEST\r\nABS: sysop@testbox.de\r\nBET: Gross\r\nMID: "
                        "b@testbox.de\r\nEDA: 20261222120000S+1\r\nROT: testbox\r\nLEN: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
        fs::create_directories(spool.path() + "PUNKT/out");
        // zip packs this text to about five sixths.
        test::writeFile(work.path() + "text.txt", noisyText(size * 6 / 5, 4));
        Box box(spool.path(), transport == "TELNET");
        bool ready =
            box.port > 0 &&
            run("zip -0 -j -q " + spool.path() + "PUNKT/out/PUFFER.ZIP " + work.path() +
                "PUFFER") &&
            run("echo geheim | " + cli + " box --name TESTBOX --domain .de --point PUNKT --user " +
                "bench --port " + transport + " --number 127.0.0.1:" + std::to_string(box.port) +
                " --password-stdin >/dev/null") &&
            run(cli + " compose --to /BENCH/TEST --subject Gross --text " + work.path() +
                "text.txt >/dev/null");
        if (!ready) {
            state.SkipWithError("setup failed");
            return;
        }
        auto start = std::chrono::steady_clock::now();
        bool called = run(cli + " call TESTBOX >/dev/null");
        const double seconds = secondsSince(start);
        const std::string log = test::readFile(data.path() + "lvlog.txt");
        if (!called || log.find("Netzanruf beendet") == std::string::npos) {
            state.SkipWithError("call failed");
            return;
        }
        state.SetIterationTime(seconds);
        callTotal += seconds;
        sent += loggedBytes(log, "Bytes versendet");
        received += loggedBytes(log, "Bytes empfangen");
        double there =
            szToRz(spool.path() + "PUNKT/in/" +
                   fs::directory_iterator(spool.path() + "PUNKT/in")->path().filename().string());
        double back = szToRz(spool.path() + "PUNKT/sent/PUFFER.ZIP");
        if (there < 0 || back < 0) {
            state.SkipWithError("sz -> rz failed");
            return;
        }
        szRzTotal += there + back;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["call_s"] = callTotal / runs;
    state.counters["box_s"] = PACK_SECONDS;
    state.counters["beyond_box_s"] = callTotal / runs - PACK_SECONDS;
    state.counters["sz_rz_s"] = szRzTotal / runs;
    state.counters["limit_s"] = 1.5 + 2 * szRzTotal / runs;
    state.counters["sent_MB"] = static_cast<double>(sent) / runs / (1 << 20);
    state.counters["received_MB"] = static_cast<double>(received) / runs / (1 << 20);
}

BENCHMARK(BM_Call)
    ->ArgNames({"telnet", "MB"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Call)
    ->ArgNames({"telnet", "MB"})
    ->Args({0, 100})
    ->Args({1, 100})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lv

BENCHMARK_MAIN();
