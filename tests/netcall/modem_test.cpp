// SPDX-License-Identifier: GPL-3.0-or-later
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netcall/modem.h"
#include "netcall/serial_port.h"
#include "netcall/status_window.h"
#include "platform/scripted/scripted_ui.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Exercises dialing, reading modem lines, hanging up and opening ports against peers the tests
// control. For serial ports the peer is `PtyModem` on the master side of a pty; it runs in the
// same thread, because `PumpClock` calls its `pump()` whenever the code under test idles, and
// `ModemFixture` ties the two together. Bytes the point sends last may still be unread when a call
// returns, so several tests pump once more before they look at the peer. For the "TCP" port the
// peer is a plain loopback socket, and the remaining tests call the helpers for device names and
// phone numbers directly.
Event charEvent(int ch) {
    Event e;
    e.kind = EventKind::Char;
    e.ch = ch;
    return e;
}

// An event that does not stop a call, used to fill the queue in front of one that does.
Event repaintEvent() {
    Event e;
    e.kind = EventKind::Repaint;
    return e;
}

// A virtual clock that lets the test's peer answer whenever a wait idles, so the point
// and its peer take turns in one thread and the run is the same every time.
class PumpClock final : public Clock {
  public:
    // May be left empty; idling then just moves the time on.
    std::function<void()> pump;
    std::int64_t nowMs() override { return now_; }
    // The peer gets its turn before the time moves, so an answer is there when the waiting code
    // next looks. No real time passes, and `idle(0)` still counts as one millisecond so that
    // deadlines are reached.
    void idle(int ms) override {
        if (pump) {
            pump();
        }
        now_ += ms > 0 ? ms : 1;
    }

  private:
    std::int64_t now_ = 1'000'000;
};

// How long the peer waits for bytes it knows are on their way through the pty.
constexpr int PEER_DELIVERY_LIMIT_MS = 2000;

// A small Hayes modem on the master side of a pty. It answers "AT" commands with "OK",
// a dial command with the next of `dialResults` (nothing when none is left), and,
// online, takes "+++" as the escape to command mode; "ATH" then hangs up by closing the
// master, which is what a pty shows as the carrier going.
class PtyModem {
  public:
    PtyModem() {
        char name[128] = {};
        EXPECT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        path_ = name;
        // `pump()` reads until nothing is left; on a blocking descriptor that last read would stop
        // the only thread there is.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyModem() {
        // The master is already closed and set to -1 when the point has hung up the call.
        if (master_ >= 0) {
            close(master_);
        }
        close(slave_);
    }

    const std::string& path() const { return path_; }
    // The test's own descriptor of the point's side: the same tty and its settings.
    int slaveFd() const { return slave_; }
    // Used up from the front, one per dial command.
    std::deque<std::string> dialResults;
    // With this set, "ATH" during a call is answered with "OK" and the master stays open, so the
    // carrier remains.
    bool ignoreHangUp = false;
    // Off line, "ATH" gets no "OK" (a modem left off hook without a dial tone).
    bool silentOfflineHangUp = false;
    std::vector<std::string> commands;  // command lines the point sent
    std::string online;                 // bytes the point sent while online
    // Tells whether bytes are data or commands. After "+++" it is false although the call still
    // stands; `connected_` keeps track of that.
    bool isOnline = false;

