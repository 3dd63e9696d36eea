// SPDX-License-Identifier: GPL-3.0-or-later
// lorivane-testbox: a simulated server box for the net call, on a loopback TCP port or
// on a pty that behaves as a Hayes modem.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/test_box_call.h"
#include "box_session.h"
#include "platform/encoding.h"

namespace {

using lv::testbox::BoxLine;
using lv::testbox::BoxOptions;

// Goes to standard output for --help and to standard error after a bad option. The defaults are
// written out by hand here, so a change in BoxOptions or TESTBOX_DEFAULT_PORT must be repeated in
// this text.
constexpr const char* USAGE =
    "Usage: lorivane-testbox [options]\n"
    "A simulated server box: Janus/Janus2 login, then the point's files received with rz\n"
    "and the box's queued buffers sent with sz.\n"
    "\n"
    "Line:\n"
    "  --port N           listen on 127.0.0.1 port N; 0 picks a free port. The port is\n"
    "                     printed as \"PORT <n>\" on standard output. Without any of\n"
    "                     these line options the box listens on port 4223.\n"
    "  --listen-fd N      serve the already listening socket N instead\n"
    "  --pty              serve one call on a pty that answers as a Hayes modem\n"
    "                     (AT... \"OK\", ATD... \"CONNECT\"); prints \"PTY <path>\"\n"
    "  --pty-fd N         the same on the master side N of a pty opened by the caller\n"
    "  --telnet           with --port or --listen-fd: the connection speaks telnet\n"
    "                     (binary mode, SUPPRESS-GO-AHEAD, ECHO offered: the\n"
    "                     user and system names are echoed as typed)\n"
    "  --once             end after the first call\n"
    "  --await-hangup     after the transfer, leave the hang-up to the point (an ISDN\n"
    "                     box that waits for the caller to clear)\n"
    "Box:\n"
    "  --spool DIR        spool directory (default testbox-spool): DIR/<point>/in receives\n"
    "                     the point's files, DIR/<point>/out holds what goes to the point\n"
    "                     (moved to DIR/<point>/sent once sent; with nothing there an\n"
    "                     empty buffer LEER.ZIP is packed with zip and sent)\n"
    "  --password PW      the box password (default geheim)\n"
    "  --prompts V        prompt texts: de \"Username:\" \"Systemname:\" \"Passwort:\",\n"
    "                     en \"Login:\" \"Systemname:\" \"Password:\", mixed (mixed case)\n"
    "  --pack-seconds S   packing pause before NAK (default 1)\n"
    "  --timeout S        give up on a silent point after S seconds (default 60)\n"
    "Faults:\n"
    "  --wrong-password   refuse every password\n"
    "  --silent           say nothing once connected\n"
    "  --keep-existing    skip (ZSKIP) a point's file the box already has\n"
    "  --endless          after the queued buffers send a file that announces 0 bytes and\n"
    "                     never ends (/dev/zero)\n"
    "  --drop-after N     drop the line after the box has sent N bytes\n"
    "  --corrupt-rate R   garble each byte the box sends with probability R (0..1)\n"
    "  --seed N           seed of the garbling (default 1)\n"
    "  --help             this text\n";

// In the three numbers -1 means not given, because 0 is a valid port request and a valid
// descriptor. parseOptions relies on this to count how many kinds of line were asked for.
struct Options {
    BoxOptions box;
    int port = -1;
    int listenFd = -1;
    int ptyFd = -1;
    bool pty = false;
    bool once = false;
    bool telnet = false;
};

// Accepts a whole decimal number only: "12x" and an empty text fail. "-5" passes, so each caller
// checks its own range. `value` is written even on failure.
bool parseNumber(const char* text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0';
}

// Returns 0 to go on, otherwise the exit status.
int parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Taking a value moves `i` onto it, so afterwards argv[i - 1] is the option's name. When
        // no value is left `i` stays, and argv[i] is still the option; the two error messages
        // below depend on this difference.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        long long n = 0;
        if (a == "--help") {
            std::fputs(USAGE, stdout);
            // Negative, because 0 would tell main to go on; main turns it into exit status 0.
            return -1;
        } else if (a == "--pty") {
            o.pty = true;
        } else if (a == "--once") {
            o.once = true;
        } else if (a == "--await-hangup") {
            o.box.awaitHangup = true;
        } else if (a == "--telnet") {
            o.telnet = true;
        } else if (a == "--wrong-password") {
            o.box.wrongPassword = true;
        } else if (a == "--silent") {
            o.box.silent = true;
        } else if (a == "--keep-existing") {
            o.box.keepExisting = true;
        } else if (a == "--endless") {
            o.box.endless = true;
        } else {
            // Whatever reaches this branch is taken to have a value, unknown options included. A
            // new option without one must be tested above, or it would swallow the argument after
            // it.
            const char* v = value();
            if (v == nullptr) {
                std::fprintf(stderr, "lorivane-testbox: %s needs a value\n%s", argv[i], USAGE);
                return 2;
            }
            bool ok = true;
            if (a == "--port") {
                // The range keeps the number within the 16 bits listenOn narrows it to. It is
                // stored before `ok` is looked at, but a failed check returns 2 and main then
                // never uses it.
                ok = parseNumber(v, n) && n >= 0 && n <= 65535;
                o.port = static_cast<int>(n);
            } else if (a == "--listen-fd") {
                ok = parseNumber(v, n) && n >= 0;
                o.listenFd = static_cast<int>(n);
            } else if (a == "--pty-fd") {
                ok = parseNumber(v, n) && n >= 0;
                o.ptyFd = static_cast<int>(n);
            } else if (a == "--spool") {
                o.box.spool = v;
                if (o.box.spool.back() != '/') {
                    o.box.spool += '/';
                }
            } else if (a == "--password") {
                o.box.password = v;
            } else if (a == "--prompts") {
                o.box.prompts = v;
                ok = o.box.prompts == "de" || o.box.prompts == "en" || o.box.prompts == "mixed";
            } else if (a == "--pack-seconds") {
                ok = parseNumber(v, n) && n >= 0;
                o.box.packSeconds = static_cast<int>(n);
            } else if (a == "--timeout") {
                ok = parseNumber(v, n) && n > 0;
                o.box.timeoutSeconds = static_cast<int>(n);
            } else if (a == "--drop-after") {
                // 0 is allowed and drops the line at the box's first send. Negative numbers are
                // refused, since a negative dropAfter means no drop at all.
                ok = parseNumber(v, n) && n >= 0;
                o.box.faults.dropAfter = n;
            } else if (a == "--corrupt-rate") {
                char* end = nullptr;
                o.box.faults.corruptRate = std::strtod(v, &end);
                // bernoulli_distribution requires a probability from 0 to 1. Both comparisons are
                // false for a NaN, which strtod accepts, so that is refused as well.
                ok = end != v && *end == '\0' && o.box.faults.corruptRate >= 0 &&
                     o.box.faults.corruptRate <= 1;
            } else if (a == "--seed") {
                ok = parseNumber(v, n) && n >= 0;
                o.box.faults.seed = static_cast<std::uint32_t>(n);
            } else {
                ok = false;
            }
            if (!ok) {
                std::fprintf(stderr, "lorivane-testbox: bad option %s %s\n%s", argv[i - 1], v,
                             USAGE);
                return 2;
            }
        }
    }
    // Each test adds 0 or 1: "--port 0 --pty" gives 2 and is refused, while no line option at all
    // gives 0 and selects the default port.
    int lines = (o.port >= 0) + (o.listenFd >= 0) + o.pty + (o.ptyFd >= 0);
    if (lines > 1) {
        std::fprintf(stderr,
                     "lorivane-testbox: give one of --port, --listen-fd, --pty, --pty-fd\n%s",
                     USAGE);
        return 2;
    }
    if (lines == 0) {
        o.port = lv::TESTBOX_DEFAULT_PORT;
    }
    // serveModem builds its BoxLine without telnet, so on a pty the option would otherwise be
    // ignored without a word.
    if (o.telnet && (o.pty || o.ptyFd >= 0)) {
        std::fprintf(stderr, "lorivane-testbox: --telnet needs --port or --listen-fd\n%s", USAGE);
        return 2;
    }
    return 0;
}

