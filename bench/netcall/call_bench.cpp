// SPDX-License-Identifier: GPL-3.0-or-later
// Whole net calls to lorivane-testbox over loopback, by lorivane-cli as a user starts
// them: the point sends a buffer of about the given size and the box sends one back, over
// the TCP modem, over telnet and over ISDN through the CAPI stand-in (which passes blocks
// on at once), to a box that hangs up after its transfer and to one that keeps the line
// until the point hangs up. In the same run, sz -> rz of the same two files over a
// socketpair, once each way, and the zip of a file of the buffer's size alone.
//
// Counters: call_s (the whole call: writing and packing the buffer, dialing, login, both
// transfers, unpacking and sorting), box_s (what the box itself spends: its packing
// pause), beyond_box_s (call_s - box_s), sz_rz_s (both files sz -> rz), pack_s (the zip
// alone), target_s (what beyond_box_s should stay within: 0.5 s up to 1 MB, else
// 1.4 * sz_rz_s + pack_s), sent_MB / received_MB (from the protocol file).
//
// The 100 MB rows run only with --large (before the benchmark's own options).

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "zmodem_peer.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

constexpr int PACK_SECONDS = 1;
enum Transport { TCP, TELNET, CAPI };
constexpr const char* TRANSPORT_PORTS[] = {"TCP", "TELNET", "TCP"};
// The ISDN number the CAPI stand-in routes to the box.
constexpr const char* CAPI_NUMBER = "0301234";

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
    Box(const std::string& spool, bool telnet, bool awaitHangup) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const std::string packSeconds = std::to_string(PACK_SECONDS);
            std::vector<const char*> argv = {LV_TESTBOX,       "--port",           "0",
                                             "--spool",        spool.c_str(),      "--once",
                                             "--pack-seconds", packSeconds.c_str()};
            if (telnet) {
                argv.push_back("--telnet");
            }
            if (awaitHangup) {
                argv.push_back("--await-hangup");
            }
            argv.push_back(nullptr);
            execv(LV_TESTBOX, const_cast<char* const*>(argv.data()));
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

// The zip of `path` alone, in seconds; negative when it failed.
double packAlone(const std::string& path) {
    test::TempDir target;
    auto start = std::chrono::steady_clock::now();
    return run("zip -j -q " + target.path() + "a.zip " + path) ? secondsSince(start) : -1;
}

void BM_Call(benchmark::State& state) {
    const auto transport = static_cast<Transport>(state.range(0));
    const bool awaitHangup = state.range(1) != 0;
    const std::size_t size = static_cast<std::size_t>(state.range(2)) << 20;
    double callTotal = 0, szRzTotal = 0, packTotal = 0;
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
        Box box(spool.path(), transport == TELNET, awaitHangup);
        const std::string address = "127.0.0.1:" + std::to_string(box.port);
        if (transport == CAPI) {
            setenv("LORIVANE_CAPI_LIB", LV_FAKECAPI, 1);
            setenv("LORIVANE_FAKECAPI_ROUTE", (std::string(CAPI_NUMBER) + "=" + address).c_str(),
                   1);
        }
        const std::string line = transport == CAPI ? std::string(" --capi --number ") + CAPI_NUMBER
                                                   : std::string(" --comport --number ") + address;
        bool ready =
            box.port > 0 &&
            run("zip -0 -j -q " + spool.path() + "PUNKT/out/PUFFER.ZIP " + work.path() +
                "PUFFER") &&
            run("echo geheim | " + cli + " box --name TESTBOX --domain .de --point PUNKT --user " +
                "bench --port " + TRANSPORT_PORTS[transport] + line +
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
        const double packed = packAlone(work.path() + "text.txt");
        if (packed < 0) {
            state.SkipWithError("zip failed");
            return;
        }
        packTotal += packed;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["call_s"] = callTotal / runs;
    state.counters["box_s"] = PACK_SECONDS;
    state.counters["beyond_box_s"] = callTotal / runs - PACK_SECONDS;
    state.counters["sz_rz_s"] = szRzTotal / runs;
    state.counters["pack_s"] = packTotal / runs;
    state.counters["target_s"] =
        size <= (1u << 20) ? 0.5 : 1.4 * szRzTotal / runs + packTotal / runs;
    state.counters["sent_MB"] = static_cast<double>(sent) / runs / (1 << 20);
    state.counters["received_MB"] = static_cast<double>(received) / runs / (1 << 20);
}

void registerCalls(bool large) {
    std::vector<int> sizes = {1, 10};
    if (large) {
        sizes.push_back(100);
    }
    for (int size : sizes) {
        for (int transport : {TCP, TELNET, CAPI}) {
            for (int awaitHangup : {0, 1}) {
                benchmark::RegisterBenchmark("BM_Call", BM_Call)
                    ->ArgNames({"line", "await_hangup", "MB"})
                    ->Args({transport, awaitHangup, size})
                    ->Iterations(size >= 100 ? 1 : 3)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

}  // namespace
}  // namespace lv

int main(int argc, char** argv) {
    bool large = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--large") {
            large = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    lv::registerCalls(large);
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