    // Sends text to the point and waits until it has arrived on the point's side.
    void send(std::string_view text) {
        // `write` puts the text into the tty, and the poll below makes sure it can be read on the
        // other side before the point goes on. The poll takes nothing out, so the bytes are still
        // there for the point.
        ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        pollfd p{slave_, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, PEER_DELIVERY_LIMIT_MS), 1);
    }
    // Wraps the text as a modem does: "OK" goes out as "\r\nOK\r\n", so the point sees an empty
    // line end first.
    void reply(std::string_view text) { send("\r\n" + std::string(text) + "\r\n"); }

    void pump() {
        if (master_ < 0) {
            return;
        }
        char buffer[256];
        ssize_t n;
        // Ends when nothing is left to read. It also ends when `take()` has closed the master on
        // an "ATH", because the next read then fails on descriptor -1.
        while ((n = read(master_, buffer, sizeof buffer)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                take(buffer[i]);
            }
        }
    }

  private:
    void take(char c) {
        if (isOnline) {
            // Recorded before the escape is recognised, so the "+++" itself shows up in `online`.
            online += c;
            // The size is checked first, as `online.size() - 3` would wrap around for shorter
            // text. The three signs may arrive in separate reads, since the end of all the
            // collected text is compared.
            if (online.size() >= 3 && online.compare(online.size() - 3, 3, "+++") == 0) {
                isOnline = false;
                reply("OK");
            }
            return;
        }
        if (c != '\r') {
            line_ += c;
            return;
        }
        std::string command;
        // Takes the finished line and leaves `line_` empty for the next command in one go.
        command.swap(line_);
        // Like a modem, everything before "AT" is noise (the "+++" of an escape cycle).
        std::size_t at = command.find("AT");
        // Covers a lone CR as well: it makes an empty command that gets no answer and is not
        // recorded.
        if (at == std::string::npos) {
            return;
        }
        // "+++ATH" becomes "ATH", so the tests can compare commands without the escape signs sent
        // off line.
        command.erase(0, at);
        commands.push_back(command);
        if (command.rfind("ATD", 0) == 0) {
            // Without a result the modem stays silent, which is how a test lets the dialing time
            // out.
            if (dialResults.empty()) {
                return;
            }
            std::string result = dialResults.front();
            dialResults.pop_front();
            reply(result);
            // Any result beginning with "CONNECT" starts the call, with or without a speed behind
            // it; "BUSY" and the others leave the modem in command mode.
            isOnline = connected_ = result.rfind("CONNECT", 0) == 0;
        } else if (command == "ATH" && connected_ && !ignoreHangUp) {
            // Closing the master is the answer; no "OK" is sent for this "ATH".
            close(master_);
            master_ = -1;
        } else if (command == "ATH" && !connected_ && silentOfflineHangUp) {
            return;
        } else {
            reply("OK");
        }
    }

    // Stays true between the escape and the hang-up, so "ATH" can tell a call on hold from a modem
    // that is off line.
    bool connected_ = false;
    int master_ = -1;
    int slave_ = -1;  // kept open so the point can close and reopen its side
    std::string path_;
    std::string line_;
};

// `ctx` is built from the members above it. `peer` stands before `modem`, so the modem is
// destroyed first, while its peer still exists.
struct ModemFixture : ::testing::Test {
    ScriptedUi ui;
    PumpClock clock;
    CallState call;
    test::TempDir dir;
    CallContext ctx{ui, clock, call, dir.path()};
    PtyModem peer;
    Modem modem;

    void SetUp() override {
        clock.pump = [this] { peer.pump(); };
        // Passes the window's events on to the call state. This is the way an Escape key queued by
        // a test reaches the dialing code.
        ui.setEventHandler([this](const Event& e) { noteCallKey(call, e); });
        modem.settings.comPort = peer.path();
        modem.settings.baudRate = 38400;
        modem.settings.modemInit = "ATZ";
        modem.settings.dialCommand = "ATDT";
        modem.settings.phoneNumber = "555";
        openStatusWindow(ui);
        // The port is opened here for all tests of this fixture, so they can change modem settings
        // before dialing but not the port itself without opening it again.
        ASSERT_TRUE(openComPort(ctx, modem, modem.settings.baudRate));
    }

    // Compares whole lines, so part of a longer line does not count as printed.
    bool printed(std::string_view text) const {
        for (const std::string& line : ui.statusLines()) {
            if (line == text) {
                return true;
            }
        }
        return false;
    }
};

struct DialRow {
    const char* name;
    std::string init;
    std::string phoneNumber;
    // Counts the redials after the first call: a row with 1 and no connection dials twice, and a
    // row with 0 still dials once.
    int dialAttempts;
    int dialPause;
    std::vector<std::string> results;
    // Whether the line announcing the pause is expected. It belongs to a redial, so a row without
    // one has false here whatever its `dialPause` says.
    bool paused;
    bool connected;
    std::vector<std::string> commands;
    // "vorher", the text put there before dialing, means that `dialBox` must have left it alone.
    std::string errorText;
};

void PrintTo(const DialRow& row, std::ostream* os) {
    *os << row.name;
}

class DialTable : public ModemFixture, public ::testing::WithParamInterface<DialRow> {};

