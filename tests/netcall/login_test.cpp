// SPDX-License-Identifier: GPL-3.0-or-later
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netcall/janus_login.h"
#include "netcall/modem.h"
#include "netcall/status_window.h"
#include "netcall/telnet.h"
#include "platform/process.h"
#include "platform/scripted/scripted_ui.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Plays the box's side of a Janus login and checks what the point sends and how the login ends.
// The first half uses an in-process `ScriptedBox`, whose `write()` runs the script and whose
// `read()` hands out the replies, under a virtual clock, so waits of minutes cost no real time.
// The second half starts the test box as a process on a socket or pty, and `PeerClock` keeps
// virtual time from outrunning it. The last test turns to the telnet box's own echo and line ends,
// with `TelnetTerminal` in place of the login code.
const std::string NAK(1, CHAR_NAK);
const std::string ACK(1, CHAR_ACK);
// What the point sends in answer to a NAK, once per round. A step awaiting it fires when all five
// bytes are there, even if they came in separate writes.
const std::string HS = "\x01\x01\x01\x01\x04";
// The scripts and expected transcripts spell this out as "geheim\r", so a change here has to be
// made there too. It must also be a word no log or status line uses otherwise, as the table test
// searches those for it.
const char* const PASSWORD = "geheim";

// Builds the expected transcript of several handshake rounds: `repeated(HS, 2)` is ten bytes, and
// zero times gives an empty string.
std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// A box on a script: each step waits until the point has sent `awaited` (after what the
// previous step saw), then the box sends `reply`, and hangs up when asked. A step marked
// `forever` answers every further `awaited` the same way.
struct Step {
    // Found as a substring, so stray bytes in front of it do not stop the script. Catching those
    // is left to the comparison with the whole transcript.
    std::string awaited;
    std::string reply;
    // The reply of the same step is still delivered: it is queued first, and `read()` empties the
    // queue before it reports the line as gone.
    bool hangUp = false;
    // Such a step is not taken off the script, so steps listed after it are not reached.
    bool forever = false;
};

// Nothing here blocks or needs a second thread: when `write()` returns, the box's answer is
// already waiting for the next `read()`.
class ScriptedBox final : public Line {
  public:
    // The greeting is queued before the point has sent anything, while the first step is not
    // looked at until the first `write()`.
    ScriptedBox(std::string greeting, std::vector<Step> steps)
        : toPoint_(std::move(greeting)), steps_(steps.begin(), steps.end()) {}

    // Holds what was written while the line was up. Bytes written after a hang-up are refused and
    // do not appear here.
    const std::string& sent() const { return sent_; }

    bool write(std::string_view bytes) override {
        if (!up_) {
            return false;
        }
        sent_ += bytes;
        // A single write can complete several steps, so the script goes on until a step finds
        // nothing to match.
        while (!steps_.empty()) {
            // A reference into the deque, so everything needed from the step has to be read before
            // `pop_front()` below.
            const Step& step = steps_.front();
            // Searching all of `sent_` finds text that arrived in pieces, and starting at `seen_`
            // keeps a step from matching old bytes. After "JANUS\rPOINT\r" has been matched,
            // `seen_` is 12, so a step awaiting a bare "\r" needs a new one and does not take the
            // CR at index 5.
            std::size_t found = sent_.find(step.awaited, seen_);
            if (found == std::string::npos) {
                break;
            }
            seen_ = found + step.awaited.size();
            toPoint_ += step.reply;
            up_ = !step.hangUp;
            // Leaving the loop here limits a lasting step to one answer per write.
            if (step.forever) {
                break;
            }
            steps_.pop_front();
        }
        return true;
    }
    // Follows the convention the login relies on: a positive count for bytes, 0 for nothing at the
    // moment, -1 for a line that is gone.
    int read(char* buffer, int max) override {
        // The queue is checked before the line state, so bytes sent just before a hang-up still
        // reach the point.
        if (toPoint_.empty()) {
            return up_ ? 0 : -1;
        }
        int n = std::min<int>(max, static_cast<int>(toPoint_.size()));
        // `copy` adds no terminating zero; the caller has to go by the returned count.
        toPoint_.copy(buffer, static_cast<std::size_t>(n));
        toPoint_.erase(0, static_cast<std::size_t>(n));
        return n;
    }
    // Goes false as soon as a hang-up step fires, even while `read()` still has queued bytes to
    // give.
    bool carrier() override { return up_; }

