// 50 MB of random data over a socketpair: our sender to rz, sz to our receiver, and sz
// to rz for comparison. Counters: wall MB/s and CPU milliseconds per MB, both ends of
// the line together (our process and the lrzsz programs).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "netcall/zmodem_receive.h"
#include "netcall/zmodem_send.h"
#include "support/temp_dir.h"
#include "zmodem_peer.h"

namespace lv {
namespace {

constexpr std::size_t DATA_SIZE = 50u << 20;
constexpr double DATA_MB = static_cast<double>(DATA_SIZE) / (1 << 20);

// Nothing to show: the screen costs are measured by the calls themselves.
class NullScreen final : public TransferScreen {
  public:
    void open(std::string_view) override {}
    void show(ScreenLine, std::string_view) override {}
};

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Source {
    test::TempDir dir;
    Source() { test::writeFile(dir.path() + "data.bin", test::randomBytes(DATA_SIZE, 42)); }
};

Source& source() {
    static Source s;
    return s;
}

void report(benchmark::State& state, double wallSeconds, double cpu) {
    state.SetIterationTime(wallSeconds);
    state.counters["MB_per_s"] = DATA_MB / wallSeconds;
    state.counters["cpu_ms_per_MB"] = cpu * 1000.0 / DATA_MB;
}

template <typename Transfer>
void measure(benchmark::State& state, Transfer transfer) {
    for (auto _ : state) {
        test::TempDir target;
        double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
        auto start = std::chrono::steady_clock::now();
        if (!transfer(target.path())) {
            state.SkipWithError("transfer failed");
            return;
        }
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double cpu = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
        if (test::readFile(target.path() + "data.bin").size() != DATA_SIZE) {
            state.SkipWithError("file incomplete");
            return;
        }
        report(state, wall, cpu);
    }
}

void BM_OurSendToRz(benchmark::State& state) {
    measure(state, [](const std::string& target) {
        test::Peer rz({"rz", "-q"}, target);
        FdLine line(rz.fd());
        test::PeerClock clock(rz.fd(), 1);
        NullScreen screen;
        ZmodemState z(line, clock, screen, {});
        int failed = zmodemSendBatch(z, {source().dir.path() + "data.bin"});
        return rz.finish() == 0 && failed == 0;
    });
}

void BM_SzToOurReceive(benchmark::State& state) {
    measure(state, [](const std::string& target) {
        test::Peer sz({"sz", "-q", "data.bin"}, source().dir.path());
        FdLine line(sz.fd());
        test::PeerClock clock(sz.fd(), 1);
        NullScreen screen;
        ZmodemState z(line, clock, screen, {});
        ReceiveOptions options;
        options.targetDir = target;
        int failed = zmodemReceive(z, options);
        return sz.finish() == 0 && failed == 0;
    });
}

void BM_SzToRz(benchmark::State& state) {
    measure(state, [](const std::string& target) {
        test::Peer sz({"sz", "-q", "data.bin"}, source().dir.path());
        pid_t rz = test::spawnOn(sz.fd(), {"rz", "-q"}, target);
        close(sz.releaseFd());
        bool rzOk = test::waitFor(rz) == 0;
        return sz.finish() == 0 && rzOk;
    });
}

// The pauses the protocol makes (before ZEOF, ZFIN, at the end) are real seconds here
// as on a line; they count in the wall time but hardly in the CPU time.
BENCHMARK(BM_OurSendToRz)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SzToOurReceive)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SzToRz)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lv

BENCHMARK_MAIN();