TEST_P(DialTable, DialsAsTheModemAnswers) {
    const DialRow& row = GetParam();
    modem.settings.modemInit = row.init;
    modem.settings.phoneNumber = row.phoneNumber;
    modem.settings.dialAttempts = row.dialAttempts;
    modem.settings.dialPause = row.dialPause;
    peer.dialResults.assign(row.results.begin(), row.results.end());
    // A marker that shows whether dialing touches the text: a connection keeps it, a failure
    // replaces it.
    call.callErrorText = "vorher";

    EXPECT_EQ(dialBox(ctx, modem), row.connected);
    peer.pump();  // what was sent last
    // Compares the complete list, so an additional init, redial or hang-up fails the row as well.
    EXPECT_EQ(peer.commands, row.commands);
    EXPECT_EQ(call.callErrorText, row.errorText);
    // The announcement of the init has to be missing when there is no init string to send.
    EXPECT_EQ(printed("Initialisiere..."), !row.init.empty());
    EXPECT_EQ(printed("Wahlpause: " + std::to_string(row.dialPause) + " Sekunden"), row.paused);
}

const char* const EXHAUSTED = "Wahlversuche abgelaufen und kein Connect";

// Each redial sends the init string again and takes the next number of the list, so "111|222" with
// two redials dials 111, 222 and 111. "NO DIALTONE" is the one result here that makes the point
// send "ATH" after the attempt. With no result at all the attempt ends by its timeout, with the
// same error text as a busy line.
INSTANTIATE_TEST_SUITE_P(
    Rows, DialTable,
    ::testing::Values(
        DialRow{"ConnectWithSpeed",
                "ATZ",
                "555",
                0,
                0,
                {"CONNECT 38400"},
                false,
                true,
                {"ATZ", "ATDT 555"},
                "vorher"},
        DialRow{"BusyThenConnect",
                "ATZ",
                "555",
                2,
                3,
                {"BUSY", "CONNECT"},
                true,
                true,
                {"ATZ", "ATDT 555", "ATZ", "ATDT 555"},
                "vorher"},
        DialRow{"NoCarrierUsesUpRedials",
                "ATZ",
                "555",
                1,
                2,
                {"NO CARRIER", "NO CARRIER"},
                true,
                false,
                {"ATZ", "ATDT 555", "ATZ", "ATDT 555"},
                EXHAUSTED},
        DialRow{"ZeroAttemptsDialOnce",
                "ATZ",
                "555",
                0,
                5,
                {"BUSY"},
                false,
                false,
                {"ATZ", "ATDT 555"},
                EXHAUSTED},
        DialRow{"NoInitString", "", "555", 0, 0, {"CONNECT"}, false, true, {"ATDT 555"}, "vorher"},
        DialRow{"NumbersTakenInTurn",
                "",
                "111|222",
                2,
                1,
                {"BUSY", "NO ANSWER", "DELAYED"},
                true,
                false,
                {"ATDT 111", "ATDT 222", "ATDT 111"},
                EXHAUSTED},
        DialRow{"NoDialtoneHangsUpTheModem",
                "ATZ",
                "555",
                0,
                0,
                {"NO DIALTONE"},
                false,
                false,
                {"ATZ", "ATDT 555", "ATH"},
                EXHAUSTED},
        DialRow{"SilentModemTimesOut",
                "ATZ",
                "555",
                0,
                0,
                {},
                false,
                false,
                {"ATZ", "ATDT 555"},
                EXHAUSTED}),
    [](const ::testing::TestParamInfo<DialRow>& info) { return std::string(info.param.name); });

// The place in the number list is kept in `modem` and survives the end of a call, so the second
// call starts with 222 although the first one got through on 111.
TEST_F(ModemFixture, NumberAfterTheLastDialedStartsTheNextCall) {
    modem.settings.modemInit.clear();
    modem.settings.phoneNumber = "111|222";
    peer.dialResults = {"CONNECT"};
    ASSERT_TRUE(dialBox(ctx, modem));
    // Puts the peer back into command mode; otherwise it would take the next dial command for data
    // of the old call.
    peer.isOnline = false;  // the first call has ended
    peer.dialResults = {"CONNECT"};
    ASSERT_TRUE(dialBox(ctx, modem));
    EXPECT_EQ(peer.commands, (std::vector<std::string>{"ATDT 111", "ATDT 222"}));
}

