// SPDX-License-Identifier: GPL-3.0-or-later
// 50 MB of random data over a socketpair: our sender to rz, sz to our receiver, and sz
// to rz for comparison, each with lrzsz's default options and with -e (every control
// character escaped: a quarter of random bytes go out doubled); a batch of 300 small files from
// sz to our receiver and from our sender to rz, each beside sz to rz in the same run
// (ms_per_file of each, and the ratio); then
// our ends over the TCP modem and over ISDN through the CAPI stand-in, both calling rz or sz on
// loopback. Counters: MB/s of wall time, and CPU milliseconds per MB of each end (our process,
// sz, rz), so that our sender compares with sz and our receiver with rz.
//
// Our ends run on the call's own clock, so the protocol's fixed pauses (1 s before ZEOF, before
// ZFIN and before "OO" when sending, 2 s at the end; 1 s after ZEOF and 2 + 2 s at the
// end when receiving) last as long as they do in a call on a socket line: each ends once
// our output has left and the peer answered or stayed quiet (the one before ZEOF when
// sending and the one after ZEOF when receiving, where the peer says nothing until we
// speak, once our output has left). They sit outside the data
// phase, from the status "Sende Daten..." to "Sende End of File" (sending) or from
// "ZDATA10" to "EOF empfangen!" (receiving): data_MB_per_s is the rate over that
// phase, rest_s the average time of everything else (start, pauses, batch end).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "netcall/capi_transport.h"
#include "netcall/line.h"
#include "netcall/tcp_modem.h"
#include "netcall/zmodem_receive.h"
#include "netcall/zmodem_send.h"
#include "platform/clock.h"
#include "platform/scripted/scripted_ui.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "zmodem_peer.h"

namespace lv {
namespace {

constexpr std::size_t DATA_SIZE = 50u << 20;
constexpr double DATA_MB = static_cast<double>(DATA_SIZE) / (1 << 20);

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the time of the statuses that open and close the data phase.
class PhaseScreen final : public TransferScreen {
  public:
    PhaseScreen(std::string_view first, std::string_view last) : first_(first), last_(last) {}
    void open(std::string_view) override {}
    void show(ScreenLine line, std::string_view text) override {
        if (line != ScreenLine::Status) {
            return;
        }
        text = text.substr(0, text.find_last_not_of(' ') + 1);
        if (text == first_ && !started_) {
            start_ = std::chrono::steady_clock::now();
            started_ = true;
        } else if (text == last_ && started_ && seconds_ == 0) {
            seconds_ = secondsSince(start_);
        }
    }
    double seconds() const { return seconds_; }

  private:
    std::string_view first_;
    std::string_view last_;
    bool started_ = false;
    std::chrono::steady_clock::time_point start_;
    double seconds_ = 0;
};

double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double s = 0;
    for (const timeval& t : {usage.ru_utime, usage.ru_stime}) {
        s += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    }
    return s;
}

struct Source {
    test::TempDir dir;
    Source() { test::writeFile(dir.path() + "data.bin", test::randomBytes(DATA_SIZE, 42)); }
};

Source& source() {
    static Source s;
    return s;
}

// CPU seconds of one transfer, by end.
struct Cpu {
    double ours = 0;
    double sz = 0;
    double rz = 0;
    double dataPhase = 0;  // seconds; 0 when the transfer has no phase marks (sz to rz)
};

template <typename Transfer>
void measure(benchmark::State& state, Transfer transfer) {
    source();  // the data is made before anything is measured
    Cpu total;
    double wallTotal = 0;
    for (auto _ : state) {
        test::TempDir target;
        Cpu cpu;
        double ownBefore = ownCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        bool ok = transfer(target.path(), cpu);
        double wall = secondsSince(start);
        cpu.ours = ownCpuSeconds() - ownBefore;
        if (!ok || test::readFile(target.path() + "data.bin").size() != DATA_SIZE) {
            state.SkipWithError("transfer failed");
            return;
        }
        state.SetIterationTime(wall);
        wallTotal += wall;
        total.ours += cpu.ours;
        total.sz += cpu.sz;
        total.rz += cpu.rz;
        total.dataPhase += cpu.dataPhase;
    }
    double runs = static_cast<double>(state.iterations());
    double mb = DATA_MB * runs;
    state.counters["MB_per_s"] = mb / wallTotal;
    if (total.ours > 0.01 * runs) {
        state.counters["ours_cpu_ms_per_MB"] = total.ours * 1000 / mb;
    }
    if (total.sz > 0) {
        state.counters["sz_cpu_ms_per_MB"] = total.sz * 1000 / mb;
    }
    if (total.rz > 0) {
        state.counters["rz_cpu_ms_per_MB"] = total.rz * 1000 / mb;
    }
    if (total.dataPhase > 0) {
        state.counters["data_MB_per_s"] = mb / total.dataPhase;
        state.counters["rest_s"] = (wallTotal - total.dataPhase) / runs;
    }
}

// Our sender's batch of data.bin, its data phase timed; true when it went well.
bool ourSend(Line& line, Clock& clock, Cpu& cpu) {
    PhaseScreen screen("Sende Daten...", "Sende End of File");
    ZmodemState z(line, clock, screen, {});
    int failed = zmodemSendBatch(z, {source().dir.path() + "data.bin"});
    cpu.dataPhase = screen.seconds();
    return failed == 0;
}

// Our receiver's batch into `target`, its data phase timed.
bool ourReceive(Line& line, Clock& clock, const std::string& target, Cpu& cpu) {
    PhaseScreen screen("ZDATA10", "EOF empfangen!");
    ZmodemState z(line, clock, screen, {});
    ReceiveOptions options;
    options.targetDir = target;
    int failed = zmodemReceive(z, options);
    cpu.dataPhase = screen.seconds();
    return failed == 0;
}

// lrzsz's command with the row's options.
std::vector<std::string> peerCommand(std::vector<std::string> argv,
                                     const std::vector<std::string>& options) {
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
}

const std::vector<std::string> PEER_DEFAULTS;
const std::vector<std::string> PEER_ESCAPED = {"-e"};

void BM_OurSendToRz(benchmark::State& state, const std::vector<std::string>& options) {
    measure(state, [&options](const std::string& target, Cpu& cpu) {
        test::Peer rz(peerCommand({"rz", "-q"}, options), target);
        FdLine line(rz.fd());
        SteadyClock clock;
        bool ok = ourSend(line, clock, cpu);
        return rz.finish(&cpu.rz) == 0 && ok;
    });
}

void BM_SzToOurReceive(benchmark::State& state, const std::vector<std::string>& options) {
    measure(state, [&options](const std::string& target, Cpu& cpu) {
        test::Peer sz(peerCommand({"sz", "-q", "data.bin"}, options), source().dir.path());
        FdLine line(sz.fd());
        SteadyClock clock;
        bool ok = ourReceive(line, clock, target, cpu);
        return sz.finish(&cpu.sz) == 0 && ok;
    });
}

void BM_SzToRz(benchmark::State& state, const std::vector<std::string>& options) {
    measure(state, [&options](const std::string& target, Cpu& cpu) {
        test::Peer sz(peerCommand({"sz", "-q", "data.bin"}, options), source().dir.path());
        pid_t rz = test::spawnOn(sz.fd(), peerCommand({"rz", "-q"}, options), target);
        close(sz.releaseFd());
        bool rzOk = test::waitFor(rz, &cpu.rz) == 0;
        return sz.finish(&cpu.sz) == 0 && rzOk;
    });
}

// 300 files of 100 to 400 bytes: what a file costs beyond its data.
constexpr int BATCH_FILES = 300;

struct Batch {
    test::TempDir dir;
    std::vector<std::string> argv = {"sz", "-q"};
    Batch() {
        for (int i = 0; i < BATCH_FILES; ++i) {
            const std::string name = "f" + std::to_string(1000 + i) + ".dat";
            test::writeFile(dir.path() + name, test::randomBytes(100 + i, 100 + i));
            argv.push_back(name);
        }
    }
};

Batch& batch() {
    static Batch b;
    return b;
}

// Who sends the batch to whom.
enum class BatchEnds { SzToOurs, OursToRz, SzToRz };

// Wall seconds of one batch; negative when it failed.
double batchSeconds(BatchEnds ends) {
    test::TempDir target;
    auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (ends == BatchEnds::OursToRz) {
        test::Peer rz({"rz", "-q"}, target.path());
        FdLine line(rz.fd());
        SteadyClock clock;
        test::RecordingScreen screen;
        ZmodemState z(line, clock, screen, {});
        std::vector<std::string> paths;
        for (std::size_t i = 2; i < batch().argv.size(); ++i) {
            paths.push_back(batch().dir.path() + batch().argv[i]);
        }
        ok = zmodemSendBatch(z, paths) == 0;
        ok = rz.finish() == 0 && ok;
    } else {
        test::Peer sz(batch().argv, batch().dir.path());
        if (ends == BatchEnds::SzToOurs) {
            FdLine line(sz.fd());
            SteadyClock clock;
            test::RecordingScreen screen;
            ZmodemState z(line, clock, screen, {});
            ReceiveOptions options;
            options.targetDir = target.path();
            std::vector<std::string> received;
            ok = zmodemReceive(z, options, &received) == 0 &&
                 received.size() == static_cast<std::size_t>(BATCH_FILES);
        } else {
            pid_t rz = test::spawnOn(sz.fd(), {"rz", "-q"}, target.path());
            close(sz.releaseFd());
            ok = test::waitFor(rz) == 0;
        }
        ok = sz.finish() == 0 && ok;
    }
    double seconds = secondsSince(start);
    return ok ? seconds : -1;
}

// Our end against lrzsz in the same run: `ours` timed, `theirs` as the comparison, as ms
// per file and their ratio.
void batchAgainst(benchmark::State& state, BatchEnds ours, const char* theirName) {
    batch();
    double oursTotal = 0;
    double theirsTotal = 0;
    for (auto _ : state) {
        const double oursSeconds = batchSeconds(ours);
        const double theirSeconds = batchSeconds(BatchEnds::SzToRz);
        if (oursSeconds < 0 || theirSeconds < 0) {
            state.SkipWithError("transfer failed");
            return;
        }
        state.SetIterationTime(oursSeconds);
        oursTotal += oursSeconds;
        theirsTotal += theirSeconds;
    }
    const double files = BATCH_FILES * static_cast<double>(state.iterations());
    state.counters["ours_ms_per_file"] = oursTotal * 1000 / files;
    state.counters[std::string(theirName) + "_ms_per_file"] = theirsTotal * 1000 / files;
    state.counters[std::string("ours_over_") + theirName] = oursTotal / theirsTotal;
}

// sz to our receiver, beside sz to rz.
void BM_BatchFromSzOursAndRz(benchmark::State& state) {
    batchAgainst(state, BatchEnds::SzToOurs, "rz");
}

// Our sender to rz, beside sz to rz.
void BM_BatchToRzOursAndSz(benchmark::State& state) {
    batchAgainst(state, BatchEnds::OursToRz, "sz");
}

// The same ends over the two lines of a call to a box on loopback: the TCP modem, and
// ISDN through the CAPI stand-in (each block confirmed at once), whose 2048-byte blocks
// with at most two unconfirmed are the limit.
enum class Dial { TcpModem, Capi };

class Exchange {
  public:
    Exchange() {
        int port = 0;
        listening_ = test::listenOnLoopback(port);
        address_ = "127.0.0.1:" + std::to_string(port);
        setenv("LORIVANE_CAPI_LIB", LV_FAKECAPI, 1);
        setenv("LORIVANE_FAKECAPI_ROUTE", ("0301234=" + address_).c_str(), 1);
    }
    ~Exchange() { close(listening_); }
    const std::string& address() const { return address_; }
    int answer() { return accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC); }

