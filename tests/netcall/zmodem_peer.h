// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test support for the ZModem tests and the benchmark: lrzsz as a real peer on one end
// of a socketpair, a clock that waits for the peer instead of sleeping blindly, a
// seeded line simulator, and a scripted line for transcripts.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "netcall/line.h"
#include "netcall/zmodem_screen.h"
#include "platform/clock.h"

namespace lv::test {

// Starts a program with stdin and stdout on `fd`, in `workDir`; its stderr goes to
// /dev/null unless PEER_STDERR is set (for looking into a failing test). Returns its
// process id.
pid_t spawnOn(int fd, const std::vector<std::string>& argv, const std::string& workDir);
// Waits for a process; its exit status, -1 when it was killed. Adds the CPU seconds it
// used to `cpuSeconds` when given.
int waitFor(pid_t pid, double* cpuSeconds = nullptr);

// How a Peer is connected: a socketpair, or a TCP connection on loopback, whose buffers
// grow to megabytes as a network socket's do.
enum class PeerLink { Pair, Tcp };

// A program (sz, rz) started with stdin and stdout on one end of a socketpair (or TCP
// connection), in `workDir`. `bufferBytes` > 0 shrinks the socket buffers to about a
// serial line's.
class Peer {
  public:
    Peer(const std::vector<std::string>& argv, const std::string& workDir, int bufferBytes = 0,
         PeerLink link = PeerLink::Pair);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int fd() const { return fd_; }
    // Our end passes to a second program, which then talks to the first.
    int releaseFd() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes our end and waits for the program; its exit status, -1 when it was killed.
    int finish(double* cpuSeconds = nullptr);

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

// A telnet server between us and a peer: a thread takes the telnet connection on
// clientFd() (the server side of the negotiation, IAC undone) to the raw `peerFd` and
// back. It ends when either side closes, or with the relay. `bufferBytes` > 0 shrinks
// the buffers of its connection as Peer does.
class TelnetRelay {
  public:
    explicit TelnetRelay(int peerFd, int bufferBytes = 0);
    ~TelnetRelay();
    TelnetRelay(const TelnetRelay&) = delete;
    TelnetRelay& operator=(const TelnetRelay&) = delete;
    int clientFd() const { return client_; }

  private:
    void run();
    bool writeAll(int fd, std::string_view bytes);

    int peer_;
    int client_ = -1;
    int server_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Virtual milliseconds that advance by what each wait asks for, while the real wait is
// a poll on the peer's descriptor shortened `scale` times. Our time limits thus run
// `scale` times faster than the peer's, and data from the peer ends a wait at once (a
// wait for room to write: room on the line). pausedMs() is the virtual time spent in
// plain idle() waits, those that wait neither for input nor for room to write.
class PeerClock final : public Clock {
  public:
    PeerClock(int fd, int scale) : fd_(fd), scale_(scale) {}
    std::int64_t nowMs() override { return now_; }
    void idle(int ms) override;
    void idleUntilReadable(int fd, int ms) override;
    void idleUntilWritable(int fd, int ms) override;
    std::int64_t pausedMs() const { return paused_; }

  private:
    void wait(short event, int ms);

    int fd_;
    int scale_;
    std::int64_t now_ = 1'000'000;
    std::int64_t paused_ = 0;
};

// Faults injected in both directions, each byte at most one, chosen by a seeded
// generator. cutAfter > 0 closes the line once that many bytes have come in.
struct FaultPlan {
    std::uint32_t seed = 1;
    double flipRate = 0;    // one bit of the byte inverted
    double dropRate = 0;    // byte lost
    double garbleRate = 0;  // byte replaced by a random one
    std::int64_t cutAfter = 0;
    bool damageIncoming = true;  // what the peer sends us
    bool damageOutgoing = true;  // what we send the peer
};

class FaultyLine final : public Line {
  public:
    FaultyLine(Line& inner, const FaultPlan& plan)
        : inner_(inner), plan_(plan), random_(plan.seed) {}
    bool write(std::string_view bytes) override;
    int read(char* buffer, int max) override;
    bool carrier() override { return !cut_ && inner_.carrier(); }
    // The faults stand for a noisy line ahead of the socket: pauses end as on the socket.
    int socketUnsent() override { return inner_.socketUnsent(); }
    int faults() const { return faults_; }

  private:
    // `previous`: the last byte the direction carried before `bytes`, as sent.
    std::string damage(std::string_view bytes, bool apply, char& previous);

    Line& inner_;
    FaultPlan plan_;
    std::mt19937 random_;
    std::int64_t received_ = 0;
    bool cut_ = false;
    int faults_ = 0;
    char previousIn_ = 0;
    char previousOut_ = 0;
};

// A line whose input is what the test queued and whose output is recorded. A queued
// reply can wait for a trigger: it is released once the output (after what earlier
// triggers matched) contains the trigger bytes. When `closeWhenDry`, an empty input
// reads as a closed line.
class ScriptLine final : public Line {
  public:
    void queue(std::string bytes) {
        replies_.push_back({{}, std::move(bytes)});
        release();
    }
    void queueAfter(std::string trigger, std::string bytes) {
        replies_.push_back({std::move(trigger), std::move(bytes)});
        release();
    }
    bool write(std::string_view bytes) override;
    int read(char* buffer, int max) override;
    bool carrier() override { return !closed_; }
    const std::string& written() const { return written_; }
    // How often `bytes` occur in what was written.
    int count(std::string_view bytes) const;
    bool closeWhenDry = false;

  private:
    struct Reply {
        std::string trigger;
        std::string bytes;
    };
    void release();

    std::vector<Reply> replies_;
    std::string input_;
    std::string written_;
    std::size_t matchedUpTo_ = 0;
    bool closed_ = false;
};

// Records every value shown on the transfer screen.
class RecordingScreen final : public TransferScreen {
  public:
    void open(std::string_view title) override { title_ = title; }
    void show(ScreenLine line, std::string_view text) override;
    const std::string& title() const { return title_; }
    // Every text shown on `line`, in order, trailing blanks removed.
    std::vector<std::string> shown(ScreenLine line) const;
    bool everShown(ScreenLine line, std::string_view text) const;

  private:
    std::string title_;
    std::vector<std::pair<ScreenLine, std::string>> shown_;
};

// How often `bytes` occur in `text`.
int countOf(std::string_view text, std::string_view bytes);

// Deterministic pseudo-random bytes.
std::string randomBytes(std::size_t size, std::uint32_t seed);

}  // namespace lv::test