// The answer itself ends the attempt: no waiting for anything after the "ATH".
TEST_F(ModemFixture, NoDialtoneEndsTheAttemptAtOnce) {
    // With no "OK" to the "ATH", a point that waited for one would sit out the modem's silence and
    // break the time limit checked at the end.
    peer.silentOfflineHangUp = true;
    modem.settings.dialAttempts = 1;
    peer.dialResults = {"NO DIALTONE", "CONNECT"};
    const std::int64_t start = clock.nowMs();

    EXPECT_TRUE(dialBox(ctx, modem));

    EXPECT_EQ(peer.commands,
              (std::vector<std::string>{"ATZ", "ATDT 555", "ATH", "ATZ", "ATDT 555"}));
    // The pause is announced even when it is zero seconds long.
    EXPECT_TRUE(printed("Wahlpause: 0 Sekunden"));
    // Two one-second pauses before the inits and the answers; far below one silence of
    // the modem, let alone the wait for a dial result.
    EXPECT_LT(clock.nowMs() - start, MODEM_SILENCE_MS);
}

TEST_F(ModemFixture, EscapeKeyStopsTheDialing) {
    modem.settings.modemInit.clear();
    // Queued before dialing starts. The peer has no dial result to give, so without the key only
    // the timeout would end the attempt, with another error text.
    ui.queueEvent(charEvent(CHAR_ESC));
    EXPECT_FALSE(dialBox(ctx, modem));
    EXPECT_EQ(call.callErrorText, "Userabbruch");
    EXPECT_TRUE(printed("Userabbruch"));
    peer.pump();
    // The CR after the dial command is what makes a dialing modem give up.
    EXPECT_EQ(peer.commands, (std::vector<std::string>{"ATDT 555"}));
}

TEST_F(ModemFixture, CloseButtonStopsTheDialing) {
    modem.settings.modemInit.clear();
    // A connection is on offer, so the failure below must come from the closed window and not from
    // the modem.
    peer.dialResults = {"CONNECT"};
    ui.closeStatusAfterPolls(20);
    EXPECT_FALSE(dialBox(ctx, modem));
    EXPECT_EQ(call.callErrorText, "Userabbruch");
}

TEST_F(ModemFixture, EscapeDuringTheDialPauseStopsTheRedials) {
    modem.settings.modemInit.clear();
    modem.settings.dialAttempts = 3;
    modem.settings.dialPause = 30;
    // The second result would let a redial succeed, so a stop that was missed during the pause
    // would turn the outcome into a connection.
    peer.dialResults = {"BUSY", "CONNECT"};
    // The user acts about ten seconds into the pause: every poll takes one event.
    for (int i = 0; i < 1000; ++i) {
        ui.queueEvent(repaintEvent());
    }
    // Lies behind the thousand repaints and is reached only after as many polls, well inside the
    // thirty seconds of the pause.
    ui.queueEvent(charEvent(CHAR_ESC));
    EXPECT_FALSE(dialBox(ctx, modem));
    EXPECT_EQ(call.callErrorText, "Userabbruch");
    EXPECT_TRUE(printed("Wahlpause: 30 Sekunden"));
    // One dial command shows that the stop came before the redial.
    EXPECT_EQ(peer.commands, (std::vector<std::string>{"ATDT 555"}));
}

// A line without its end is not lost: after the silence limit the reader hands over what it has.
TEST_F(ModemFixture, PartialLineComesBackAfterSilence) {
    peer.send("CONN");
    const std::int64_t start = clock.nowMs();
    readModemLine(ctx, modem);
    EXPECT_EQ(modem.modemLine, "CONN");
    EXPECT_GE(clock.nowMs() - start, MODEM_SILENCE_MS);
}

// The CR LF in front of the answer would otherwise come back as an empty line, and the "OK" would
// be left for the following read.
TEST_F(ModemFixture, LoneLineEndDoesNotEndTheNextRead) {
    peer.send("\r\nOK\r\n");
    readModemLine(ctx, modem);
    EXPECT_EQ(modem.modemLine, "OK");
}

TEST_F(ModemFixture, EndlessLineIsCut) {
    // Forty characters over the limit and no line end, so only the limit can stop the read at this
    // length.
    peer.send(std::string(MODEM_LINE_LIMIT + 40, 'x'));
    readModemLine(ctx, modem);
    EXPECT_EQ(modem.modemLine.size(), MODEM_LINE_LIMIT);
}