int listenOn(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    // Must come before bind to have an effect: it lets a restarted box take its port again while
    // connections of the previous run linger in TIME_WAIT. A failed socket call is caught below,
    // where `fd < 0` is tested first.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
        std::perror("lorivane-testbox: listen");
        return -1;
    }
    // Asks for the port really bound, which for port 0 is known only now. The line is printed
    // after listen, so whoever reads it can connect at once, and flushed because a piped stdout
    // would hold it back.
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    std::printf("PORT %d\n", ntohs(a.sin_port));
    std::fflush(stdout);
    return fd;
}

// Reads and drops what still comes until the point closes the connection, at most
// `seconds` long.
void awaitHangup(int fd, int seconds) {
    // Fixed once: bytes that keep coming do not extend it, so a point that goes on sending cannot
    // hold the box longer than `seconds`.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Waits in steps of 100 ms so that the deadline is checked even when nothing comes. A read
        // of 0 is the point closing; an error ends the wait too.
        if (poll(&p, 1, 100) > 0 && read(fd, buffer, sizeof buffer) <= 0) {
            return;
        }
    }
}

int serveSocket(int listenFd, const Options& o) {
    // An inherited socket may lack this flag. serveCall starts rz, sz and zip, which would
    // otherwise receive a copy of it; accept4 below sets the same flag on the connection, so that
    // no program keeps it open past the close.
    fcntl(listenFd, F_SETFD, FD_CLOEXEC);
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("lorivane-testbox: accept");
            return 1;
        }
        std::fputs("testbox: connect\n", stderr);
        // Calls are served one after the other, each on a new BoxLine, so the count for
        // --drop-after and the garbling from --seed start afresh with every call.
        BoxLine line(fd, o.box.faults, o.telnet);
        lv::testbox::serveCall(line, o.box);
        if (o.box.awaitHangup) {
            awaitHangup(fd, o.box.timeoutSeconds);
        }
        // BoxLine leaves its descriptor open, so it is closed here, after the last use of `line`.
        close(fd);
        std::fputs("testbox: hung up\n", stderr);
        if (o.once) {
            return 0;
        }
    }
}

