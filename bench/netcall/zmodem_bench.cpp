// 50 MB of random data over a socketpair: our sender to rz, sz to our receiver, and sz
// to rz for comparison. Counters: MB/s of wall time, and CPU milliseconds per MB of
// each end (our process, sz, rz), so that our sender compares with sz and our receiver
// with rz.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

#include "netcall/zmodem_receive.h"
#include "netcall/zmodem_send.h"
#include "support/temp_dir.h"
#include "zmodem_peer.h"

namespace lv {
namespace {

constexpr std::size_t DATA_SIZE = 50u << 20;
constexpr double DATA_MB = static_cast<double>(DATA_SIZE) / (1 << 20);
// Our waits run this many times faster than real time: the protocol's fixed pauses
// (5 s around the end of a batch) then cost a quarter second, and data from the peer
// still ends every wait at once.
constexpr int CLOCK_SCALE = 20;

class NullScreen final : public TransferScreen {
  public:
    void open(std::string_view) override {}
    void show(ScreenLine, std::string_view) override {}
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
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
}

void BM_OurSendToRz(benchmark::State& state) {
    measure(state, [](const std::string& target, Cpu& cpu) {
        test::Peer rz({"rz", "-q"}, target);
        FdLine line(rz.fd());
        test::PeerClock clock(rz.fd(), CLOCK_SCALE);
        NullScreen screen;
        ZmodemState z(line, clock, screen, {});
        int failed = zmodemSendBatch(z, {source().dir.path() + "data.bin"});
        return rz.finish(&cpu.rz) == 0 && failed == 0;
    });
}

void BM_SzToOurReceive(benchmark::State& state) {
    measure(state, [](const std::string& target, Cpu& cpu) {
        test::Peer sz({"sz", "-q", "data.bin"}, source().dir.path());
        FdLine line(sz.fd());
        test::PeerClock clock(sz.fd(), CLOCK_SCALE);
        NullScreen screen;
        ZmodemState z(line, clock, screen, {});
        ReceiveOptions options;
        options.targetDir = target;
        int failed = zmodemReceive(z, options);
        return sz.finish(&cpu.sz) == 0 && failed == 0;
    });
}

void BM_SzToRz(benchmark::State& state) {
    measure(state, [](const std::string& target, Cpu& cpu) {
        test::Peer sz({"sz", "-q", "data.bin"}, source().dir.path());
        pid_t rz = test::spawnOn(sz.fd(), {"rz", "-q"}, target);
        close(sz.releaseFd());
        bool rzOk = test::waitFor(rz, &cpu.rz) == 0;
        return sz.finish(&cpu.sz) == 0 && rzOk;
    });
}

BENCHMARK(BM_OurSendToRz)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SzToOurReceive)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SzToRz)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lv

BENCHMARK_MAIN();