// Line ends are skipped while no text has come, so the limit has to cover them too, or a modem
// sending nothing else would hold the reader.
TEST_F(ModemFixture, EndlessLineEndsAreCut) {
    std::string ends;
    for (std::size_t i = 0; i < MODEM_LINE_LIMIT; ++i) {
        ends += "\r\n";
    }
    peer.send(ends);
    const std::int64_t start = clock.nowMs();
    readModemLine(ctx, modem);
    EXPECT_EQ(modem.modemLine, "");
    // Staying below the silence limit shows that the amount of input ended the read, not a
    // timeout.
    EXPECT_LT(clock.nowMs() - start, MODEM_SILENCE_MS);
}

TEST_F(ModemFixture, ModemOutputIsEchoedIntoTheStatusWindow) {
    peer.dialResults = {"CONNECT 9600"};
    modem.settings.modemInit.clear();
    ASSERT_TRUE(dialBox(ctx, modem));
    EXPECT_TRUE(printed("CONNECT 9600"));
}

TEST_F(ModemFixture, HangUpEndsOnTheFirstEscapeCycleWhenTheModemHangsUp) {
    modem.settings.modemInit.clear();
    peer.dialResults = {"CONNECT"};
    ASSERT_TRUE(dialBox(ctx, modem));
    hangUp(ctx, modem);
    EXPECT_TRUE(carrierLost(modem));
    // Exactly one escape: the carrier was gone after the first cycle, so no second one was begun.
    EXPECT_EQ(peer.online, "+++");
    EXPECT_EQ(peer.commands.back(), "ATH");
    EXPECT_TRUE(printed("Trenne Verbindung"));
    EXPECT_TRUE(printed("Aufgelegt!"));
}

// Hanging up has to end even when the carrier never goes; the number of escape cycles is the
// limit.
TEST_F(ModemFixture, HangUpGivesUpOnAModemThatKeepsTheCarrier) {
    modem.settings.modemInit.clear();
    peer.dialResults = {"CONNECT"};
    peer.ignoreHangUp = true;
    ASSERT_TRUE(dialBox(ctx, modem));
    hangUp(ctx, modem);
    // The last "ATH" may still lie unread in the pty, and the count below needs it.
    peer.pump();
    int hangUps = 0;
    for (const std::string& c : peer.commands) {
        // From the second cycle on, the peer is in command mode and receives "+++ATH"; it cuts the
        // escape signs off, so each cycle counts as one plain "ATH".
        hangUps += c == "ATH";
    }
    EXPECT_EQ(hangUps, HANGUP_ESCAPE_CYCLES_MAX);
    EXPECT_TRUE(printed("Aufgelegt!"));
    // Giving up leaves the port open and does not close it to force the carrier down.
    EXPECT_TRUE(modem.port && modem.port->isOpen());
}

TEST_F(ModemFixture, CarrierIsThePeerBeingOpen) {
    // No call has been made yet: on a pty an open master already counts as carrier.
    EXPECT_FALSE(carrierLost(modem));
    peer.dialResults = {"CONNECT"};
    modem.settings.modemInit.clear();
    ASSERT_TRUE(dialBox(ctx, modem));
    // Sent without a wait in between. One `pump()` handles both in order: the escape ends the data
    // mode, and the "ATH" after it closes the master.
    sendText(modem, "+++");
    sendText(modem, "ATH\r");
    peer.pump();
    EXPECT_TRUE(carrierLost(modem));
}

TEST_F(ModemFixture, LineSettingsOfTheOpenPort) {
    struct Row {
        long baud;
        speed_t speed;
        bool rtsCts;
    };
    // Rates termios does not know take the nearest one it does.
    constexpr Row rows[] = {
        {2400, B2400, false},
        {38400, B38400, true},
        {56000, B57600, false},
        {128000, B115200, true},
    };
    for (const Row& row : rows) {
        modem.settings.modemFlags = row.rtsCts ? MODEM_RTS_CTS : 0;
        // Opens the port anew in each round, so a setting left over from the row before, such as
        // RTS/CTS, would be noticed.
        ASSERT_TRUE(openComPort(ctx, modem, row.baud));
        termios t{};
        // Line settings belong to the tty and not to a descriptor, so the peer's own descriptor
        // shows what the point has set.
        ASSERT_EQ(tcgetattr(peer.slaveFd(), &t), 0);
        // 56000 is 1600 away from 57600 and 17600 away from 38400; 128000 is 12800 away from
        // 115200, with 230400 much further off.
        EXPECT_EQ(cfgetospeed(&t), row.speed) << row.baud;
        // Together with the next check this means eight data bits, no parity and one stop bit,
        // whatever the speed.
        EXPECT_EQ((t.c_cflag & CSIZE), static_cast<tcflag_t>(CS8));
        EXPECT_EQ((t.c_cflag & (PARENB | CSTOPB)), 0u);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, row.rtsCts) << row.baud;
    }
}