  private:
    int listening_ = -1;
    std::string address_;
};

Exchange& exchange() {
    static Exchange e;
    return e;
}

// Dials the exchange, starts `argv` in `workDir` on the answering end and runs `transfer`
// on the line; true when both ended well.
template <typename Transfer>
bool overLine(Dial dial, const std::vector<std::string>& argv, const std::string& workDir,
              double* peerCpu, Transfer transfer) {
    ScriptedUi ui;
    SteadyClock clock;
    CallState call;
    CallContext ctx{ui, clock, call, workDir};
    std::uint16_t messageNumber = 0;
    std::unique_ptr<Transport> line;
    if (dial == Dial::Capi) {
        auto capi = std::make_unique<CapiTransport>(ctx, messageNumber);
        if (!capi->open(0, false) || !capi->connectCapi("0301234", "")) {
            return false;
        }
        line = std::move(capi);
    } else {
        auto modem = std::make_unique<TcpModem>();
        modem->open(0, false);
        modem->write("ATD" + exchange().address() + "\r");
        std::string answer;
        char c = 0;
        while (answer.find("CONNECT") == std::string::npos) {
            if (modem->read(&c, 1) == 1) {
                answer += c;
            } else {
                clock.idle(1);
            }
        }
        line = std::move(modem);
    }
    const int far = exchange().answer();
    const pid_t peer = test::spawnOn(far, argv, workDir);
    close(far);
    const bool ok = transfer(*line, clock);
    if (auto* capi = dynamic_cast<CapiTransport*>(line.get())) {
        capi->disconnectCapi();
    }
    line->close();
    return test::waitFor(peer, peerCpu) == 0 && ok;
}