// The modem side of a pty: answers commands until a dial, then serves the call on it.
// Closing the master at the end is the pty's carrier going.
int serveModem(int master, const Options& o) {
    std::string command;
    for (;;) {
        char c = 0;
        // One byte at a time, so nothing beyond the dial command's CR is taken: whatever follows
        // stays in the pty for the BoxLine.
        ssize_t n = read(master, &c, 1);
        if (n <= 0) {
            std::perror("lorivane-testbox: pty");
            return 1;
        }
        if (c != '\r') {
            if (c != '\n') {
                command += c;
            }
            continue;
        }
        std::string line = lv::upperCase(command);
        command.clear();
        // Found anywhere in the line, so stray bytes before a command do no harm: "xxatdt5"
        // becomes "XXATDT5", `at` is 2 and the three characters from there are "ATD". A line
        // without AT gets no answer.
        std::size_t at = line.find("AT");
        if (at == std::string::npos) {
            continue;
        }
        if (line.compare(at, 3, "ATD") == 0) {
            const char* connect = "\r\nCONNECT 38400\r\n";
            // 17 is the length of the text above, 13 characters and two line ends, and must change
            // with it. A short write ends the program with status 1.
            if (write(master, connect, 17) != 17) {
                return 1;
            }
            break;
        }
        if (write(master, "\r\nOK\r\n", 6) != 6) {
            return 1;
        }
    }
    std::fputs("testbox: connect\n", stderr);
    // Created only after the dial, because its constructor makes the master non-blocking; the
    // command loop needs a blocking read and would take an empty one for a failure.
    BoxLine line(master, o.box.faults);
    lv::testbox::serveCall(line, o.box);
    close(master);
    std::fputs("testbox: hung up\n", stderr);
    return 0;
}

int servePty(const Options& o) {
    int master = -1, slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("lorivane-testbox: openpty");
        return 1;
    }
    termios t{};
    // Raw mode is set before the path is printed, so the point finds it in place. A terminal's
    // default settings would echo the modem's answers back as input and turn the point's CR into
    // LF, and no command would ever end.
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    std::printf("PTY %s\n", name);
    std::fflush(stdout);
    // The slave stays open here, so the master reads no hang-up before the point opens it.
    int status = serveModem(master, o);
    close(slave);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int status = parseOptions(argc, argv, o);
    // Help and bad options end here, before any line is opened. After this exactly one kind of
    // line is chosen, so the order of the tests below does not matter.
    if (status != 0) {
        return status < 0 ? 0 : status;
    }
    if (o.pty) {
        return servePty(o);
    }
    if (o.ptyFd >= 0) {
        // The caller's descriptor may lack the flag; without it rz and sz would hold the master
        // open, and closing it in serveModem would not end the line while they ran.
        fcntl(o.ptyFd, F_SETFD, FD_CLOEXEC);
        return serveModem(o.ptyFd, o);
    }
    int fd = o.listenFd >= 0 ? o.listenFd : listenOn(o.port);
    if (fd < 0) {
        return 1;
    }
    return serveSocket(fd, o);
}