TEST(OpenComPort, PortThatCannotBeOpenedIsReported) {
    // One name is a path to a device that does not exist, the other is neither a path nor a COM
    // name. Both have to end in the same message.
    for (const char* name : {"/nonexistent/ttyX", "LPT1"}) {
        ScriptedUi ui;
        VirtualClock clock;
        CallState call;
        CallContext ctx{ui, clock, call, {}};
        Modem modem;
        modem.settings.comPort = name;
        EXPECT_FALSE(openComPort(ctx, modem, 9600)) << name;
        EXPECT_FALSE(modem.port);
        // A modem without a port counts as having lost its carrier, so callers need not check the
        // port first.
        EXPECT_TRUE(carrierLost(modem));
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].title, "Meldung");
        EXPECT_EQ(ui.boxes()[0].text,
                  std::string(name) + " konnte nicht geöffnet werden, kein Modem angeschlossen?");
    }
}

// COM names count from 1 and Linux devices from 0, so "COM10" is "/dev/ttyS9"; the number may have
// more than one digit. A path is kept as it is. An empty result means there is no serial device,
// which goes for "COM0" and also for "TCP".
TEST(SerialDevicePath, NamesAndPaths) {
    struct Row {
        const char* comPort;
        const char* path;
    };
    constexpr Row rows[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM2", "/dev/ttyS1"},
        {"COM9", "/dev/ttyS8"},
        {"COM10", "/dev/ttyS9"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"COM0", ""},
        {"COMX", ""},
        {"TCP", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(serialDevicePath(row.comPort), row.path) << row.comPort;
    }
}

// The position moves on with each call and goes back to the start after the last entry: the fourth
// call gives "111" again.
TEST(NextPhoneNumber, GoesThroughTheListAndWraps) {
    Modem modem;
    std::vector<std::string> dialed;
    for (int i = 0; i < 5; ++i) {
        dialed.push_back(nextPhoneNumber(modem, "111|222|333"));
    }
    EXPECT_EQ(dialed, (std::vector<std::string>{"111", "222", "333", "111", "222"}));
}

// Only "|" separates numbers; blanks and dashes are part of the number and come back unchanged.
TEST(NextPhoneNumber, SingleNumberEveryTime) {
    Modem modem;
    EXPECT_EQ(nextPhoneNumber(modem, "0201 12-34"), "0201 12-34");
    EXPECT_EQ(nextPhoneNumber(modem, "0201 12-34"), "0201 12-34");
}

TEST(NextPhoneNumber, EmptyEntryFallsBackToTheFirst) {
    Modem modem;
    // Starts at the second entry, which is the empty one in the list below.
    modem.phoneIndex = 1;
    EXPECT_EQ(nextPhoneNumber(modem, "111||333"), "111");
    // The first entry was used, so the position stands at the one behind it, as after any call
    // that takes the first number.
    EXPECT_EQ(modem.phoneIndex, 1);
}

// Text without a single digit gives an empty string, not an error.
TEST(DigitsOnly, KeepsDigitsInOrder) {
    EXPECT_EQ(digitsOnly("0201 / 12-34 5"), "020112345");
    EXPECT_EQ(digitsOnly("host:abc"), "");
}

// --- the TCP modem -----------------------------------------------------------------

// A loopback listener on a port the system picks.
struct Listener {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    // With `listening` false the port is bound but takes no connections. Holding it keeps other
    // programs from getting the same port during the test.
    explicit Listener(bool listening = true) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t length = sizeof a;
        // The bind asked for port 0; this reads back the one the system picked, which the tests
        // need for the number to dial.
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
        if (listening) {
            EXPECT_EQ(listen(fd, 4), 0);
        }
    }
    ~Listener() { close(fd); }
};