  private:
    std::string toPoint_;
    std::deque<Step> steps_;
    std::string sent_;
    // Index into `sent_` just behind the last match. `sent_` only grows, so the index stays valid.
    std::size_t seen_ = 0;
    bool up_ = true;
};

// The rows are filled by position, so a field added or moved here shifts the values in the whole
// table.
struct LoginRow {
    const char* name;
    int loginFormat;
    int exchangeChoice;
    std::uint32_t loginFlags;
    std::string greeting;
    std::vector<Step> steps;
    // Also decides the rest of the expectations: `Transferred` means one transfer, no call error
    // and an empty log, and any other value means the opposite.
    LoginResult result;
    std::string sent;  // everything the point sent, byte for byte
};

// The usual end of a script, from the system name to the ACK. It is built from `NAK`, `HS` and
// `ACK` during start-up, in order of definition, so it has to stay below them and above the table
// that uses it.
const std::vector<Step> PASSWORD_TO_ACK = {{"POINT\r", "Passwort: "}, {"geheim\r", NAK}, {HS, ACK}};

// `userAnswer` is what the box waits for, not what it says. `janusSteps("JANUS2\r")` gives four
// steps: the first awaits "JANUS2\r" and asks for the system name, the other three are the shared
// end.
std::vector<Step> janusSteps(std::string userAnswer) {
    std::vector<Step> steps = {{std::move(userAnswer), "\r\nSystemname: "}};
    steps.insert(steps.end(), PASSWORD_TO_ACK.begin(), PASSWORD_TO_ACK.end());
    return steps;
}

// The full transcript of a login that needs one handshake round: 6 + 6 + 7 + 5 = 24 bytes.
const std::string JANUS_SENT = "JANUS\rPOINT\rgeheim\r" + HS;

