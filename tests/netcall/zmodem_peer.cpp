// SPDX-License-Identifier: GPL-3.0-or-later
#include "zmodem_peer.h"

#include "netcall/telnet.h"
#include "netcall/zmodem_frame.h"
#include "support/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace lv::test {

namespace {

// Runs a real program as the far end of a line and supplies what a test puts around it. A peer is
// a child process whose standard input and output are one end of a socket pair or loopback TCP
// connection, while the parent holds the other. A telnet relay can sit in front of it, moving
// bytes both ways on a thread of its own until either side closes or the relay is destroyed. The
// clock waits on the real descriptor but counts virtual time, and the line wrapper damages or cuts
// the traffic. The scripted line and the recording screen need no process at all.
void shrinkBuffers(const int (&fds)[2], int bytes) {
    if (bytes <= 0) {
        return;
    }
    for (int fd : fds) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
}

// A TCP connection on loopback: fds[0] the calling end, fds[1] the answering one.
void connectOnLoopback(int (&fds)[2]) {
    int port = 0;
    const int listening = listenOnLoopback(port);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    fds[0] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The kernel completes the connection from the listening queue, so one thread can connect
    // first and accept afterwards.
    if (fds[0] < 0 || connect(fds[0], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(listening);
        throw std::runtime_error("no connection on loopback");
    }
    fds[1] = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    close(listening);
    if (fds[1] < 0) {
        throw std::runtime_error("no connection on loopback");
    }
}

}  // namespace

Peer::Peer(const std::vector<std::string>& argv, const std::string& workDir, int bufferBytes,
           PeerLink link) {
    int fds[2];
    if (link == PeerLink::Tcp) {
        connectOnLoopback(fds);
    } else if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    shrinkBuffers(fds, bufferBytes);
    pid_ = spawnOn(fds[1], argv, workDir);
    // The child has its own copy by now. If ours stayed open, reading fd_ would not report the end
    // when the child exits.
    close(fds[1]);
    fd_ = fds[0];
}

TelnetRelay::TelnetRelay(int peerFd, int bufferBytes) : peer_(peerFd) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    shrinkBuffers(fds, bufferBytes);
    client_ = fds[0];
    server_ = fds[1];
    thread_ = std::thread([this] { run(); });
}

// The thread notices stop_ within one 20 ms poll, and joining it first keeps it from using closed
// descriptors. peer_ stays open here because the relay only borrows it.
TelnetRelay::~TelnetRelay() {
    stop_ = true;
    thread_.join();
    close(client_);
    close(server_);
}

// Writes all of `bytes`, waiting while the descriptor is full; false when it is gone or
// the relay ends.
bool TelnetRelay::writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty() && !stop_) {
        // A vanished reader must give an error instead of a SIGPIPE that kills the test, and a
        // full socket must not block, or stop_ would go unnoticed.
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 20);
        } else {
            return false;
        }
    }
    // Empty input counts as written, so a decode that produced no replies does not end the relay.
    return bytes.empty();
}

void TelnetRelay::run() {
    TelnetCodec codec(TelnetCodec::Role::Server);
    bool up = writeAll(server_, codec.start());
    std::vector<char> buffer(64 * 1024);
    std::string data;
    while (up && !stop_) {
        pollfd p[2] = {{server_, POLLIN, 0}, {peer_, POLLIN, 0}};
        if (poll(p, 2, 20) <= 0) {
            continue;
        }
        for (int side = 0; side < 2 && up; ++side) {
            // A hangup or error also sets revents; the read below then tells which it is.
            if (p[side].revents == 0) {
                continue;
            }
            ssize_t n = read(p[side].fd, buffer.data(), buffer.size());
            if (n <= 0) {
                up = n < 0 && (errno == EAGAIN || errno == EINTR);
                continue;
            }
            std::string_view got(buffer.data(), static_cast<std::size_t>(n));
            if (side == 0) {
                data.clear();
                codec.decode(got, data);
                // decode() can leave both payload for the peer and telnet replies for the client,
                // so this direction may write to both sockets.
                up = writeAll(peer_, data) && writeAll(server_, codec.takeReplies());
            } else {
                up = writeAll(server_, codec.encode(got));
            }
        }
    }
    // Either side gone: the other learns it as a closed connection.
    shutdown(server_, SHUT_RDWR);
}