// Reads what the peer socket has, waiting at most for bytes known to be under way.
std::string readPeer(int fd, std::size_t count) {
    std::string got;
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        // Gives up when nothing arrives in time and returns what has come so far, so a caller sees
        // a short string instead of hanging.
        if (poll(&p, 1, PEER_DELIVERY_LIMIT_MS) != 1) {
            break;
        }
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        // The end of the connection also ends the wait, so a peer that closed without sending
        // gives an empty string at once.
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// Opening the "TCP" port makes no connection yet; that happens on dialing, so each test can set up
// its own listener first.
struct TcpFixture : ::testing::Test {
    ScriptedUi ui;
    VirtualClock clock;
    CallState call;
    CallContext ctx{ui, clock, call, {}};
    Modem modem;

    void SetUp() override {
        modem.settings.comPort = "TCP";
        // An ordinary init string is set although no modem is there to answer it; dialing has to
        // get through regardless.
        modem.settings.modemInit = "ATZ E0 &C1 S0=0";
        modem.settings.dialCommand = "ATDT";
        openStatusWindow(ui);
        ASSERT_TRUE(openComPort(ctx, modem, 38400));
    }
};

TEST_F(TcpFixture, DialConnectsAndCarriesBytesBothWays) {
    Listener box;
    // For this port the phone number is the host and port to connect to.
    modem.settings.phoneNumber = "127.0.0.1:" + std::to_string(box.port);
    ASSERT_TRUE(dialBox(ctx, modem));
    EXPECT_FALSE(carrierLost(modem));

    // Can come after the dialing, as the system completes the connection while it is still waiting
    // in the listen queue.
    int peer = accept(box.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(write(peer, "Username:", 9), 9);
    std::string got;
    // Limited by a number of tries, because the virtual clock does not move in this loop. The text
    // is searched for and not compared, so characters collected while nothing had arrived do no
    // harm.
    for (int i = 0; i < 100'000 && got.find("Username:") == std::string::npos; ++i) {
        got += receiveChar(modem);
    }
    EXPECT_NE(got.find("Username:"), std::string::npos);
    sendText(modem, "JANUS\r");
    EXPECT_EQ(readPeer(peer, 6), "JANUS\r");

    close(peer);
    // The loss of the carrier is noticed from the closed connection alone, without the test
    // reading to its end first.
    EXPECT_TRUE(carrierLost(modem));
}

TEST_F(TcpFixture, RefusedConnectionIsNoCarrier) {
    Listener closed(false);  // bound but not listening: the connection is refused
    modem.settings.phoneNumber = "127.0.0.1:" + std::to_string(closed.port);
    EXPECT_FALSE(dialBox(ctx, modem));
    // A refused connection is handled like a call that was not answered and ends with the same
    // text as used-up redials.
    EXPECT_EQ(call.callErrorText, "Wahlversuche abgelaufen und kein Connect");
}

// A number meant for a real telephone line has no port to connect to; it ends as a failed call,
// without an error text of its own.
TEST_F(TcpFixture, NumberWithoutPortIsNoCarrier) {
    modem.settings.phoneNumber = "0201123456";
    EXPECT_FALSE(dialBox(ctx, modem));
    EXPECT_EQ(call.callErrorText, "Wahlversuche abgelaufen und kein Connect");
}

TEST_F(TcpFixture, HangUpClosesTheConnection) {
    Listener box;
    modem.settings.phoneNumber = "127.0.0.1:" + std::to_string(box.port);
    ASSERT_TRUE(dialBox(ctx, modem));
    int peer = accept(box.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    // The clock is read right before hanging up, since dialing may have moved it.
    const std::int64_t start = clock.nowMs();
    hangUp(ctx, modem);
    // Closing the socket is the whole hang-up: no pause for a modem that is not there.
    EXPECT_EQ(clock.nowMs(), start);
    EXPECT_TRUE(carrierLost(modem));
    // The box sees the end of the connection and nothing of an escape cycle.
    EXPECT_EQ(readPeer(peer, 1), "");
    close(peer);
    // Only the connection is gone. The port object stays and counts as open, ready for another
    // dial.
    ASSERT_TRUE(modem.port);
    EXPECT_TRUE(modem.port->isOpen());
}

}  // namespace
}  // namespace lv