void sendOver(benchmark::State& state, Dial dial) {
    measure(state, [dial](const std::string& target, Cpu& cpu) {
        return overLine(dial, {"rz", "-q"}, target, &cpu.rz,
                        [&](Line& line, Clock& clock) { return ourSend(line, clock, cpu); });
    });
}

void receiveOver(benchmark::State& state, Dial dial) {
    measure(state, [dial](const std::string& target, Cpu& cpu) {
        return overLine(
            dial, {"sz", "-q", source().dir.path() + "data.bin"}, target, &cpu.sz,
            [&](Line& line, Clock& clock) { return ourReceive(line, clock, target, cpu); });
    });
}

void BM_OurSendToRzOverTcpModem(benchmark::State& state) {
    sendOver(state, Dial::TcpModem);
}
void BM_OurSendToRzOverCapi(benchmark::State& state) {
    sendOver(state, Dial::Capi);
}
void BM_SzToOurReceiveOverTcpModem(benchmark::State& state) {
    receiveOver(state, Dial::TcpModem);
}
void BM_SzToOurReceiveOverCapi(benchmark::State& state) {
    receiveOver(state, Dial::Capi);
}

BENCHMARK_CAPTURE(BM_OurSendToRz, defaults, PEER_DEFAULTS)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OurSendToRz, escaped, PEER_ESCAPED)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SzToOurReceive, defaults, PEER_DEFAULTS)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SzToOurReceive, escaped, PEER_ESCAPED)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SzToRz, defaults, PEER_DEFAULTS)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SzToRz, escaped, PEER_ESCAPED)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchFromSzOursAndRz)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchToRzOursAndSz)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurSendToRzOverTcpModem)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurSendToRzOverCapi)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SzToOurReceiveOverTcpModem)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SzToOurReceiveOverCapi)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lv

BENCHMARK_MAIN();