// The less obvious rules in these rows: a repeated system name prompt gets a bare CR instead of
// the name; an ACK before the NAK does not count as one; each wait without a prompt costs a CR,
// and the login gives up after `PROMPT_MISSES_MAX + 1` of them in a row, a count that starts again
// once a prompt is found. A carrier lost after the handshake bytes went out still ends as
// `Transferred`, unlike one lost before the password. With `LOGIN_FORMAT_JANUS2`, the exchange
// choices 0, 1 and 2 turn the user name into JANUS2, JANUS2N and JANUS2P.
const LoginRow LOGIN_ROWS[] = {
    {"Janus", LOGIN_FORMAT_JANUS, 0, 0, "Willkommen\r\nUsername: ", janusSteps("JANUS\r"),
     LoginResult::Transferred, JANUS_SENT},
    {"MixedCaseLoginPrompt", LOGIN_FORMAT_JANUS, 0, 0, "login: ", janusSteps("JANUS\r"),
     LoginResult::Transferred, JANUS_SENT},
    {"Janus2All", LOGIN_FORMAT_JANUS2, 0, 0, "Username: ", janusSteps("JANUS2\r"),
     LoginResult::Transferred, "JANUS2\rPOINT\rgeheim\r" + HS},
    {"Janus2Boards", LOGIN_FORMAT_JANUS2, 1, 0, "Username: ", janusSteps("JANUS2N\r"),
     LoginResult::Transferred, "JANUS2N\rPOINT\rgeheim\r" + HS},
    {"Janus2PersonalMail", LOGIN_FORMAT_JANUS2, 2, 0, "Username: ", janusSteps("JANUS2P\r"),
     LoginResult::Transferred, "JANUS2P\rPOINT\rgeheim\r" + HS},
    {"EnglishPasswordPrompt",
     LOGIN_FORMAT_JANUS,
     0,
     0,
     "Username: ",
     {{"JANUS\r", "Systemname: "}, {"POINT\r", "Password: "}, {"geheim\r", NAK}, {HS, ACK}},
     LoginResult::Transferred,
     JANUS_SENT},
    {"GreetingSkipped", LOGIN_FORMAT_JANUS, 0, LOGIN_ABORT_FRONTDOOR | LOGIN_ABORT_LOGIN_TEXT,
     "Username: ", janusSteps("JANUS\r"), LoginResult::Transferred, "\x1b\x1b\x18" + JANUS_SENT},
    {"SystemNameAnsweredOnce",
     LOGIN_FORMAT_JANUS,
     0,
     0,
     "Username: ",
     {{"JANUS\r", "Systemname: "},
      {"POINT\r", "\r\nSystemname: "},
      {"\r", "Passwort: "},
      {"geheim\r", NAK},
      {HS, ACK}},
     LoginResult::Transferred,
     "JANUS\rPOINT\r\rgeheim\r" + HS},
    {"UserAndPasswordInOneWait",
     LOGIN_FORMAT_JANUS,
     0,
     0,
     "Username: Password: ",
     {{"JANUS\r", "Password: "}, {"geheim\r", NAK}, {HS, ACK}},
     LoginResult::Transferred,
     "JANUS\rgeheim\r" + HS},
    {"NakTwiceThenAck",
     LOGIN_FORMAT_JANUS,
     0,
     0,
     "Username: ",
     {{"JANUS\r", "Systemname: "},
      {"POINT\r", "Passwort: "},
      {"geheim\r", NAK},
      {HS, NAK},
      {HS, ACK}},
     LoginResult::Transferred,
     JANUS_SENT + HS},
    {"AckBeforeNak",
     LOGIN_FORMAT_JANUS,
     0,
     0,
     "Username: ",
     {{"JANUS\r", "Systemname: "}, {"POINT\r", "Passwort: "}, {"geheim\r", ACK}},
     LoginResult::NoNak,
     "JANUS\rPOINT\rgeheim\r"},
    {"NoNakWithinThePackingWait",
     LOGIN_FORMAT_JANUS,
     0,
     0,
     "Username: ",
     {{"JANUS\r", "Systemname: "}, {"POINT\r", "Passwort: "}},
     LoginResult::NoNak,
     "JANUS\rPOINT\rgeheim\r"},
    {"NakForever",
     LOGIN_FORMAT_JANUS,
     0,
     0,
     "Username: ",
     {{"JANUS\r", "Systemname: "},
      {"POINT\r", "Passwort: "},
      {"geheim\r", NAK},
      {HS, NAK, false, true}},
     LoginResult::NoAck,
     "JANUS\rPOINT\rgeheim\r" + repeated(HS, HANDSHAKE_ROUNDS_MAX)},
    {"SilentBox",
     LOGIN_FORMAT_JANUS,
     0,
     0,
     "",
     {},
     LoginResult::NoPassword,
     std::string(PROMPT_MISSES_MAX + 1, '\r')},
    {"MissCounterStartsAgainAfterAPrompt",
     LOGIN_FORMAT_JANUS,
     0,
     0,
     "",
     {{std::string(PROMPT_MISSES_MAX, '\r'), "Username: "}},
     LoginResult::NoPassword,
     std::string(PROMPT_MISSES_MAX, '\r') + "JANUS\r" + std::string(PROMPT_MISSES_MAX + 1, '\r')},
    {"CarrierLostBeforePassword",
     LOGIN_FORMAT_JANUS,
     0,
     0,
     "Username: ",
     {{"JANUS\r", "", true}},
     LoginResult::NoPassword,
     "JANUS\r"},
    {"CarrierLostDuringHandshake",
     LOGIN_FORMAT_JANUS,
     0,
     0,
     "Username: ",
     {{"JANUS\r", "Systemname: "}, {"POINT\r", "Passwort: "}, {"geheim\r", NAK}, {HS, "", true}},
     LoginResult::Transferred,
     JANUS_SENT},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `LoginRow`. Without it a failure would show the row as raw bytes.
void PrintTo(const LoginRow& row, std::ostream* os) {
    *os << row.name;
}

class LoginTable : public ::testing::TestWithParam<LoginRow> {};

// Runs one row from the greeting to the result and derives from that result what the call state,
// the log and the transfer count must be.
TEST_P(LoginTable, TranscriptAndOutcome) {
    const LoginRow& row = GetParam();
    ScriptedUi ui;
    VirtualClock clock;
    CallState call;
    test::TempDir dir;
    // The login records its failure in `call` through this context, which is why the checks below
    // read `call` and not the context.
    CallContext ctx{ui, clock, call, dir.path()};
    openStatusWindow(ui);
    // The box works on its own copy of the steps, so using up the script leaves the table row as
    // it was.
    ScriptedBox box(row.greeting, row.steps);
    LoginSettings settings;
    settings.loginFormat = row.loginFormat;
    settings.exchangeChoice = row.exchangeChoice;
    settings.loginFlags = row.loginFlags;
    settings.pointName = "POINT";
    settings.boxPassword = PASSWORD;
    int transfers = 0;

    // The callback stands where the transfer would run; counting its calls shows that it runs once
    // after a good login and not at all after a failed one.
    LoginResult result = runJanusLogin(ctx, box, settings, [&] { ++transfers; });

    EXPECT_EQ(result, row.result);
    // Compares the complete transcript, so one CR too many fails the row even when the login gets
    // through.
    EXPECT_EQ(box.sent(), row.sent);
    const bool ok = row.result == LoginResult::Transferred;
    EXPECT_EQ(transfers, ok ? 1 : 0);
    EXPECT_EQ(call.callError, !ok);
    const std::string log = test::readFile(dir.path() + "lvlog.txt");
    if (ok) {
        EXPECT_EQ(log, "");
    } else {
        EXPECT_EQ(call.callErrorText, LOGIN_FAILED_TEXT);
        // Searched for with its leading blank and its line end, since the log line has more text
        // in front of the message.
        EXPECT_NE(log.find(" Login fehlgeschlagen\r\n"), std::string::npos);
    }
    // The password goes to the box and nowhere else.
    EXPECT_EQ(log.find(PASSWORD), std::string::npos);
    // Looks at each status line separately, so that a failure prints the one that gave the
    // password away.
    for (const std::string& line : ui.statusLines()) {
        EXPECT_EQ(line.find(PASSWORD), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LoginTable, ::testing::ValuesIn(LOGIN_ROWS),
                         [](const ::testing::TestParamInfo<LoginRow>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// Common ground for the tests that look at time, status lines or stops. `ctx` is built from the
// members above it, so it has to stay declared after them.
struct LoginFixture : ::testing::Test {
    ScriptedUi ui;
    VirtualClock clock;
    CallState call;
    test::TempDir dir;
    CallContext ctx{ui, clock, call, dir.path()};
    // The login format stays at its default, with which the point logs in as "JANUS"; the scripts
    // below count on that.
    LoginSettings settings;

    void SetUp() override {
        openStatusWindow(ui);
        settings.pointName = "POINT";
        settings.boxPassword = PASSWORD;
    }
};

// Compares the whole list in order, so an added, dropped or reworded status line shows up here.
// The line for the password names the step and not the word itself.
TEST_F(LoginFixture, StatusLinesOfASuccessfulLogin) {
    ScriptedBox box("Username: ", janusSteps("JANUS\r"));
    runJanusLogin(ctx, box, settings, [] {});
    EXPECT_EQ(ui.statusLines(),
              (std::vector<std::string>{"Sende Janus", "Sende Boxnamen", "Sende Paßwort",
                                        "Warte auf das Ende des Packens", "21 bekommen",
                                        "Alles klar..."}));
}

// The status line comes once per prompt, although the name itself is sent just for the first one.
TEST_F(LoginFixture, RepeatedSystemNamePromptIsOnlyShown) {
    // The third step awaits the bare CR that answers the repeated prompt. The CR of "POINT\r"
    // cannot trigger it, since the search starts behind that match.
    ScriptedBox box("Username: ", {{"JANUS\r", "Systemname: "},
                                   {"POINT\r", "Systemname: "},
                                   {"\r", "Passwort: "},
                                   {"geheim\r", NAK},
                                   {HS, ACK}});
    runJanusLogin(ctx, box, settings, [] {});
    int shown = 0;
    for (const std::string& line : ui.statusLines()) {
        // The comparison counts as 0 or 1, so this adds up the matching lines.
        shown += line == "Sende Boxnamen";
    }
    EXPECT_EQ(shown, 2);
}

TEST_F(LoginFixture, PackingWaitLastsTwelveMinutes) {
    // The script ends at the password prompt, so the NAK that would end the packing wait does not
    // come.
    ScriptedBox box("Username: ", {{"JANUS\r", "Systemname: "}, {"POINT\r", "Passwort: "}});
    const std::int64_t start = clock.nowMs();
    EXPECT_EQ(runJanusLogin(ctx, box, settings, [] {}), LoginResult::NoNak);
    EXPECT_GE(clock.nowMs() - start, PACKING_WAIT_MS);
    // The clock was read before the prompts, so the minute of slack covers the part of the login
    // that comes before the wait.
    EXPECT_LT(clock.nowMs() - start, PACKING_WAIT_MS + 60'000);
}

TEST_F(LoginFixture, HandshakeEndsAfterItsRounds) {
    // A box that never answers the handshake bytes: every round waits out its time.
    ScriptedBox box("Username: ", {{"JANUS\r", "Systemname: "},
                                   {"POINT\r", "Passwort: "},
                                   {"geheim\r", NAK},
                                   {HS, "", false, true}});
    const std::int64_t start = clock.nowMs();
    EXPECT_EQ(runJanusLogin(ctx, box, settings, [] {}), LoginResult::NoAck);
    const std::int64_t spent = clock.nowMs() - start;
    EXPECT_GE(spent, HANDSHAKE_ROUNDS_MAX * HANDSHAKE_ROUND_MS);
    // One round and ten seconds of slack cover the prompts. A further silent round together with
    // them could still fit, so the transcript below is what pins down the exact number of rounds.
    EXPECT_LT(spent, (HANDSHAKE_ROUNDS_MAX + 1) * HANDSHAKE_ROUND_MS + 10'000);
    EXPECT_EQ(box.sent(), "JANUS\rPOINT\rgeheim\r" + repeated(HS, HANDSHAKE_ROUNDS_MAX));
}

TEST_F(LoginFixture, ClosingTheStatusWindowStopsThePackingWait) {
    ScriptedBox box("Username: ", {{"JANUS\r", "Systemname: "}, {"POINT\r", "Passwort: "}});
    // Must allow enough polls for the login to get past its prompts; a smaller number would end it
    // in a prompt wait, which is the next test's case.
    ui.closeStatusAfterPolls(1000);
    const std::int64_t start = clock.nowMs();
    EXPECT_EQ(runJanusLogin(ctx, box, settings, [] {}), LoginResult::Stopped);
    // A tenth of the wait is far more than the polls need, and far less than a login that
    // overlooks the closed window would take.
    EXPECT_LT(clock.nowMs() - start, PACKING_WAIT_MS / 10);
    EXPECT_TRUE(call.callError);
    // The reason shown for the call is the user's stop, while the log, checked below, still gets
    // the general text for a failed login.
    EXPECT_EQ(call.callErrorText, "Userabbruch");
    EXPECT_NE(test::readFile(dir.path() + "lvlog.txt").find(LOGIN_FAILED_TEXT), std::string::npos);
}

TEST_F(LoginFixture, ClosingTheStatusWindowStopsThePromptWaits) {
    // No greeting and no steps: the box stays on the line but never says a word, so the login can
    // do nothing but wait for prompts.
    ScriptedBox box("", {});
    ui.closeStatusAfterPolls(500);
    EXPECT_EQ(runJanusLogin(ctx, box, settings, [] {}), LoginResult::Stopped);
    // Fewer misses than the limit: the close ended the waits, not the miss counter.
    EXPECT_LT(box.sent().size(), static_cast<std::size_t>(PROMPT_MISSES_MAX));
    EXPECT_EQ(call.callErrorText, "Userabbruch");
}

// The prompt is found behind an escape sequence and other text, and in capitals, although the
// other scripts write it "Username: ".
TEST_F(LoginFixture, PromptInsideTheTextIsFound) {
    ScriptedBox box("\x1b[2J*** Box ***\r\nBitte USERNAME: ", {});
    EXPECT_EQ(waitForPrompt(ctx, box), PROMPT_USERNAME);
}

// Bytes that keep coming must not keep the wait alive: without a prompt among them it still ends,
// and not before its time is up.
TEST_F(LoginFixture, FloodWithoutPromptEndsAtTheDeadline) {
    std::string noise(200'000, 'x');
    ScriptedBox box(noise, {});
    const std::int64_t start = clock.nowMs();
    EXPECT_EQ(waitForPrompt(ctx, box), PROMPT_NONE);
    EXPECT_GE(clock.nowMs() - start, PROMPT_WAIT_MS);
}

// --- against lorivane-testbox over loopback ----------------------------------------

// A virtual clock for a peer that is a real process: an idle step first gives the peer
// up to a millisecond to send something on `fd`, so the point never runs far ahead of a
// box that has not answered yet (a 10-second wait leaves the box a real second).
class PeerClock final : public Clock {
  public:
    // The descriptor stays the caller's. It is only polled here, so whatever makes it readable is
    // left for the point to read.
    explicit PeerClock(int fd) : fd_(fd) {}
    std::int64_t nowMs() override { return now_; }
    // `idle(10)` waits at most one real millisecond and moves virtual time on by ten. `idle(0)`
    // does not wait but still counts as one, so a loop that idles with 0 reaches its deadline too.
    void idle(int ms) override {
        pollfd p{fd_, POLLIN, 0};
        poll(&p, 1, std::min(ms, 1));
        now_ += ms > 0 ? ms : 1;
    }

  private:
    int fd_;
    std::int64_t now_ = 1'000'000;
};

// The test box for one call, on a line of ours that stands before the box has even
// started: a listening socket we connect to, or the master side of a pty whose slave
// the point opens as its modem port.
class TestBox {
  public:
    enum class Over { Tcp, Pty };

    // The line is set up first, then the box is started, and only then is our copy of its
    // descriptor closed. Over TCP the connection can be made at once: it waits in the listen queue
    // until the box gets round to accepting it.
    TestBox(std::vector<std::string> options, Over over = Over::Tcp) {
        std::vector<std::string> argv = {LV_TESTBOX, "--spool",   spool_.path(), "--pack-seconds",
                                         "0",        "--timeout", "10"};
        int handed = -1;  // inherited by the box
        sockaddr_in a{};
        if (over == Over::Tcp) {
            // Opened without `SOCK_CLOEXEC`, unlike the point's socket below, because the box has
            // to inherit it under the very number it is given in its arguments.
            handed = socket(AF_INET, SOCK_STREAM, 0);
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            EXPECT_EQ(bind(handed, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            EXPECT_EQ(listen(handed, 1), 0);
            socklen_t length = sizeof a;
            // The port was left at 0 for the system to choose. This writes the chosen one back
            // into `a`, which `connect` uses further down.
            getsockname(handed, reinterpret_cast<sockaddr*>(&a), &length);
            argv.insert(argv.end(), {"--listen-fd", std::to_string(handed), "--once"});
        } else {
            char name[128] = {};
            EXPECT_EQ(openpty(&handed, &point_, name, nullptr, nullptr), 0);
            // Keeps the slave out of the box process, which would otherwise hold the point's side
            // of its own line open.
            fcntl(point_, F_SETFD, FD_CLOEXEC);
            ptyPath_ = name;
            argv.insert(argv.end(), {"--pty-fd", std::to_string(handed)});
        }
        // The test's own options go behind the fixed ones.
        argv.insert(argv.end(), options.begin(), options.end());
        pid_ = startProgram(argv);
        EXPECT_GT(pid_, 0);
        close(handed);  // the box holds it now; a pty's carrier goes when the box closes it
        if (over == Over::Tcp) {
            point_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            EXPECT_EQ(connect(point_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        }
    }
    ~TestBox() {
        close(point_);
        // Has to be checked, since `kill` with a pid of -1 or 0 would signal a whole set of
        // processes instead of one.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            // Collects the killed process, so none is left as a zombie, and makes sure it has
            // ended before `spool_` is destroyed after this body.
            waitpid(pid_, &status, 0);
        }
    }
    // The point's end: the connected socket, or the pty slave (what the port reads).
    int pointFd() const { return point_; }
    // Empty for a box over TCP.
    const std::string& ptyPath() const { return ptyPath_; }
    const std::string& spool() const { return spool_.path(); }

  private:
    test::TempDir spool_;
    std::string ptyPath_;
    int point_ = -1;
    int pid_ = -1;
};

// Holds `call` itself, so what the login recorded outlives the context it ran in.
struct TestBoxLogin {
    LoginResult result;
    int transfers = 0;
    CallState call;
};

// One complete login with a ui and data directory of its own, both gone on return. The clock polls
// the same descriptor the line reads, so an idle step ends early when the box has answered.
TestBoxLogin loginAtTestBox(TestBox& box, LoginSettings settings) {
    ScriptedUi ui;
    PeerClock clock(box.pointFd());
    TestBoxLogin outcome;
    test::TempDir data;
    // Points the login at the call state inside `outcome`, so its errors are returned with the
    // result.
    CallContext ctx{ui, clock, outcome.call, data.path()};
    openStatusWindow(ui);
    FdLine line(box.pointFd());
    outcome.result = runJanusLogin(ctx, line, settings, [&] { ++outcome.transfers; });
    return outcome;
}

LoginSettings testBoxSettings() {
    LoginSettings settings;
    settings.pointName = "POINT";
    settings.boxPassword = PASSWORD;
    return settings;
}

TEST(TestBoxLogin, JanusLoginReachesTheTransfer) {
    TestBox box({"--password", PASSWORD});
    TestBoxLogin outcome = loginAtTestBox(box, testBoxSettings());
    EXPECT_EQ(outcome.result, LoginResult::Transferred);
    EXPECT_EQ(outcome.transfers, 1);
    EXPECT_FALSE(outcome.call.callError);
    // The box filed the point under the name it was given.
    EXPECT_TRUE(std::filesystem::is_directory(box.spool() + "POINT/in"));
}

// The same choice as the table's "Janus2PersonalMail" row, this time with a box that has to accept
// the user name itself.
TEST(TestBoxLogin, EnglishPromptsAndJanus2) {
    TestBox box({"--password", PASSWORD, "--prompts", "en"});
    LoginSettings settings = testBoxSettings();
    settings.loginFormat = LOGIN_FORMAT_JANUS2;
    settings.exchangeChoice = 2;
    EXPECT_EQ(loginAtTestBox(box, settings).result, LoginResult::Transferred);
}

TEST(TestBoxLogin, RefusedPasswordIsAFailedLogin) {
    TestBox box({"--password", PASSWORD, "--wrong-password"});
    TestBoxLogin outcome = loginAtTestBox(box, testBoxSettings());
    // The password was asked for and sent, so the login fails one stage later than `NoPassword`:
    // in the wait for the NAK.
    EXPECT_EQ(outcome.result, LoginResult::NoNak);
    EXPECT_EQ(outcome.transfers, 0);
    EXPECT_TRUE(outcome.call.callError);
    EXPECT_EQ(outcome.call.callErrorText, LOGIN_FAILED_TEXT);
    // A refused point leaves no trace in the spool, in contrast to the directory a good login
    // creates.
    EXPECT_FALSE(std::filesystem::exists(box.spool() + "POINT"));
}

TEST(TestBoxLogin, LineDroppedBeforeThePasswordIsAFailedLogin) {
    // The box's greeting and first prompt take more than 30 bytes: the line goes there.
    TestBox box({"--password", PASSWORD, "--drop-after", "30"});
    TestBoxLogin outcome = loginAtTestBox(box, testBoxSettings());
    // The line went before any password prompt could arrive, which counts as a missing password
    // and not as a missing NAK.
    EXPECT_EQ(outcome.result, LoginResult::NoPassword);
    EXPECT_EQ(outcome.call.callErrorText, LOGIN_FAILED_TEXT);
}

// The whole way of a call: open the port, dial, then log in over the port that dialing has
// connected.
TEST(TestBoxLogin, DialAndLoginThroughAPtyModem) {
    TestBox box({"--password", PASSWORD}, TestBox::Over::Pty);
    ScriptedUi ui;
    // Polls the test's own descriptor of the slave, while the modem opens the same tty by its
    // path. Both see the same input.
    PeerClock clock(box.pointFd());
    CallState call;
    test::TempDir data;
    CallContext ctx{ui, clock, call, data.path()};
    openStatusWindow(ui);
    Modem modem;
    modem.settings.comPort = box.ptyPath();
    modem.settings.baudRate = 38400;
    modem.settings.modemInit = "ATZ";
    modem.settings.dialCommand = "ATDT";
    modem.settings.phoneNumber = "555";
    ASSERT_TRUE(openComPort(ctx, modem, modem.settings.baudRate));
    ASSERT_TRUE(dialBox(ctx, modem));
    int transfers = 0;
    EXPECT_EQ(runJanusLogin(ctx, *modem.port, testBoxSettings(), [&] { ++transfers; }),
              LoginResult::Transferred);
    EXPECT_EQ(transfers, 1);
    EXPECT_FALSE(carrierLost(modem));
}

// A person at a telnet client in front of the telnet box: our codec on the socket, every
// byte the box sent kept as it came.
class TelnetTerminal {
  public:
    // Opens the telnet negotiation straight away, before the terminal has read anything from the
    // box.
    explicit TelnetTerminal(int fd) : fd_(fd) { sendWire(codec_.start()); }
    // Sends bytes as they are, without telnet encoding. `MSG_NOSIGNAL` turns a box that has hung
    // up into a failed check instead of a signal that would end the test program. An empty string
    // is fine: `send` then returns 0.
    void sendWire(const std::string& bytes) {
        EXPECT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Answers still owed to the box's negotiation go out ahead of the typed text.
    void type(std::string_view text) { sendWire(codec_.takeReplies() + codec_.encode(text)); }
    // Reads until the shown text holds `text`; what came since the last wait before it
    // goes to `shown`. False when the box hung up or stayed silent for its timeout.
    bool waitFor(std::string_view text, std::string& shown) {
        for (;;) {
            // Looks at what is left over before it reads, as one read may have brought two
            // prompts.
            std::size_t at = data_.find(text);
            if (at != std::string::npos) {
                // With "janus\r\n\r\nSystemname: " collected and "Systemname: " awaited, `shown`
                // becomes "janus\r\n\r\n", and anything behind the prompt is kept for the next
                // wait.
                shown = data_.substr(0, at);
                data_.erase(0, at + text.size());
                return true;
            }
            pollfd p{fd_, POLLIN, 0};
            char buffer[4096];
            // This is a real timeout of ten seconds. Running out of it gives 0, the same as the
            // end of the connection, so both take the exit below.
            ssize_t n = poll(&p, 1, 10'000) > 0 ? ::read(fd_, buffer, sizeof buffer) : 0;
            if (n <= 0) {
                return false;
            }
            // Keeps the bytes before decoding, because the checks on line ends need what really
            // went over the line.
            wire_.append(buffer, static_cast<std::size_t>(n));
            codec_.decode(std::string_view(buffer, static_cast<std::size_t>(n)), data_);
            sendWire(codec_.takeReplies());
        }
    }
    const std::string& wire() const { return wire_; }

  private:
    int fd_;
    TelnetCodec codec_{TelnetCodec::Role::Client};
    std::string wire_;
    std::string data_;
};

struct TelnetEchoRow {
    const char* name;
    bool refuseEcho;  // the client answers the box's ECHO with DONT
    // What appears between typing the user name and the next prompt, echo included.
    std::string userShown;
    std::string systemShown;
};

class TelnetBoxEcho : public ::testing::TestWithParam<TelnetEchoRow> {};

// The telnet box echoes the names typed at its login while its ECHO stands, never the
// password, and its line ends are CR LF before binary mode is agreed as after.
TEST_P(TelnetBoxEcho, LoginAsATerminalShowsIt) {
    const TelnetEchoRow& row = GetParam();
    TestBox box({"--telnet", "--password", PASSWORD});
    TelnetTerminal terminal(box.pointFd());
    std::string shown;
    ASSERT_TRUE(terminal.waitFor("Username: ", shown));
    EXPECT_EQ(shown, "\r\nLorivane Testbox\r\n\r\n");
    if (row.refuseEcho) {
        // Goes through `sendWire`, as `type()` would encode the bytes as text and the box would
        // not see a command. It is sent before the name, so the box knows of the refusal when the
        // name arrives.
        terminal.sendWire({static_cast<char>(TELNET_IAC), '\xFE', TELNET_OPTION_ECHO});
    }
    // Ends in CR LF where the later lines end in CR alone; either has to count as a single line
    // end.
    terminal.type("janus\r\n");
    ASSERT_TRUE(terminal.waitFor("Systemname: ", shown));
    EXPECT_EQ(shown, row.userShown);
    terminal.type("POINT\r");
    ASSERT_TRUE(terminal.waitFor("Passwort: ", shown));
    EXPECT_EQ(shown, row.systemShown);
    terminal.type(std::string(PASSWORD) + "\r");
    ASSERT_TRUE(terminal.waitFor(NAK, shown));
    // Not even the line end typed after the password is echoed.
    EXPECT_EQ(shown, "");
    // The greeting went out before the point's answers to the negotiation had come.
    const std::string greeting = "\r\nLorivane Testbox\r\n";
    EXPECT_NE(terminal.wire().find(greeting), std::string::npos);
    // The length is given because the literal would otherwise end at its zero byte and the search
    // would be for a bare CR.
    EXPECT_EQ(terminal.wire().find(std::string("\r\0", 2)), std::string::npos);
}

// The two rows differ by exactly the echo, the typed name and its line end. The "\r\n" that is
// left belongs to the box's next prompt.
const TelnetEchoRow TELNET_ECHO_ROWS[] = {
    {"echo_agreed", false, "janus\r\n\r\n", "POINT\r\n\r\n"},
    {"echo_refused", true, "\r\n", "\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, TelnetBoxEcho, ::testing::ValuesIn(TELNET_ECHO_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv
