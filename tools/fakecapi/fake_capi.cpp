// SPDX-License-Identifier: GPL-3.0-or-later
// A CAPI 2.0 library stand-in that simulates an ISDN line, loaded in place of
// libcapi20.so.3 ($LORIVANE_CAPI_LIB). A CONNECT_REQ to a routed number opens a TCP
// connection to the number's endpoint, which then is the B channel: DATA_B3_REQ bytes go
// to it, what it sends comes back as DATA_B3_IND. It checks what the program puts and
// aborts with "fakecapi: VIOLATION" on the first fault.
//
// Set in the environment before the program registers:
//   LORIVANE_FAKECAPI_ROUTE        number=host:port[,number=host:port...]
//   LORIVANE_FAKECAPI_CONTROLLERS  number of controllers (1)
//   LORIVANE_FAKECAPI_CONNECT_INFO controller:info[,...] (hex): CONNECT_CONF fails so
//   LORIVANE_FAKECAPI_B3_INFO      info (hex): CONNECT_B3_CONF fails so
//   LORIVANE_FAKECAPI_DROP_AFTER   the network clears after this many bytes to the program
//   LORIVANE_FAKECAPI_CONF_DELAY_MS each DATA_B3_CONF comes this late
//   LORIVANE_FAKECAPI_SILENT_AFTER  after this many messages put, nothing answers any more
//   LORIVANE_FAKECAPI_REGISTER_INFO count:info (hex): after `count` registrations of the
//                                  process, registering fails with info (the count is
//                                  kept in LORIVANE_FAKECAPI_REGISTERED, so that it
//                                  outlives the library's unloading)
//   LORIVANE_FAKECAPI_LOG          every message put (">") and fetched ("<"), one a line

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "netcall/capi_message.h"

namespace {

using lv::CapiHeader;
using lv::CapiReader;
using lv::CapiWriter;

// The 32-bit constants are results of the capi20_ functions themselves. The 16-bit ones travel
// inside queued messages: the info in a CONNECT_CONF, the reasons in DISCONNECT_IND or
// DISCONNECT_B3_IND.
constexpr unsigned NO_ERROR = 0;
constexpr unsigned QUEUE_EMPTY = 0x1104;
constexpr unsigned ILLEGAL_APPL_ID = 0x1101;
constexpr std::uint16_t INFO_ILLEGAL_CONTROLLER = 0x2002;
constexpr std::uint16_t REASON_NORMAL_CLEARING = 0x3490;
constexpr std::uint16_t REASON_UNALLOCATED_NUMBER = 0x3481;
constexpr std::uint16_t REASON_NO_ANSWER = 0x3492;

// Steady time, so that a change of the wall clock cannot move a message's due time. Every dueUs is
// an absolute value on this scale.
std::int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An unset variable and an empty one look the same to the callers: both give an empty string.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// The fallback applies to an unset or empty variable only; text without leading digits goes
// through strtol and gives 0.
long envNumber(const char* name, long fallback, int base = 10) {
    std::string v = env(name);
    return v.empty() ? fallback : std::strtol(v.c_str(), nullptr, base);
}

// One message on its way to the program, complete but for the data pointer of a DATA_B3_IND, which
// capi20_get_message fills in.
struct Pending {
    std::string message;
    std::string data;  // what a DATA_B3_IND points at
    // An absolute time from nowUs(). Only the front of the queue is compared with the clock, so a
    // delayed message also holds back those behind it and the order stays as queued.
    std::int64_t dueUs = 0;
};

// The whole state of the simulated line. Messages put change it and queue their answers,
// capi20_get_message hands these out one by one, and updateReadiness() mirrors the result into the
// epoll descriptor. There is one application and one call at a time, so the ids are plain fields
// and not tables.
struct Line {
    // Configuration, read at each registration.
    std::map<std::string, std::string> routes;
    // Controller number to the info that its CONNECT_CONF carries.
    std::map<unsigned, std::uint16_t> connectInfo;
    unsigned controllers = 1;
    long b3Info = 0;
    // -1 means no limit, as 0 is itself a count; silentAfter and registrationsAllowed work the
    // same way.
    long dropAfter = -1;
    long confDelayMs = 0;
    long silentAfter = -1;
    long registrationsAllowed = -1;
    unsigned registerInfo = 0;
    std::FILE* log = nullptr;

    // Registration.
    unsigned appId = 0;
    // Grows with each registration and is not reset by a release, so an id kept from an earlier
    // registration does not match the current one.
    unsigned nextAppId = 1;
    unsigned maxBlocks = 0;
    unsigned maxLength = 0;
    bool haveNumber = false;
    std::uint16_t lastNumber = 0;
    // Counted only while silentAfter is set.
    long puts = 0;
    bool silent = false;

    // The call.
    std::uint32_t plci = 0;
    std::uint32_t ncci = 0;
    bool b3Active = false;
    // Set once the network has ended the call. It keeps a second DISCONNECT_B3_IND from being
    // queued, lets late DATA_B3_REQs pass, and makes the DISCONNECT_B3_RESP bring the
    // DISCONNECT_IND.
    bool networkCleared = false;
    int sock = -1;
    long delivered = 0;
    // Goes up when the block is put and down when its confirmation is fetched, not when that falls
    // due.
    int outstanding = 0;                 // DATA_B3_REQ without a fetched DATA_B3_CONF
    std::set<std::uint16_t> unanswered;  // DATA_B3_IND fetched, no DATA_B3_RESP yet
    // DATA_B3_INDs still in the queue. Together with unanswered they fill the window of maxBlocks.
    int queuedIndications = 0;
    // Not reset between calls. It wraps after 65535, which is harmless to uniqueness, as at most 7
    // indications are open at once.
    std::uint16_t indHandle = 0;
    std::deque<Pending> queue;
    // Owns the message last handed out and its data; the program holds raw pointers into it until
    // the next message is fetched or resetCall() runs.
    Pending current;

    // The descriptor the program polls. It contains the timer, the eventfd and, at times, the
    // socket, and stays open across registrations.
    int epoll = -1;
    int timer = -1;
    std::int64_t timerDueUs = 0;  // 0: disarmed
    int ready = -1;               // an eventfd, readable while a message is due
    // What the eventfd and the epoll set were last told. These must follow the real state, since
    // updateReadiness() acts only on a difference.
    bool readySignalled = false;
    bool sockWatched = false;
};

// Nothing locks this, so the capi20_ functions must not run at the same time in several threads.
Line line;

void logLine(const char* format, ...) {
    if (line.log == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(line.log, format, args);
    va_end(args);
    std::fputc('\n', line.log);
    // Flushed line by line, because abort() need not write out buffered output and the last lines
    // before a violation matter most.
    std::fflush(line.log);
}

[[noreturn]] void violation(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Cuts a longer text at 511 characters and still ends it with a null byte.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "fakecapi: VIOLATION: %s\n", text);
    logLine("VIOLATION %s", text);
    std::abort();
}

// Reads the environment afresh, so a test can change the settings between two registrations. Also
// runs for a profile query of controller 0, before anything is registered.
void readConfiguration() {
    line.routes.clear();
    std::string routes = env("LORIVANE_FAKECAPI_ROUTE");
    std::size_t start = 0;
    while (start < routes.size()) {
        std::size_t end = routes.find(',', start);
        // For the last entry end is npos, and substr then takes the rest of the string.
        // "12=host:7000,34=host:7001" gives two entries, split at their first '='; an entry
        // without '=' is skipped, and a number listed twice keeps its last endpoint.
        std::string entry = routes.substr(start, end == std::string::npos ? end : end - start);
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos) {
            line.routes[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        start = end == std::string::npos ? routes.size() : end + 1;
    }
    line.connectInfo.clear();
    std::string infos = env("LORIVANE_FAKECAPI_CONNECT_INFO");
    for (const char* p = infos.c_str(); *p != '\0';) {
        char* end = nullptr;
        unsigned controller = static_cast<unsigned>(std::strtoul(p, &end, 10));
        if (*end != ':') {
            break;
        }
        // The controller is decimal and the info hexadecimal: "1:2003,2:2003" maps 1 and 2 to
        // 0x2003. end first points at the colon, then past the info, where a comma leads on to the
        // next pair.
        line.connectInfo[controller] = static_cast<std::uint16_t>(std::strtoul(end + 1, &end, 16));
        p = *end == ',' ? end + 1 : end;
    }
    line.controllers = static_cast<unsigned>(envNumber("LORIVANE_FAKECAPI_CONTROLLERS", 1));
    line.b3Info = envNumber("LORIVANE_FAKECAPI_B3_INFO", 0, 16);
    line.dropAfter = envNumber("LORIVANE_FAKECAPI_DROP_AFTER", -1);
    line.confDelayMs = envNumber("LORIVANE_FAKECAPI_CONF_DELAY_MS", 0);
    line.silentAfter = envNumber("LORIVANE_FAKECAPI_SILENT_AFTER", -1);
    // Must be reset here, as the lines below set it only when the variable holds a colon.
    line.registrationsAllowed = -1;
    const std::string refusal = env("LORIVANE_FAKECAPI_REGISTER_INFO");
    if (const std::size_t colon = refusal.find(':'); colon != std::string::npos) {
        // strtol stops at the colon, so the count needs no cutting out.
        line.registrationsAllowed = std::strtol(refusal.c_str(), nullptr, 10);
        line.registerInfo =
            static_cast<unsigned>(std::strtoul(refusal.c_str() + colon + 1, nullptr, 16));
    }
    // The log may be open from an earlier read; it is closed and opened again for appending, so
    // lines already written stay.
    if (line.log != nullptr) {
        std::fclose(line.log);
        line.log = nullptr;
    }
    std::string log = env("LORIVANE_FAKECAPI_LOG");
    if (!log.empty()) {
        line.log = std::fopen(log.c_str(), "a");
    }
}

// The descriptor is readable while a message is due or the B channel has bytes that may
// be passed on.
void updateReadiness() {
    // Before the first successful registration there are no descriptors to update.
    if (line.epoll < 0) {
        return;
    }
    // A message due now makes the descriptor readable at once (a timer would add its
    // slack to every block); a later one arms the timer. Each changes only on a change.
    const bool waiting = !line.silent && !line.queue.empty();
    // Taken once, so that the readiness test and the wait computed below agree.
    const std::int64_t now = nowUs();
    const bool ready = waiting && line.queue.front().dueUs <= now;
    if (ready != line.readySignalled) {
        // The eventfd counter goes from 0 to 1 when a message falls due, and reading sets it back
        // to 0. Writing only on a change keeps it from growing.
        std::uint64_t one = 1;
        if (ready) {
            (void)!::write(line.ready, &one, sizeof one);
        } else {
            (void)!::read(line.ready, &one, sizeof one);
        }
        line.readySignalled = ready;
    }
    // The timer is needed only for a front message that lies in the future. Once that is due, the
    // eventfd takes over and the timer is disarmed.
    const std::int64_t timerDue = waiting && !ready ? line.queue.front().dueUs : 0;
    if (timerDue != line.timerDueUs) {
        itimerspec due{};
        if (timerDue != 0) {
            // At least 1, since a message that is not ready has dueUs above now; a zero it_value
            // would disarm the timer instead. A wait of 1,500,000 us becomes 1 s and 500,000,000
            // ns.
            const std::int64_t wait = timerDue - now;
            due.it_value.tv_sec = wait / 1'000'000;
            due.it_value.tv_nsec = (wait % 1'000'000) * 1000;
        }
        // A relative, one-shot time. Setting it also clears an expiry that was not read, so the
        // timer needs no read of its own.
        timerfd_settime(line.timer, 0, &due, nullptr);
        line.timerDueUs = timerDue;
    }
    // The socket is watched only while a further indication fits in the window. With maxBlocks 2
    // and two unanswered indications it leaves the epoll set, or waiting bytes would keep the
    // descriptor readable with nothing to fetch.
    const bool watch =
        !line.silent && line.sock >= 0 && line.b3Active &&
        line.unanswered.size() + static_cast<std::size_t>(line.queuedIndications) < line.maxBlocks;
    if (watch != line.sockWatched && line.sock >= 0) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = line.sock;
        epoll_ctl(line.epoll, watch ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, line.sock, &e);
        line.sockWatched = watch;
    }
}

// Can be called repeatedly. The socket leaves the epoll set before it is closed, and sockWatched
// is cleared with it, so that the next socket is added anew.
void closeChannel() {
    if (line.sock >= 0) {
        if (line.sockWatched) {
            epoll_ctl(line.epoll, EPOLL_CTL_DEL, line.sock, nullptr);
            line.sockWatched = false;
        }
        ::close(line.sock);
        line.sock = -1;
    }
    line.b3Active = false;
}

// Appends a message from the line to the program. Without a delay it is due at once. Callers rely
// on the order of their calls, for example the confirmation before the indication that follows
// from it.
void queueMessage(std::uint8_t command, std::uint8_t subcommand, const CapiWriter& params,
                  std::int64_t delayUs = 0, std::string data = {}) {
    Pending p;
    p.message = params.message(static_cast<std::uint16_t>(line.appId), command, subcommand, 0);
    p.data = std::move(data);
    p.dueUs = nowUs() + delayUs;
    line.queue.push_back(std::move(p));
}

// Connects to "host:port" and returns the socket, or -1 if the colon is missing, the name does not
// resolve or no address accepts.
int openRoute(const std::string& endpoint) {
    // The last colon separates the port, so a host that itself holds colons still splits
    // correctly.
    std::size_t colon = endpoint.rfind(':');
    if (colon == std::string::npos) {
        return -1;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(endpoint.substr(0, colon).c_str(), endpoint.substr(colon + 1).c_str(), &hints,
                    &result) != 0) {
        return -1;
    }
    int fd = -1;
    // Tries the addresses in turn and stops at the first that connects; a failed socket is closed
    // before the next try.
    for (addrinfo* a = result; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(result);
    if (fd >= 0) {
        // Non-blocking only after connect, so that the connection's outcome is known on return,
        // while later reads return when nothing has arrived.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        // A B channel passes each block on as it comes; Nagle would hold the next small
        // block until the last one is acknowledged.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

// The network clears the call: the B3 connection first, the rest after its response.
void networkClears() {
    // The channel closes at once, but the ids stay, as the program still has to answer the
    // indication with them.
    closeChannel();
    if (!line.networkCleared && line.ncci != 0) {
        line.networkCleared = true;
        queueMessage(lv::CAPI_DISCONNECT_B3, lv::CAPI_IND,
                     CapiWriter().dword(line.ncci).word(REASON_NORMAL_CLEARING).empty());
    }
}

// Checks the CONNECT_REQ, then queues CONNECT_CONF and, if that reports success, either
// CONNECT_ACTIVE_IND or a DISCONNECT_IND. The TCP connection is made in here, so
// capi20_put_message blocks meanwhile.
void connectRequest(std::string_view message) {
    CapiReader r(message);
    std::uint32_t controller = 0;
    std::uint16_t cip = 0;
    std::string_view called;
    std::string_view calling;
    if (!r.dword(controller) || !r.word(cip) || !r.structure(called) || !r.structure(calling)) {
        violation("CONNECT_REQ too short");
    }
    // The rest of the message must hold seven more structures; their contents are not looked at.
    for (int i = 0; i < 7; ++i) {
        std::string_view s;
        if (!r.structure(s)) {
            violation("CONNECT_REQ lacks struct %d after the calling party number", i + 1);
        }
    }
    if (called.empty() || static_cast<std::uint8_t>(called[0]) != lv::CAPI_NUMBER_PLAN) {
        violation("called party number without its type byte 0x80");
    }
    // The first byte is the type, the rest the digits that are looked up in the routes.
    std::string digits(called.substr(1));
    for (char c : digits) {
        if (c < '0' || c > '9') {
            violation("called party number holds '%c'", c);
        }
    }
    std::string own;
    // The caller's own number may be absent; if present, it needs two leading bytes before its
    // digits.
    if (!calling.empty()) {
        if (calling.size() < 2 || calling[0] != 0 ||
            static_cast<std::uint8_t>(calling[1]) != lv::CAPI_PRESENTATION_ALLOWED) {
            violation("calling party number without type and presentation");
        }
        own = std::string(calling.substr(2));
    }
    logLine("  controller=%u cip=%u called=%s calling=%s", controller, cip, digits.c_str(),
            own.c_str());
    std::uint16_t info =
        controller >= 1 && controller <= line.controllers ? 0 : INFO_ILLEGAL_CONTROLLER;
    // A configured info replaces the range check either way, so an info of 0 lets a controller
    // above the configured number through.
    if (auto it = line.connectInfo.find(controller); it != line.connectInfo.end()) {
        info = it->second;
    }
    // Controller 1 gets PLCI 0x101. A failed request has no connection, so its confirmation names
    // the bare controller.
    const std::uint32_t plci = info == 0 ? (controller | 0x100) : controller;
    queueMessage(lv::CAPI_CONNECT, lv::CAPI_CONF, CapiWriter().dword(plci).word(info));
    if (info != 0) {
        return;
    }
    line.plci = plci;
    line.ncci = 0;
    line.networkCleared = false;
    auto route = line.routes.find(digits);
    // A number without a route and an endpoint that cannot be reached give different reasons. In
    // both cases CONNECT_CONF has already reported success, and the failure follows as a
    // DISCONNECT_IND.
    const std::uint16_t reason =
        route == line.routes.end()
            ? REASON_UNALLOCATED_NUMBER
            : ((line.sock = openRoute(route->second)) < 0 ? REASON_NO_ANSWER : 0);
    if (reason != 0) {
        queueMessage(lv::CAPI_DISCONNECT, lv::CAPI_IND, CapiWriter().dword(plci).word(reason));
        return;
    }
    queueMessage(lv::CAPI_CONNECT_ACTIVE, lv::CAPI_IND,
                 CapiWriter().dword(plci).structure(lv::calledPartyNumber(digits)).empty().empty());
}

void expectId(const char* what, std::uint32_t got, std::uint32_t want) {
    if (got != want) {
        violation("%s with id %#x, the call has %#x", what, got, want);
    }
}

// Passes the block to the socket before returning, so the program's data pointer is not kept. The
// confirmation is queued afterwards.
void dataRequest(std::string_view message) {
    lv::DataB3 d;
    if (message.size() != lv::CAPI_DATA_B3_SIZE || !lv::readDataB3(message, d)) {
        violation("DATA_B3_REQ of %zu bytes, not the %zu of the 64-bit form", message.size(),
                  lv::CAPI_DATA_B3_SIZE);
    }
    expectId("DATA_B3_REQ", d.ncci, line.ncci);
    // After the network has cleared, the program may not have fetched the DISCONNECT_B3_IND yet,
    // so its blocks are still accepted and confirmed, though sent nowhere.
    if (!line.b3Active && !line.networkCleared) {
        violation("DATA_B3_REQ without a B3 connection");
    }
    if (d.length == 0 || d.length > line.maxLength || d.data == nullptr) {
        violation("DATA_B3_REQ of %u bytes (registered at most %u)", d.length, line.maxLength);
    }
    // Counts this block first: with 7 blocks registered, an eighth put before a confirmation is
    // fetched aborts.
    if (++line.outstanding > static_cast<int>(line.maxBlocks)) {
        violation("%d DATA_B3_REQ unconfirmed, registered %u", line.outstanding, line.maxBlocks);
    }
    logLine("  length=%u handle=%u outstanding=%d", d.length, d.handle, line.outstanding);
    if (line.sock >= 0) {
        const char* p = reinterpret_cast<const char*>(d.data);
        std::size_t left = d.length;
        while (left > 0) {
            // MSG_NOSIGNAL turns a connection closed by the peer into an error; otherwise SIGPIPE
            // could end the process. A partial send moves p on and repeats for the rest.
            ssize_t n = send(line.sock, p, left, MSG_NOSIGNAL);
            if (n > 0) {
                p += n;
                left -= static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EAGAIN) {
                // The socket buffer is full. The wait ends when there is room or after a second,
                // and the send is then tried again, so the caller is held until the block is taken
                // or the connection fails.
                pollfd w{line.sock, POLLOUT, 0};
                poll(&w, 1, 1000);
            } else {
                // This closes the socket, so the loop must end here. The DISCONNECT_B3_IND is
                // queued ahead of this block's confirmation.
                networkClears();
                break;
            }
        }
    }
    queueMessage(lv::CAPI_DATA_B3, lv::CAPI_CONF, CapiWriter().dword(d.ncci).word(d.handle).word(0),
                 line.confDelayMs * 1000);
}

void dataResponse(std::string_view message) {
    CapiReader r(message);
    std::uint32_t ncci = 0;
    std::uint16_t handle = 0;
    if (!r.dword(ncci) || !r.word(handle)) {
        violation("DATA_B3_RESP too short");
    }
    expectId("DATA_B3_RESP", ncci, line.ncci);
    // Erasing nothing means the handle was never fetched or has already been answered; both are
    // violations.
    if (line.unanswered.erase(handle) == 0) {
        violation("DATA_B3_RESP for handle %u, which no DATA_B3_IND has open", handle);
    }
}

// Acts on one message from the program and queues the answers. Ids are compared with the current
// call's, and a message type not listed here aborts.
void handle(std::string_view message, const CapiHeader& h) {
    CapiReader r(message);
    std::uint32_t id = 0;
    const bool hasId = r.dword(id);
    const unsigned key = h.command << 8 | h.subcommand;
    switch (key) {
        case lv::CAPI_CONNECT << 8 | lv::CAPI_REQ:
            connectRequest(message);
            break;
        case lv::CAPI_CONNECT_ACTIVE << 8 | lv::CAPI_RESP:
            expectId("CONNECT_ACTIVE_RESP", id, line.plci);
            break;
        case lv::CAPI_CONNECT_B3 << 8 | lv::CAPI_REQ:
            expectId("CONNECT_B3_REQ", id, line.plci);
            // ncci stays as it was, as no B3 connection comes about.
            if (line.b3Info != 0) {
                queueMessage(lv::CAPI_CONNECT_B3, lv::CAPI_CONF,
                             CapiWriter().dword(0).word(static_cast<std::uint16_t>(line.b3Info)));
                break;
            }
            // PLCI 0x101 gives NCCI 0x10101.
            line.ncci = line.plci | 0x10000;
            queueMessage(lv::CAPI_CONNECT_B3, lv::CAPI_CONF, CapiWriter().dword(line.ncci).word(0));
            queueMessage(lv::CAPI_CONNECT_B3_ACTIVE, lv::CAPI_IND,
                         CapiWriter().dword(line.ncci).empty());
            break;
        case lv::CAPI_CONNECT_B3_ACTIVE << 8 | lv::CAPI_RESP:
            expectId("CONNECT_B3_ACTIVE_RESP", id, line.ncci);
            // Bytes flow only from this response on. If the network has closed the socket
            // meanwhile, the connection stays inactive.
            line.b3Active = line.sock >= 0;
            break;
        case lv::CAPI_DATA_B3 << 8 | lv::CAPI_REQ:
            dataRequest(message);
            break;
        case lv::CAPI_DATA_B3 << 8 | lv::CAPI_RESP:
            dataResponse(message);
            break;
        case lv::CAPI_DISCONNECT_B3 << 8 | lv::CAPI_REQ:
            expectId("DISCONNECT_B3_REQ", id, line.ncci);
            // The program ends the B3 connection itself: networkCleared is not set here, so the
            // response to this indication does not bring a DISCONNECT_IND, and the program ends
            // the call with DISCONNECT_REQ.
            closeChannel();
            queueMessage(lv::CAPI_DISCONNECT_B3, lv::CAPI_CONF, CapiWriter().dword(id).word(0));
            queueMessage(lv::CAPI_DISCONNECT_B3, lv::CAPI_IND,
                         CapiWriter().dword(id).word(0).empty());
            break;
        case lv::CAPI_DISCONNECT_B3 << 8 | lv::CAPI_RESP:
            expectId("DISCONNECT_B3_RESP", id, line.ncci);
            // The data indications were queued ahead of the disconnect, so the program has fetched
            // them by now and must have answered them all.
            if (!line.unanswered.empty()) {
                violation("DISCONNECT_B3_RESP with %zu DATA_B3_IND unanswered",
                          line.unanswered.size());
            }
            if (line.networkCleared) {
                queueMessage(lv::CAPI_DISCONNECT, lv::CAPI_IND,
                             CapiWriter().dword(line.plci).word(REASON_NORMAL_CLEARING));
            }
            break;
        case lv::CAPI_DISCONNECT << 8 | lv::CAPI_REQ:
            expectId("DISCONNECT_REQ", id, line.plci);
            closeChannel();
            queueMessage(lv::CAPI_DISCONNECT, lv::CAPI_CONF, CapiWriter().dword(id).word(0));
            queueMessage(lv::CAPI_DISCONNECT, lv::CAPI_IND,
                         CapiWriter().dword(id).word(REASON_NORMAL_CLEARING));
            break;
        case lv::CAPI_DISCONNECT << 8 | lv::CAPI_RESP:
            // Only the presence of an id is checked, not its value.
            if (!hasId) {
                violation("DISCONNECT_RESP without PLCI");
            }
            break;
        default:
            violation("unexpected message %s",
                      lv::capiMessageName(h.command, h.subcommand).c_str());
    }
}

// Turns bytes from the B channel into a DATA_B3_IND when the registered blocks allow.
void receiveFromChannel() {
    if (!line.b3Active || line.sock < 0 ||
        line.unanswered.size() + static_cast<std::size_t>(line.queuedIndications) >=
            line.maxBlocks) {
        return;
    }
    // Reads no further than the drop limit. With a limit of 3000 and blocks of 2048, a full first
    // read leaves 952 for the next.
    std::size_t want = line.maxLength;
    if (line.dropAfter >= 0) {
        want =
            std::min<std::size_t>(want, static_cast<std::size_t>(line.dropAfter - line.delivered));
    }
    std::string data(want, '\0');
    ssize_t n = recv(line.sock, data.data(), want, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
    }
    // Zero is the peer's orderly close, a negative value an error; both count as the network
    // clearing the call.
    if (n <= 0) {
        networkClears();
        return;
    }
    data.resize(static_cast<std::size_t>(n));
    line.delivered += n;
    line.indHandle = static_cast<std::uint16_t>(line.indHandle + 1);
    ++line.queuedIndications;
    lv::DataB3 d;
    d.ncci = line.ncci;
    // Fits in 16 bits, as registration caps the block length at 2048.
    d.length = static_cast<std::uint16_t>(n);
    d.handle = line.indHandle;
    // The pointer is set when the message is handed over, as the data move with it.
    queueMessage(lv::CAPI_DATA_B3, lv::CAPI_IND, lv::dataB3Parameters(d), 0, std::move(data));
    // The line drops after the last of its bytes, whatever the program still holds back.
    if (line.dropAfter >= 0 && line.delivered >= line.dropAfter) {
        networkClears();
    }
}

// Returns to a line without a call, for a registration and for a release. Configuration, nextAppId
// and indHandle stay. The caller must run updateReadiness() afterwards, or the descriptor would
// still signal messages that are gone.
void resetCall() {
    closeChannel();
    line.queue.clear();
    line.current = Pending();
    line.plci = 0;
    line.ncci = 0;
    line.networkCleared = false;
    line.outstanding = 0;
    line.unanswered.clear();
    line.queuedIndications = 0;
    line.delivered = 0;
    line.silent = false;
    line.puts = 0;
    line.haveNumber = false;
}

}  // namespace

extern "C" {

// Default visibility keeps the entry points exported even if the library is built with hidden
// symbols.
__attribute__((visibility("default"))) unsigned capi20_isinstalled() {
    return NO_ERROR;
}

// For controller 0 it writes the number of controllers into the first two bytes, low byte first:
// 300 becomes 0x2C 0x01. The rest of the buffer is untouched, and so is all of it for other
// controllers.
__attribute__((visibility("default"))) unsigned capi20_get_profile(unsigned controller,
                                                                   unsigned char* buffer) {
    if (controller == 0) {
        readConfiguration();
        buffer[0] = static_cast<unsigned char>(line.controllers & 0xFF);
        buffer[1] = static_cast<unsigned char>(line.controllers >> 8);
    }
    return NO_ERROR;
}

// Checks the limits, may refuse as configured, and otherwise starts with a clean line and a new
// application id.
__attribute__((visibility("default"))) unsigned capi20_register(unsigned maxLogicalConnection,
                                                                unsigned maxBDataBlocks,
                                                                unsigned maxBDataLen,
                                                                unsigned* applId) {
    if (line.appId != 0) {
        violation("registered twice without a release");
    }
    if (maxLogicalConnection < 1 || maxBDataBlocks < 1 || maxBDataBlocks > 7 || maxBDataLen < 128 ||
        maxBDataLen > 2048) {
        violation("register(%u, %u, %u) outside CAPI's bounds", maxLogicalConnection,
                  maxBDataBlocks, maxBDataLen);
    }
    readConfiguration();
    const long registered = envNumber("LORIVANE_FAKECAPI_REGISTERED", 0);
    // With a count of 2 the first two registrations see 0 and 1 and pass; the third sees 2 and is
    // refused. A refusal returns before the count is raised.
    if (line.registrationsAllowed >= 0 && registered >= line.registrationsAllowed) {
        logLine("register %u %u %u refused %X", maxLogicalConnection, maxBDataBlocks, maxBDataLen,
                line.registerInfo);
        return line.registerInfo;
    }
    setenv("LORIVANE_FAKECAPI_REGISTERED", std::to_string(registered + 1).c_str(), 1);
    resetCall();
    line.maxBlocks = maxBDataBlocks;
    line.maxLength = maxBDataLen;
    line.appId = line.nextAppId++;
    // Created once and reused by later registrations; the timer and the eventfd stay in the set
    // throughout.
    if (line.epoll < 0) {
        line.epoll = epoll_create1(EPOLL_CLOEXEC);
        line.timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        line.ready = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        for (int fd : {line.timer, line.ready}) {
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.fd = fd;
            epoll_ctl(line.epoll, EPOLL_CTL_ADD, fd, &e);
        }
    }
    updateReadiness();
    logLine("register %u %u %u -> %u", maxLogicalConnection, maxBDataBlocks, maxBDataLen,
            line.appId);
    *applId = line.appId;
    return NO_ERROR;
}

__attribute__((visibility("default"))) unsigned capi20_release(unsigned applId) {
    if (applId != line.appId || applId == 0) {
        violation("release of application %u, registered is %u", applId, line.appId);
    }
    // A silent line ignores responses put to it, so its open indications cannot be held against
    // the program.
    if (!line.silent && !line.unanswered.empty()) {
        violation("release with %zu DATA_B3_IND unanswered", line.unanswered.size());
    }
    logLine("release %u", applId);
    resetCall();
    line.appId = 0;
    updateReadiness();
    return NO_ERROR;
}

// An epoll descriptor is itself pollable: it reads as ready while a member is, so the program can
// wait on it without knowing about the timer or the socket.
__attribute__((visibility("default"))) int capi20_fileno(unsigned applId) {
    return applId == line.appId ? line.epoll : -1;
}

// Checks the header, the application id and the numbering, then lets handle() queue the answers.
// Apart from the first check of the id, violations here concern the message's own contents.
__attribute__((visibility("default"))) unsigned capi20_put_message(unsigned applId,
                                                                   unsigned char* message) {
    if (applId != line.appId || applId == 0) {
        violation("message for application %u, registered is %u", applId, line.appId);
    }
    CapiHeader h;
    const std::string_view bytes = lv::capiMessageAt(message);
    if (!lv::readCapiHeader(bytes, h)) {
        violation("message shorter than its header");
    }
    if (h.appId != applId) {
        violation("message header names application %u, put for %u", h.appId, applId);
    }
    // The first message after a registration may carry any number. Each later one, responses
    // included, must be one higher; the cast makes 0 follow 65535.
    if (line.haveNumber && h.number != static_cast<std::uint16_t>(line.lastNumber + 1)) {
        violation("message number %u after %u", h.number, line.lastNumber);
    }
    line.haveNumber = true;
    line.lastNumber = h.number;
    logLine("> %s #%u", lv::capiMessageName(h.command, h.subcommand).c_str(), h.number);
    // With a limit of 3 the first three messages are handled, and the fourth silences the line and
    // goes unhandled itself. Messages are still checked and logged after that.
    if (line.silentAfter >= 0 && ++line.puts > line.silentAfter) {
        line.silent = true;
    }
    if (!line.silent) {
        handle(bytes, h);
    }
    updateReadiness();
    return NO_ERROR;
}

// Hands out the front message once it is due. The pointer refers to line.current and stays valid
// until the next message is fetched or the line is reset.
__attribute__((visibility("default"))) unsigned capi20_get_message(unsigned applId,
                                                                   unsigned char** buffer) {
    if (applId != line.appId || applId == 0) {
        return ILLEGAL_APPL_ID;
    }
    if (line.silent) {
        return QUEUE_EMPTY;
    }
    // Bytes are taken from the channel only when nothing else waits, so at most one block is read
    // ahead of the program.
    if (line.queue.empty()) {
        receiveFromChannel();
    }
    // The descriptor may have woken the program without a message being ready; its state is
    // brought up to date before returning.
    if (line.queue.empty() || line.queue.front().dueUs > nowUs()) {
        updateReadiness();
        return QUEUE_EMPTY;
    }
    // The move ends the life of the previously fetched message and its data.
    line.current = std::move(line.queue.front());
    line.queue.pop_front();
    CapiHeader h;
    lv::readCapiHeader(line.current.message, h);
    if (h.command == lv::CAPI_DATA_B3 && h.subcommand == lv::CAPI_CONF) {
        --line.outstanding;
    } else if (h.command == lv::CAPI_DATA_B3 && h.subcommand == lv::CAPI_IND) {
        lv::DataB3 d;
        lv::readDataB3(line.current.message, d);
        // Only now do the bytes have their final address: a short string keeps its characters
        // inside the object, so an earlier pointer would not survive the moves.
        d.data = reinterpret_cast<const unsigned char*>(line.current.data.data());
        std::string params = lv::dataB3Parameters(d).parameters();
        // Rewrites the parameters in place behind the header, now with the pointer in them.
        line.current.message.replace(lv::CAPI_HEADER_SIZE, params.size(), params);
        --line.queuedIndications;
        // From here the program owes a DATA_B3_RESP with this handle. The block moves from queued
        // to unanswered, so the window stays as full as before.
        line.unanswered.insert(d.handle);
    }
    logLine("< %s", lv::capiMessageName(h.command, h.subcommand).c_str());
    // Fetching may have emptied the queue, brought a later message to the front or read from the
    // channel, so the descriptor is updated last.
    updateReadiness();
    *buffer = reinterpret_cast<unsigned char*>(line.current.message.data());
    return NO_ERROR;
}

}  // extern "C"