pid_t spawnOn(int fd, const std::vector<std::string>& argv, const std::string& workDir) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        dup2(fd, 0);
        dup2(fd, 1);
        if (getenv("PEER_STDERR") == nullptr) {
            int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 2);
        }
        // This also closes the inherited copy of the parent's socket end; holding it, the peer
        // would never see its input end.
        closefrom(3);
        if (chdir(workDir.c_str()) != 0) {
            // _exit skips the exit handlers and stdio buffers copied from the parent. 126 reports
            // a missing directory, 127 a program that could not be started.
            _exit(126);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// CPU time is added to *cpuSeconds, not stored, so the caller must initialise it and can total
// several children. A child killed by a signal yields -1.
int waitFor(pid_t pid, double* cpuSeconds) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (cpuSeconds != nullptr) {
        for (const timeval& t : {usage.ru_utime, usage.ru_stime}) {
            *cpuSeconds += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Peer::~Peer() {
    finish();
}

// The line is closed before the wait, so that a peer still reading meets the end of input and can
// exit. A second call, such as the destructor's, returns -1 without waiting.
int Peer::finish(double* cpuSeconds) {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (pid_ < 0) {
        return -1;
    }
    int status = waitFor(pid_, cpuSeconds);
    pid_ = -1;
    return status;
}

void PeerClock::idle(int ms) {
    paused_ += ms > 0 ? ms : 1;
    wait(POLLIN, ms);
}

void PeerClock::idleUntilReadable(int, int ms) {
    wait(POLLIN, ms);
}

void PeerClock::idleUntilWritable(int, int ms) {
    wait(POLLOUT, ms);
}

// With a scale of 10, a wait of 200 ms polls for at most 20 ms, yet now_ advances by 200 even if
// the event comes sooner. Both have a floor of 1 ms, so a loop that waits for a deadline with ms
// at 0 still gets there.
void PeerClock::wait(short event, int ms) {
    pollfd p{fd_, event, 0};
    poll(&p, 1, std::max(1, ms / scale_));
    now_ += ms > 0 ? ms : 1;
}

// previous outlives the call, so a ZDLE that ends one chunk still protects the first byte of the
// next. Each direction passes its own.
std::string FaultyLine::damage(std::string_view bytes, bool apply, char& previous) {
    if (!apply) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size());
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    for (char c : bytes) {
        double r = chance(random_);
        // ZDLE followed by CAN is a cancel, which the receiver honours at once by design;
        // a fault that would spell one (by changing or losing the byte after a ZDLE, or
        // by making a CAN) is left out, so that the outcome does not hang on which
        // bytes a retransmission happens to put under the faults.
        const bool afterZdle = previous == static_cast<char>(ZDLE);
        previous = c;
        char damaged = c;
        // One draw picks the fault by adding up the rates. With flip 0, drop 5e-5 and garble 5e-5,
        // a draw of 0.00007 is past the drop range and garbles the byte.
        if (r < plan_.flipRate) {
            damaged = static_cast<char>(c ^ (1 << (random_() % 8)));
        } else if (r < plan_.flipRate + plan_.dropRate) {
            if (!afterZdle) {
                ++faults_;
                continue;
            }
        } else if (r < plan_.flipRate + plan_.dropRate + plan_.garbleRate) {
            damaged = static_cast<char>(random_() & 0xFF);
        }
        // Garbling can draw the byte that was already there; that is not counted as a fault.
        if (damaged != c && !afterZdle && damaged != static_cast<char>(ZDLE)) {
            ++faults_;
            out += damaged;
        } else {
            out += c;
        }
    }
    return out;
}

bool FaultyLine::write(std::string_view bytes) {
    if (cut_) {
        return false;
    }
    return inner_.write(damage(bytes, plan_.damageOutgoing, previousOut_));
}

int FaultyLine::read(char* buffer, int max) {
    if (cut_) {
        return -1;
    }
    if (plan_.cutAfter > 0) {
        // The read is shortened so that exactly cutAfter incoming bytes pass: with a limit of 40
        // and 30 received, at most 10 more. The next read cuts the line, and from then on writes
        // fail too.
        max = static_cast<int>(std::min<std::int64_t>(max, plan_.cutAfter - received_));
        if (max <= 0) {
            cut_ = true;
            return -1;
        }
    }
    int n = inner_.read(buffer, max);
    if (n <= 0) {
        return n;
    }
    received_ += n;
    std::string damaged = damage(std::string_view(buffer, static_cast<std::size_t>(n)),
                                 plan_.damageIncoming, previousIn_);
    // Damage never lengthens the data, so it fits the buffer. If every byte was dropped, the
    // result is 0.
    std::copy(damaged.begin(), damaged.end(), buffer);
    return static_cast<int>(damaged.size());
}

// Replies are released strictly in order, so one still waiting for its trigger holds back those
// behind it. The search covers everything written, which finds a trigger split over two writes,
// and resumes after the last match, so two replies with the same trigger need it written twice.
void ScriptLine::release() {
    while (!replies_.empty()) {
        Reply& next = replies_.front();
        if (!next.trigger.empty()) {
            std::size_t at = written_.find(next.trigger, matchedUpTo_);
            if (at == std::string::npos) {
                return;
            }
            matchedUpTo_ = at + next.trigger.size();
        }
        input_ += next.bytes;
        replies_.erase(replies_.begin());
    }
}

bool ScriptLine::write(std::string_view bytes) {
    written_ += bytes;
    release();
    return !closed_;
}

int countOf(std::string_view text, std::string_view bytes) {
    int n = 0;
    // Advancing by one byte counts overlapping matches: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(bytes); at != std::string_view::npos;
         at = text.find(bytes, at + 1)) {
        ++n;
    }
    return n;
}

int ScriptLine::count(std::string_view bytes) const {
    return countOf(written_, bytes);
}

int ScriptLine::read(char* buffer, int max) {
    if (input_.empty()) {
        // Replies still waiting for a trigger keep the line open; the read then returns 0, not -1.
        if (closeWhenDry && replies_.empty()) {
            closed_ = true;
        }
        return closed_ ? -1 : 0;
    }
    int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(max), input_.size()));
    std::copy(input_.begin(), input_.begin() + n, buffer);
    input_.erase(0, static_cast<std::size_t>(n));
    return n;
}

void RecordingScreen::show(ScreenLine line, std::string_view text) {
    std::string s(text);
    // For text of spaces alone the search gives npos, and npos + 1 wraps to 0, which erases it
    // all.
    s.erase(s.find_last_not_of(' ') + 1);
    shown_.emplace_back(line, std::move(s));
}

std::vector<std::string> RecordingScreen::shown(ScreenLine line) const {
    std::vector<std::string> texts;
    for (const auto& [l, text] : shown_) {
        if (l == line) {
            texts.push_back(text);
        }
    }
    return texts;
}

// The comparison is exact and against trimmed text, so a text ending in a space is never found.
bool RecordingScreen::everShown(ScreenLine line, std::string_view text) const {
    auto texts = shown(line);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on
        // every platform.
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

}  // namespace lv::test
