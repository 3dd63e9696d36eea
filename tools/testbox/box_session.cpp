// SPDX-License-Identifier: GPL-3.0-or-later
#include "box_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/encoding.h"
#include "system/services.h"

namespace lv::testbox {

namespace {

namespace fs = std::filesystem;

constexpr char NAK = 0x15;
constexpr char ACK = 0x06;
constexpr std::string_view HANDSHAKE = "\x01\x01\x01\x01\x04";
// A prompt is repeated this often without a usable answer before the box hangs up.
constexpr int PROMPT_TRIES = 10;
// NAKs sent while waiting for the point's handshake bytes.
constexpr int NAK_TRIES = 6;
constexpr int NAK_WAIT_MS = 10'000;
constexpr int POLL_MS = 100;
// Bytes of the point's held for the program at most, and the size of one read.
constexpr std::size_t RELAY_BACKLOG = 64 * 1024;
constexpr std::size_t RELAY_CHUNK = 64 * 1024;
constexpr int RELAY_GATHER_MS = 1;

struct Prompts {
    const char* user;
    const char* system;
    const char* password;
};

Prompts promptsFor(const std::string& variant) {
    if (variant == "en") {
        return {"Login:", "Systemname:", "Password:"};
    }
    if (variant == "mixed") {
        return {"login:", "SystemName:", "password:"};
    }
    return {"Username:", "Systemname:", "Passwort:"};
}

void note(std::string_view text) {
    std::fprintf(stderr, "testbox: %.*s\n", static_cast<int>(text.size()), text.data());
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads one answer line (up to CR); ESC and CAN that skip a greeting are not part of
// it. False when the line went or the point said nothing in time.
bool readAnswer(BoxLine& line, std::string& pending, std::string& answer, int timeoutSeconds) {
    const std::int64_t deadline = nowMs() + timeoutSeconds * 1000LL;
    for (;;) {
        std::size_t cr = pending.find('\r');
        if (cr != std::string::npos) {
            answer.clear();
            for (char c : pending.substr(0, cr)) {
                if (c != 0x1B && c != 0x18 && c != '\n') {
                    answer += c;
                }
            }
            pending.erase(0, cr + 1);
            return true;
        }
        if (nowMs() > deadline || !line.receive(pending, POLL_MS)) {
            return false;
        }
    }
}

// Asks until a non-empty answer comes (an empty one is the point's CR after a miss).
bool ask(BoxLine& line, std::string& pending, const char* prompt, std::string& answer,
         int timeoutSeconds) {
    for (int i = 0; i < PROMPT_TRIES; ++i) {
        if (!line.send(std::string("\r\n") + prompt + " ")) {
            return false;
        }
        if (!readAnswer(line, pending, answer, timeoutSeconds)) {
            return false;
        }
        if (!answer.empty()) {
            return true;
        }
    }
    return false;
}

bool handshake(BoxLine& line, std::string& pending) {
    for (int i = 0; i < NAK_TRIES; ++i) {
        if (!line.send(std::string(1, NAK))) {
            return false;
        }
        const std::int64_t deadline = nowMs() + NAK_WAIT_MS;
        while (nowMs() <= deadline) {
            std::size_t at = pending.find(HANDSHAKE);
            if (at != std::string::npos) {
                pending.erase(0, at + HANDSHAKE.size());
                return line.send(std::string(1, ACK));
            }
            if (!line.receive(pending, POLL_MS)) {
                return false;
            }
        }
    }
    return false;
}

// Reads what the program wrote, and what it writes within RELAY_GATHER_MS after, up to
// RELAY_CHUNK: sz writes each subpacket on its own, and passing them on one by one
// costs the point a wake-up per kilobyte. False once the program's output has ended.
bool gatherOutput(int childOut, std::string& out) {
    char buffer[RELAY_CHUNK];
    while (out.size() < RELAY_CHUNK) {
        ssize_t n = read(childOut, buffer, RELAY_CHUNK - out.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        pollfd p{childOut, POLLIN, 0};
        if (poll(&p, 1, RELAY_GATHER_MS) <= 0) {
            break;
        }
    }
    return true;
}

// Runs rz or sz with its stdin and stdout relayed to the line, so the faults apply to
// the transfer as well. Returns the program's exit status, -1 when it could not run.
int relayProgram(BoxLine& line, std::string& pending, const std::vector<std::string>& argv,
                 const std::string& workDir, int timeoutSeconds) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        if (chdir(workDir.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    int childIn = toChild[1];
    int childOut = fromChild[0];
    // The program may be busy writing while its input pipe is full: never block on it.
    fcntl(childIn, F_SETFL, fcntl(childIn, F_GETFL) | O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);

    std::int64_t lastActivity = nowMs();
    bool outOpen = true;
    while (outOpen) {
        if (!pending.empty() && childIn >= 0) {
            ssize_t n = write(childIn, pending.data(), pending.size());
            if (n > 0) {
                pending.erase(0, static_cast<std::size_t>(n));
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                close(childIn);
                childIn = -1;
            }
        }
        // While the program is behind, the point's bytes stay in the socket, so that
        // the socket holds the point back rather than this buffer growing (and its
        // front being moved on every write); the program's input is waited on instead.
        const bool full = pending.size() >= RELAY_BACKLOG && childIn >= 0;
        const bool lineOpen = line.up() && !full;
        pollfd p[3] = {{childOut, POLLIN, 0},
                       {lineOpen ? line.fd() : -1, POLLIN, 0},
                       {!pending.empty() ? childIn : -1, POLLOUT, 0}};
        if (poll(p, 3, POLL_MS) < 0 && errno != EINTR) {
            break;
        }
        if (p[0].revents & (POLLIN | POLLHUP)) {
            std::string out;
            outOpen = gatherOutput(childOut, out);
            if (!out.empty()) {
                line.send(out);
                lastActivity = nowMs();
            }
        }
        if (p[1].revents) {
            std::size_t before = pending.size();
            if (!line.receive(pending, 0) && childIn >= 0) {
                close(childIn);  // the point hung up: the program sees its input end
                childIn = -1;
            }
            if (pending.size() != before) {
                lastActivity = nowMs();
            }
        }
        if (p[2].revents) {
            lastActivity = nowMs();
        }
        // A line that is gone (the point hung up, or a dropped line) ends the program.
        if (!line.up() || nowMs() - lastActivity > timeoutSeconds * 1000LL) {
            kill(pid, SIGKILL);
            break;
        }
    }
    if (childIn >= 0) {
        close(childIn);
    }
    close(childOut);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> queuedFiles(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        if (e.is_regular_file()) {
            names.push_back(e.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// With nothing queued for the point the box still sends a buffer, an empty zipped one,
// so that the point's receive has its file and the call ends well. False when zip fails.
bool queueEmptyBuffer(const std::string& pointDir) {
    const std::string work = pointDir + "leer/";
    std::error_code ec;
    fs::create_directories(work, ec);
    std::ofstream(work + "PUFFER", std::ios::trunc).close();
    const std::string archive = pointDir + "out/LEER.ZIP";
    const char* argv[] = {"zip", "-q", "-j", archive.c_str(), "PUFFER", nullptr};
    pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        if (chdir(work.c_str()) != 0) {
            _exit(126);
        }
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void serveCall(BoxLine& line, const BoxOptions& options) {
    std::string pending;
    if (options.silent) {
        note("silent: waiting for the point to hang up");
        const std::int64_t deadline = nowMs() + options.timeoutSeconds * 1000LL;
        while (nowMs() <= deadline && line.receive(pending, POLL_MS)) {
            pending.clear();
        }
        return;
    }
    const Prompts prompts = promptsFor(options.prompts);
    line.send("\r\nLorivane Testbox\r\n");
    line.setEcho(true);

    std::string user;
    for (;;) {
        if (!ask(line, pending, prompts.user, user, options.timeoutSeconds)) {
            note("no user name");
            return;
        }
        std::string u = upperCase(user);
        if (u == "JANUS" || u == "JANUS2" || u == "JANUS2N" || u == "JANUS2P") {
            user = u;
            break;
        }
        line.send("\r\nUnbekannter Benutzer\r\n");
    }
    note("login " + user);

    std::string pointName;
    if (!ask(line, pending, prompts.system, pointName, options.timeoutSeconds)) {
        note("no system name");
        return;
    }
    note("point " + pointName);
    line.setEcho(false);  // a password is never shown
    std::string password;
    if (!ask(line, pending, prompts.password, password, options.timeoutSeconds)) {
        note("no password");
        return;
    }
    if (options.wrongPassword || password != options.password) {
        note("password refused");
        line.send("\r\nFalsches Passwort\r\n");
        line.hangUp();
        return;
    }
    note("password accepted; packing");

    const std::string pointDir = options.spool + sanitizeFileName(pointName) + "/";
    std::error_code ec;
    fs::create_directories(pointDir + "in", ec);
    fs::create_directories(pointDir + "out", ec);
    fs::create_directories(pointDir + "sent", ec);

    const std::int64_t packedAt = nowMs() + options.packSeconds * 1000LL;
    while (nowMs() < packedAt && line.receive(pending, POLL_MS)) {
    }
    pending.clear();  // what came while packing is not part of the handshake
    if (!handshake(line, pending)) {
        note("no handshake");
        return;
    }
    note("handshake done; receiving");

    std::vector<std::string> rzArgv = {"rz", "-b", "-q"};
    if (!options.keepExisting) {
        rzArgv.push_back("-y");
    }
    int rz = relayProgram(line, pending, rzArgv, pointDir + "in", options.timeoutSeconds);
    note("rz ended with " + std::to_string(rz));
    std::vector<std::string> files = queuedFiles(pointDir + "out");
    if (rz == 0 && files.empty() && queueEmptyBuffer(pointDir)) {
        note("nothing queued: sending an empty buffer");
        files = queuedFiles(pointDir + "out");
    }
    if (rz == 0 && !files.empty() && line.up()) {
        std::vector<std::string> argv = {"sz", "-b", "-q"};
        argv.insert(argv.end(), files.begin(), files.end());
        if (options.endless) {
            argv.push_back("/dev/zero");
        }
        int sz = relayProgram(line, pending, argv, pointDir + "out", options.timeoutSeconds);
        note("sz ended with " + std::to_string(sz));
        if (sz == 0) {
            for (const std::string& name : files) {
                fs::rename(pointDir + "out/" + name, pointDir + "sent/" + name, ec);
            }
        }
    }
    if (!options.awaitHangup) {
        line.hangUp();
    }
}

}  // namespace lv::testbox
