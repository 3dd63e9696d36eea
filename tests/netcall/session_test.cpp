// SPDX-License-Identifier: GPL-3.0-or-later
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/box.h"
#include "app/commands_settings.h"
#include "app/demo_box.h"
#include "app/dispatch.h"
#include "app/menu.h"
#include "app/program.h"
#include "cli/box_command.h"
#include "cli/call_command.h"
#include "cli/demo_command.h"
#include "compose/outgoing_buffers.h"
#include "compose/writer.h"
#include "netcall/call_note.h"
#include "netcall/capi_transport.h"
#include "netcall/copies.h"
#include "netcall/janus_login.h"
#include "netcall/partial_files.h"
#include "netcall/session.h"
#include "netcall/tcp_modem.h"
#include "netcall/zmodem_receive.h"
#include "platform/console/console_ui.h"
#include "platform/process.h"
#include "platform/scripted/scripted_ui.h"
#include "point_setup.h"
#include "settings_dialogs/point_dialog.h"
#include "support/box_clock.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "system/services.h"
#include "view/browser.h"
#include "zconnect/command.h"
#include "zmodem_peer.h"

namespace lv {
namespace {

namespace fs = std::filesystem;
using test::BoxClock;
using test::connectionOf;

// The box gets this as its --password and CallTest enters it as the point's. Several tests search
// the log, the status lines and printed text for it, so it has to be a word the program does not
// write for another reason.
const char* const PASSWORD = "geheim";

// One call's lorivane-testbox on a loopback port of its own; the spool directory is the
// caller's, so that a second call finds what the first left.
class BoxProcess {
  public:
    // The socket listens before the box is started and the child takes it over by number, so a
    // call may dial as soon as the constructor returns: the kernel holds the connection until the
    // box accepts it. listenOnLoopback fills port_, which address() then names.
    BoxProcess(const std::string& spool, const std::vector<std::string>& options) {
        const int listening = test::listenOnLoopback(port_);
        std::vector<std::string> argv = {LV_TESTBOX,
                                         "--spool",
                                         spool,
                                         "--pack-seconds",
                                         "0",
                                         "--timeout",
                                         "10",
                                         "--password",
                                         PASSWORD,
                                         "--listen-fd",
                                         std::to_string(listening),
                                         "--once"};
        // A test's options stand behind the fixed ones and may repeat them: the silent box test
        // adds --timeout 30 after the --timeout 10 above.
        argv.insert(argv.end(), options.begin(), options.end());
        pid_ = startProgram(argv);
        EXPECT_GT(pid_, 0);
        // The box has its own copy of the descriptor. Were this one left open, the port would go
        // on listening after the box ended, and a later connect would be taken up without an
        // answer instead of being refused.
        close(listening);
    }
    // Ends a box that still runs when a test is left early, for example by a failed ASSERT. After
    // finish() pid_ is -1, so no signal goes to a process number the system may have given out
    // again.
    ~BoxProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            finish();
        }
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    // Waits until the box has ended its call (it ends after one call, or after its
    // --timeout of silence).
    void finish() {
        // The exit status is collected to free the process entry and is not looked at; what the
        // box did is read from its spool. Setting pid_ to -1 lets a second call return at once
        // instead of waiting for a child that is gone.
        int status = 0;
        if (pid_ > 0) {
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    int port_ = 0;
    int pid_ = -1;
};

// A real telnet server on a loopback port of its own, started in inetd mode on the one
// connection it takes (within TELNET_ACCEPT_MS); its login program is a relay to the
// box's raw port. `server` is its command line up to the login program.
constexpr int TELNET_ACCEPT_MS = 20'000;

class TelnetServer {
  public:
    TelnetServer(std::vector<std::string> server, int boxPort) {
        const std::string relay = work_.path() + "relay";
        test::writeFile(relay, "#!/bin/sh\nexec socat STDIO,raw,echo=0 TCP:127.0.0.1:" +
                                   std::to_string(boxPort) + "\n");
        fs::permissions(relay, fs::perms::owner_all);
        server.push_back(relay);
        listening_ = test::listenOnLoopback(port_);
        thread_ = std::thread([this, server] {
            pollfd p{listening_, POLLIN, 0};
            if (poll(&p, 1, TELNET_ACCEPT_MS) <= 0) {
                return;
            }
            int fd = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                pid_ = test::spawnOn(fd, server, work_.path());
                close(fd);
            }
        });
    }
    ~TelnetServer() {
        thread_.join();
        close(listening_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            test::waitFor(pid_);
        }
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  private:
    test::TempDir work_;
    int port_ = 0;
    int listening_ = -1;
    pid_t pid_ = -1;
    std::thread thread_;
};

// A ZConnect message as a box sends it.
std::string zcMessage(const std::string& board, const std::string& mid, const std::string& body) {
    // Header lines end in CR LF and an empty line closes the header. LEN counts the bytes of the
    // body, line ends included, so messages can be strung together into one buffer: "Erste\r\n"
    // gives LEN: 7, and the next EMP starts right behind it. The body may hold zero bytes, as the
    // telnet test's does.
    return "EMP: " + board + "\r\nABS: sysop@testbox.de\r\nBET: Gruss\r\nMID: " + mid +
           "\r\nEDA: 20261222120000S+1\r\nROT: testbox\r\nLEN: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Text that zip cannot shrink much, so that a buffer of it has about the size asked for.
std::string noisyText(std::size_t size) {
    std::string text;
    // A fixed start value gives the same text in each run, so a failure can be repeated. The
    // generator relies on unsigned arithmetic wrapping at 32 bits.
    std::uint32_t x = 12345;
    while (text.size() < size) {
        x = x * 1103515245u + 12345u;
        // Takes the upper half of x, since the low bits of such a generator repeat after short
        // periods. The result lies between '!' (33) and 'z' (122): 90 characters, or about 6.5
        // bits in each byte, which leaves a packer little to save.
        text += static_cast<char>('!' + (x >> 16) % 90);
        // The size tested includes the line ends already added, so the first line has 70
        // characters and the next 68: 140 is reached from 72. A text may end up to two bytes over
        // the size asked for; at 300,000, which is no multiple of 70, it fits exactly.
        if (text.size() % 70 == 0) {
            text += "\r\n";
        }
    }
    return text;
}

// Returns the log without its times, so that a test can compare the whole log with a fixed list. A
// missing, additional or misplaced entry then fails the comparison.
std::vector<std::string> logTexts(const std::string& dataPath) {
    std::vector<std::string> texts;
    const std::string log = test::readFile(dataPath + "lvlog.txt");
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find("\r\n", start);
        if (end == std::string::npos) {
            // A last line without CR LF still counts. start then lies behind the end of the log,
            // which ends the loop.
            end = log.size();
        }
        // "DD.MM.YYYY HH:MM:SS " before every text.
        texts.push_back(log.substr(start + 20, end - start - 20));
        start = end + 2;
    }
    return texts;
}

// Members are built in the order they stand here: app takes ui and clock and so comes last. The
// clock in turn needs app's connection, and gets it through a lambda that looks app up when it is
// called, not when the clock is built.
struct CallTest : ::testing::Test {
    test::TempDir dir;
    test::TempDir spool;
    ScriptedUi ui;
    BoxClock clock{[this] { return connectionOf(app); }};
    App app{ui, clock};

    CallTest() {
        // Runs first because it activates the box and fills in names and copy counts; the lines
        // below add what a call needs beyond that.
        test::setUpPoint(app, dir.path());
        PointData& p = app.settings.point;
        p.boxPassword = PASSWORD;
        p.comPort = "TCP";
        p.baudRate = 38400;
        p.modemInit = "ATZ";
        p.dialCommand = "ATD";
        // A placeholder on which nothing listens. call() replaces it with the address of the
        // running box, and the tests of failed dialing use it as it is.
        p.phoneNumber = "127.0.0.1:1";
        // With -j zip leaves the path out of the archive. The unpack command ends in -d, so the
        // target directory has to follow as the next argument.
        p.packCommand = "zip -j -q $A $F";
        p.unpackCommand = "unzip -o -j -qq $A -d";
        p.packerExtension = ".ZIP";
        makeSpecialBoards(app.boards);
        // Events reach the program as they would from the window.
        ui.setEventHandler([this](const Event& e) { handleEvent(app, e); });
    }

    // Subjects count from zero: queueOutgoing(2) stores "Frage 0" and "Frage 1", which tests look
    // for in the buffer the box received. A failed ASSERT leaves this helper but not the test,
    // which then goes on with fewer messages.
    void queueOutgoing(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(storeGeneratedMessage(
                app, "sysop@testbox.de", "", "Frage " + std::to_string(i), "Hallo Box\r\n", false));
        }
    }
    int outgoingCount() { return test::recordsOnBoard(app, BOARD_OUTGOING); }
    // The count comes from the board's files, and -1 means that the board does not exist. Tests
    // use this to show that nothing was sorted: sorting the first message for a board creates it.
    int boardCount(const std::string& name) { return test::recordsOnBoard(app, name); }
    // The box keeps three directories for the point: in/ takes what the point sends, out/ holds
    // what waits for it, and a file from out/ turns up in sent/ once it was delivered.
    std::string boxIn() const { return spool.path() + "PUNKT/in/"; }
    std::string boxOut() const { return spool.path() + "PUNKT/out/"; }
    std::string boxSent() const { return spool.path() + "PUNKT/sent/"; }

    // Puts a zipped buffer into the box's queue for the point; returns its bytes.
    std::string queueAtBox(const std::string& name, const std::string& buffer,
                           const std::string& zipOptions = "") {
        // The archive holds one member, "puffer", as -j drops the path of the temporary directory.
        // Its name needs an extension, because zip adds .zip to a name without one and the read at
        // the end would look for the wrong file. The bytes are returned so that tests can compare
        // the received copy with them.
        fs::create_directories(boxOut());
        test::TempDir work;
        test::writeFile(work.path() + "puffer", buffer);
        EXPECT_EQ(runAndWait(ui, clock,
                             "zip -j -q " + zipOptions + " " + boxOut() + name + " " + work.path() +
                                 "puffer",
                             true),
                  0);
        return test::readFile(boxOut() + name);
    }

    // The text of the one file the box received, unpacked.
    std::string unpackedAtBox(const std::string& name) {
        test::TempDir work;
        EXPECT_EQ(
            runAndWait(ui, clock, "unzip -o -j -qq " + boxIn() + name + " -d " + work.path(), true),
            0);
        // Anything but exactly one file gives an empty string, so a comparison with expected text
        // fails instead of reading the wrong file. The text is read before work goes out of scope
        // and its directory is removed.
        std::vector<std::string> files = listDirectoryFiles(work.path());
        return files.size() == 1 ? test::readFile(work.path() + files[0]) : std::string();
    }

    // Settings and board list on disk, for a program that starts on the data directory.
    void saveForNextProgram() {
        // Needed before a second App or runProgram starts on the directory: that one reads the
        // files and knows nothing of what the fixture's app holds in memory, such as the phone
        // number just set. Settings changed after this call do not reach it.
        ASSERT_TRUE(saveSettings(app.settings, app.dataPath));
        ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    }

    // A call whose download of PUFFER.ZIP (`packed` at the box) broke off: it failed,
    // the two outgoing messages wait, and the part that came waits to be continued.
    void expectDownloadKeptForResuming(const std::string& packed) {
        EXPECT_TRUE(app.call.callError);
        EXPECT_EQ(app.call.callErrorText, "Fileempfang fehlgeschlagen");
        EXPECT_EQ(outgoingCount(), 2);
        const std::string partial = dir.path() + "resume0/PUFFER.ZIP";
        ASSERT_TRUE(fs::exists(partial));
        // The lower bound shows that a real part of the file was saved, and the upper one that it
        // is not the whole. With a line dropped at 60,000 bytes and an archive of over 150,000,
        // both leave plenty of room.
        EXPECT_GT(fs::file_size(partial), 10'000u);
        EXPECT_LT(fs::file_size(partial), packed.size());
    }

    // The number is set here because each box has a port of its own. startNetCall comes back when
    // the call is over; waiting for the box after that makes sure it has finished moving its files
    // before a test looks at the spool.
    void call(BoxProcess& box) {
        app.settings.point.phoneNumber = box.address();
        startNetCall(app);
        box.finish();
    }

    // The texts of the message boxes shown so far, in order. They add up over several calls of one
    // test, so an empty list means that no call reported an error or asked a question.
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const ScriptedUi::Box& b : ui.boxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }
};

// --- whole calls against the test box ------------------------------------------------

TEST_F(CallTest, GoodJanusCallExchangesSortsAndEmptiesTheOutgoingBoard) {
    queueOutgoing(2);
    // Two messages in one buffer, so the count of 2 below also shows that sorting goes on after
    // the first message's LEN bytes.
    const std::string incoming = zcMessage("/T/TEST", "m1@testbox", "Erste\r\n") +
                                 zcMessage("/T/TEST", "m2@testbox", "Zweite\r\n");
    const std::string packed = queueAtBox("PUFFER.ZIP", incoming);
    BoxProcess box(spool.path(), {});

    call(box);

    // The box got our packed buffer with both messages.
    const std::string sent = unpackedAtBox("ausgang.ZIP");
    // The program writes a tab behind the colon of a header line where zcMessage writes a blank,
    // so this text can only come from the point's own messages.
    EXPECT_NE(sent.find("BET:\tFrage 0\r\n"), std::string::npos);
    EXPECT_NE(sent.find("BET:\tFrage 1\r\n"), std::string::npos);
    // Its buffer was sorted into the store, and the sent messages left the outgoing board.
    EXPECT_EQ(boardCount("/T/TEST"), 2);
    EXPECT_EQ(outgoingCount(), 0);
    // After a good call neither the plain buffer nor the packed file may stay behind, or the next
    // call could send the same messages again.
    EXPECT_FALSE(fs::exists(app.box.outgoingBuffer));
    EXPECT_FALSE(fs::exists(dir.path() + "ausgang.ZIP"));
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "temp/").empty());
    EXPECT_TRUE(fs::exists(boxSent() + "PUFFER.ZIP"));
    // The copies: what came in byte for byte, what went out as the plain buffer.
    EXPECT_EQ(test::readFile(dir.path() + "kopien/rein/TESTBOX.2"), packed);
    EXPECT_EQ(test::readFile(dir.path() + "kopien/raus/TESTBOX.2"), sent);
    EXPECT_FALSE(app.call.callError);
    EXPECT_FALSE(app.call.callRunning);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
    // Both byte counts are those of the packed files, as they went over the line, and not of the
    // plain buffers.
    EXPECT_EQ(logTexts(dir.path()),
              (std::vector<std::string>{
                  "Netzanruf gestartet an Server: TESTBOX", "Connect mit TESTBOX",
                  std::to_string(fs::file_size(boxIn() + "ausgang.ZIP")) + " Bytes versendet",
                  std::to_string(packed.size()) + " Bytes empfangen", "Netzanruf beendet"}));
    // The password went to the box and nowhere else.
    EXPECT_EQ(test::readFile(dir.path() + "lvlog.txt").find(PASSWORD), std::string::npos);
    for (const std::string& line : ui.statusLines()) {
        EXPECT_EQ(line.find(PASSWORD), std::string::npos) << line;
    }
}

// The box reached by telnet: the login and both transfers run through the telnet
// layer, and a buffer stored uncompressed with runs of IAC (0xFF) and CR arrives byte
// for byte.
TEST_F(CallTest, TelnetCallExchangesMailByteForByte) {
    // Sets the port through the command line's own function, so its handling of the name is tested
    // too. What it prints goes to a temporary file that is not read.
    std::FILE* shown = std::tmpfile();
    ASSERT_EQ(cliBox(app, {"--port", "TELNET"}, stdin, shown, shown), 0);
    std::fclose(shown);
    ASSERT_EQ(app.settings.point.comPort, "TELNET");
    queueOutgoing(1);
    std::string body;
    for (int i = 0; i < 3000; ++i) {
        // The pattern puts the troublesome bytes next to each other: position 0 is CR, 1 to 4 are
        // 0xFF, 5 is zero, 9 is CR and 10 is zero. Telnet sends a data byte 0xFF doubled and
        // treats CR followed by zero specially, so an error in either direction changes the length
        // or the bytes.
        body += static_cast<char>(i % 9 == 0 ? '\r' : (i % 5 == 0 ? '\0' : '\xFF'));
    }
    const std::string packed =
        queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "t@testbox", body), "-0");
    // Option -0 stores the body unpacked, so the runs have to show up in the archive itself. If
    // they did not, the call would pass without testing the telnet layer.
    ASSERT_NE(packed.find(std::string(4, '\xFF')), std::string::npos);
    BoxProcess box(spool.path(), {"--telnet"});

    call(box);

    EXPECT_FALSE(app.call.callError);
    EXPECT_NE(unpackedAtBox("ausgang.ZIP").find("BET:\tFrage 0\r\n"), std::string::npos);
    EXPECT_EQ(test::readFile(dir.path() + "kopien/rein/TESTBOX.2"), packed);
    EXPECT_EQ(boardCount("/T/TEST"), 1);
    EXPECT_EQ(outgoingCount(), 0);
}

struct TelnetServerRow {
    const char* name;
    std::vector<std::string> server;
    bool eightBit;  // the server agrees to binary mode both ways
};

struct TelnetServerCall : CallTest, ::testing::WithParamInterface<TelnetServerRow> {};

// A call through a real telnet server in front of the box, with a buffer of CR, NUL and
// IAC runs each way. inetutils telnetd agrees to binary mode; busybox telnetd answers
// neither request, passes the box's bytes unstuffed and loses NULs: the transfer then
// runs with control characters escaped, and the protocol says why.
TEST_P(TelnetServerCall, ExchangesMailByteForByte) {
    const TelnetServerRow& row = GetParam();
    app.settings.point.comPort = "TELNET";
    std::string body;
    for (int i = 0; i < 3000; ++i) {
        body += static_cast<char>(i % 9 == 0 ? '\r' : (i % 5 == 0 ? '\0' : '\xFF'));
    }
    ASSERT_TRUE(storeGeneratedMessage(app, "sysop@testbox.de", "", "Frage", body, false));
    const std::string packed =
        queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "t@testbox", body), "-0");
    BoxProcess box(spool.path(), {});
    TelnetServer server(row.server, box.port());
    app.settings.point.phoneNumber = server.address();

    startNetCall(app);
    box.finish();

    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    EXPECT_NE(unpackedAtBox("ausgang.ZIP").find(body), std::string::npos);
    EXPECT_EQ(test::readFile(dir.path() + "kopien/rein/TESTBOX.2"), packed);
    EXPECT_EQ(boardCount("/T/TEST"), 1);
    const std::vector<std::string> log = logTexts(dir.path());
    EXPECT_EQ(std::count(log.begin(), log.end(), TELNET_NOT_EIGHT_BIT_TEXT), row.eightBit ? 0 : 1);
}

const TelnetServerRow TELNET_SERVER_ROWS[] = {
    {"inetutils_telnetd", {"/usr/sbin/telnetd", "-h", "-E"}, true},
    {"busybox_telnetd", {"busybox", "telnetd", "-i", "-l"}, false},
};

INSTANTIATE_TEST_SUITE_P(Servers, TelnetServerCall, ::testing::ValuesIn(TELNET_SERVER_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallTest, EveryReceivedBufferIsSorted) {
    // One board for each buffer, so a failure tells which of the two was left out.
    queueAtBox("A.ZIP", zcMessage("/T/EINS", "a@testbox", "a\r\n"));
    queueAtBox("B.ZIP", zcMessage("/T/ZWEI", "b@testbox", "b\r\n"));
    BoxProcess box(spool.path(), {});

    call(box);

    EXPECT_EQ(boardCount("/T/EINS"), 1);
    EXPECT_EQ(boardCount("/T/ZWEI"), 1);
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "temp/").empty());
}

TEST_F(CallTest, BoxWithNothingQueuedSendsAnEmptyBufferAndTheCallEndsWell) {
    queueOutgoing(1);
    BoxProcess box(spool.path(), {});

    call(box);

    EXPECT_FALSE(app.call.callError);
    EXPECT_EQ(outgoingCount(), 0);
    // Nothing was queued, so the box made this file itself. The point takes it as a normal
    // delivery: the call counts as good and the outgoing board is emptied.
    EXPECT_TRUE(fs::exists(boxSent() + "LEER.ZIP"));
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "temp/").empty());
}

TEST_F(CallTest, EmptyOutgoingBoardSendsALineEndAndKeepsNoCopyOfIt) {
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m1@testbox", "x\r\n"));
    BoxProcess box(spool.path(), {});

    call(box);

    // With no message to send the point still sends a buffer, holding just CR LF, so that the
    // transfer has a file. It is not worth a copy, and kopien/raus/ stays empty.
    EXPECT_EQ(unpackedAtBox("ausgang.ZIP"), "\r\n");
    EXPECT_FALSE(fs::exists(app.box.outgoingBuffer));
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "kopien/raus/").empty());
    EXPECT_EQ(boardCount("/T/TEST"), 1);
}

TEST_F(CallTest, GoodJanus2CallSendsBothBuffersAndCopiesDirectories) {
    app.settings.point.loginFormat = LOGIN_FORMAT_JANUS2;
    // The answer is laid down before the call because the choice box opens inside startNetCall,
    // which does not come back to the test in between.
    ui.answerChoice(EXCHANGE_ALL);
    queueOutgoing(1);
    ASSERT_TRUE(storeGeneratedMessage(app, "/T/BRETT", "", "Posting", "An alle\r\n", false));
    const std::string packed = queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    BoxProcess box(spool.path(), {});

    call(box);

    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].title, JANUS2_CHOICE_TITLE);
    EXPECT_EQ(ui.boxes()[0].buttons, JANUS2_CHOICE_BUTTONS);
    EXPECT_NE(unpackedAtBox("PP000001.ZIP").find("BET:\tFrage 0"), std::string::npos);
    EXPECT_NE(unpackedAtBox("NP000001.ZIP").find("BET:\tPosting"), std::string::npos);
    EXPECT_EQ(outgoingCount(), 0);
    EXPECT_EQ(boardCount("/T/TEST"), 1);
    // Janus2 keeps a directory for each call, named with the first six characters of the box name
    // and the number of the copy: TESTBOX with two copies gives TESTBO2 for the newest.
    EXPECT_EQ(test::readFile(dir.path() + "kopien/rein/TESTBO2/PUFFER.ZIP"), packed);
    EXPECT_TRUE(fs::exists(dir.path() + "kopien/raus/TESTBO2/PP000001.ZIP"));
    EXPECT_TRUE(fs::exists(dir.path() + "kopien/raus/TESTBO2/NP000001.ZIP"));
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "janus2/").empty());
}

TEST_F(CallTest, DroppedLineKeepsTheMessagesAndTheDownloadResumesByteForByte) {
    queueOutgoing(2);
    const std::string packed =
        queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "gross@testbox", noisyText(300'000)));
    // Makes sure that the archive is much longer than the 60,000 bytes after which the box drops
    // the line. A shorter one might arrive whole and leave nothing to resume.
    ASSERT_GT(packed.size(), 150'000u);
    {
        BoxProcess box(spool.path(), {"--drop-after", "60000"});
        call(box);
    }
    expectDownloadKeptForResuming(packed);
    const std::string partial = dir.path() + "resume0/PUFFER.ZIP";
    // A download that stopped halfway is not sorted, so the board was not even created.
    EXPECT_EQ(boardCount("/T/TEST"), -1);
    EXPECT_EQ(boxTexts().back(), "Fehler: Fileempfang fehlgeschlagen");

    // The next call continues the download where it stopped.
    ui.answerYesNo(true);
    {
        BoxProcess box(spool.path(), {});
        call(box);
    }
    EXPECT_FALSE(app.call.callError);
    // The copy equals the archive at the box, which shows that the saved part and the rest were
    // joined without a gap or an overlap. The trace below proves that the file was really
    // continued and not fetched anew.
    EXPECT_EQ(test::readFile(dir.path() + "kopien/rein/TESTBOX.2"), packed);
    EXPECT_EQ(boardCount("/T/TEST"), 1);
    EXPECT_EQ(outgoingCount(), 0);
    EXPECT_FALSE(fs::exists(partial));
    bool resumed = false;
    for (const std::string& t : ui.trace()) {
        resumed = resumed || t.find(": RESUME!") != std::string::npos;
    }
    EXPECT_TRUE(resumed);
    // The boxes of both calls are in this list. That the question is the last one also shows that
    // the second call ended without an error box.
    const ScriptedUi::Box& question = ui.boxes()[ui.boxes().size() - 1];
    EXPECT_EQ(question.text, "File vorhanden - weiter downloaden?");
    EXPECT_TRUE(fs::exists(boxSent() + "PUFFER.ZIP"));
}

// A download broke off; the next call finds PUFFER.ZIP at the box again, another file
// or the same. The part is continued only with the same file; a part of another is set
// aside (the protocol says where) and the new buffer comes whole and is sorted; the same
// file, coming whole to an unattended call, leaves no stale part behind.
struct NextOfferRow {
    const char* name;
    // Changes the box's PUFFER.ZIP (its bytes from noisyText(300'000)) before the
    // next call; empty: none.
    std::function<void(CallTest& t)> change;
    bool unattended;
    const char* board;  // where the next call's buffer is sorted
    bool setAside;
    bool sameLength;  // the box's PUFFER.ZIP keeps its length
};

// Stored, not compressed, so that the same length of text gives the same length of zip.
const char* const STORED = "-0";

const NextOfferRow NEXT_OFFER_ROWS[] = {
    {"OtherFile",
     [](CallTest& t) {
         t.queueAtBox("PUFFER.ZIP", zcMessage("/T/NEU", "neu@testbox", noisyText(200'000)), STORED);
     },
     false, "/T/NEU", true, false},
    {"OtherFileOfTheSameLength",
     [](CallTest& t) {
         std::string text = noisyText(300'000);
         std::reverse(text.begin(), text.end());
         // Board and id as long as those of the first buffer.
         t.queueAtBox("PUFFER.ZIP", zcMessage("/T/ANDR", "ander@testbox", text), STORED);
         // zip gives the archive the date of its newest file; make sure it differs.
         const fs::path queued = t.boxOut() + "PUFFER.ZIP";
         fs::last_write_time(queued, fs::last_write_time(queued) + std::chrono::hours(1));
     },
     false, "/T/ANDR", true, true},
    {"SameFileUnattended", {}, true, "/T/TEST", false, true},
};

void PrintTo(const NextOfferRow& row, std::ostream* os) {
    *os << row.name;
}

struct NextOffer : CallTest, ::testing::WithParamInterface<NextOfferRow> {};

TEST_P(NextOffer, ContinuesOnlyTheSameFile) {
    const NextOfferRow& row = GetParam();
    queueOutgoing(1);
    const std::string first =
        queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "gross@testbox", noisyText(300'000)), STORED);
    app.batch = row.unattended;
    {
        BoxProcess box(spool.path(), {"--drop-after", "60000"});
        call(box);
    }
    const std::string resume = dir.path() + "resume0/";
    const std::string partial = test::readFile(resume + "PUFFER.ZIP");
    ASSERT_GT(partial.size(), 10'000u);
    ASSERT_LT(partial.size(), first.size());
    std::vector<std::string> log = logTexts(dir.path());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Unvollständig empfangen, zum Fortsetzen: " + resume + "PUFFER.ZIP"),
              log.end());

    if (row.change) {
        row.change(*this);
    }
    EXPECT_EQ(fs::file_size(boxOut() + "PUFFER.ZIP") == first.size(), row.sameLength);
    ui.answerYesNo(true);
    const std::size_t boxesBefore = ui.boxes().size();
    {
        BoxProcess box(spool.path(), {});
        call(box);
    }

    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    EXPECT_EQ(boardCount(row.board), 1);
    EXPECT_EQ(outgoingCount(), 0);
    // No question: a part of another file is never continued, and nothing unattended asks.
    for (std::size_t i = boxesBefore; i < ui.boxes().size(); ++i) {
        EXPECT_NE(ui.boxes()[i].text, "File vorhanden - weiter downloaden?");
    }
    EXPECT_TRUE(listDirectoryFiles(resume).empty());
    const std::string aside = resume + ASIDE_DIR_NAME + "PUFFER.ZIP";
    log = logTexts(dir.path());
    const bool asideLogged =
        std::find(log.begin(), log.end(),
                  "Teil einer anderen Datei gleichen Namens beiseitegelegt: " + aside) != log.end();
    EXPECT_EQ(asideLogged, row.setAside);
    EXPECT_EQ(fs::exists(aside), row.setAside);
    if (row.setAside) {
        EXPECT_TRUE(test::readFile(aside) == partial);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, NextOffer, ::testing::ValuesIn(NEXT_OFFER_ROWS),
                         [](const ::testing::TestParamInfo<NextOfferRow>& info) {
                             return std::string(info.param.name);
                         });

// A box that sends a file beyond what it announced: the call takes no more than the
// margin, ends with the failed receive and says why in the protocol; what arrived of it
// is not sorted but kept as the part of a failed receive, the buffer that came whole
// before it is sorted, and the messages stay queued.
TEST_F(CallTest, FileBeyondItsAnnouncedLengthEndsTheCallAsAFailedReceive) {
    queueOutgoing(1);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    BoxProcess box(spool.path(), {"--endless"});

    call(box);

    EXPECT_EQ(app.call.callErrorText, "Fileempfang fehlgeschlagen");
    EXPECT_NE(test::readFile(dir.path() + "lvlog.txt").find("Empfang abgebrochen: zero"),
              std::string::npos);
    const std::string partial = dir.path() + "resume0/zero";
    ASSERT_TRUE(fs::exists(partial));
    EXPECT_LE(fs::file_size(partial), RECEIVE_SIZE_MARGIN);
    EXPECT_EQ(boardCount("/T/TEST"), 1);
    EXPECT_EQ(outgoingCount(), 1);
}

TEST_F(CallTest, FailedJanus2ReceiveSortsTheCompleteFilesOnly) {
    app.settings.point.loginFormat = LOGIN_FORMAT_JANUS2;
    ui.answerChoice(EXCHANGE_ALL);
    queueOutgoing(1);
    queueAtBox("A.ZIP", zcMessage("/T/EINS", "a@testbox", "a\r\n"));
    queueAtBox("B.ZIP", zcMessage("/T/ZWEI", "b@testbox", noisyText(300'000)));
    // The line drops after 60,000 bytes: the small A.ZIP is through by then, while B.ZIP with its
    // 300,000 characters of noisy text is still on the way.
    BoxProcess box(spool.path(), {"--drop-after", "60000"});

    call(box);

    EXPECT_EQ(app.call.callErrorText, "Fileempfang fehlgeschlagen");
    EXPECT_EQ(boardCount("/T/EINS"), 1);
    // The incomplete last file is not sorted; it waits to be continued.
    EXPECT_EQ(boardCount("/T/ZWEI"), -1);
    EXPECT_TRUE(fs::exists(dir.path() + "resume0/B.ZIP"));
    // Although one buffer was sorted, the call as a whole failed, and its messages wait for the
    // next one.
    EXPECT_EQ(outgoingCount(), 1);
}

TEST_F(CallTest, FileSkippedByTheBoxIsAFailedSend) {
    queueOutgoing(1);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    fs::create_directories(boxIn());
    // The box already has a file of the name the point is going to send, and --keep-existing makes
    // it skip the new one. A skip has to count as a failed send: if it passed as delivered, the
    // message would leave the outgoing board without having reached the box.
    test::writeFile(boxIn() + "ausgang.ZIP", "alt");
    BoxProcess box(spool.path(), {"--keep-existing"});

    call(box);

    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Fehler: Fileversand fehlgeschlagen"});
    EXPECT_EQ(
        logTexts(dir.path()),
        (std::vector<std::string>{"Netzanruf gestartet an Server: TESTBOX", "Connect mit TESTBOX",
                                  "Fileversand fehlgeschlagen", "Netzanruf beendet"}));
    EXPECT_EQ(test::readFile(boxIn() + "ausgang.ZIP"), "alt");
    EXPECT_EQ(outgoingCount(), 1);
    // Nothing was received after the failed send.
    EXPECT_TRUE(fs::exists(boxOut() + "PUFFER.ZIP"));
    EXPECT_EQ(boardCount("/T/TEST"), -1);
}

TEST_F(CallTest, CarrierLostRightAfterTheLoginEndsTheCall) {
    queueOutgoing(1);
    // The box drops the line right after its NAK (greeting, the three prompts, NAK): the
    // handshake ends on the lost carrier, and the transfer finds it gone.
    const std::size_t loginBytes =
        std::string("\r\nLorivane Testbox\r\n").size() + std::string("\r\nUsername: ").size() +
        std::string("\r\nSystemname: ").size() + std::string("\r\nPasswort: ").size() + 1;
    BoxProcess box(spool.path(), {"--drop-after", std::to_string(loginBytes)});

    call(box);

    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Fehler: Carrier vor der Übertragung verloren"});
    EXPECT_EQ(logTexts(dir.path()),
              (std::vector<std::string>{"Netzanruf gestartet an Server: TESTBOX",
                                        "Connect mit TESTBOX", "Netzanruf beendet"}));
    EXPECT_EQ(outgoingCount(), 1);
}

TEST_F(CallTest, BufferThatDoesNotUnpackIsKeptBeyondTheNextCall) {
    queueOutgoing(1);
    // 500 bytes that are no zip archive. The transfer itself succeeds and only the unpacking
    // fails, which is why the call counts as good and the outgoing message is gone.
    const std::string broken(500, '\x01');
    fs::create_directories(boxOut());
    test::writeFile(boxOut() + "KAPUTT.ZIP", broken);
    {
        BoxProcess box(spool.path(), {});
        call(box);
    }
    EXPECT_FALSE(app.call.callError);
    EXPECT_EQ(outgoingCount(), 0);
    const std::string kept = dir.path() + "temp/unsortiert/";
    EXPECT_EQ(test::readFile(kept + "KAPUTT.ZIP"), broken);
    std::vector<std::string> log = logTexts(dir.path());
    bool unpackLogged = false;
    for (const std::string& text : log) {
        unpackLogged = unpackLogged || text.find("Entpacken fehlgeschlagen") != std::string::npos;
    }
    EXPECT_TRUE(unpackLogged);
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Puffer nicht sortiert, aufbewahrt: " + kept + "KAPUTT.ZIP"),
              log.end());

    // The same broken buffer again: both copies are kept.
    test::writeFile(boxOut() + "KAPUTT.ZIP", broken);
    {
        BoxProcess box(spool.path(), {});
        call(box);
    }
    // The second copy gets .1 behind its full name, so the first is not overwritten. The line
    // below counts temp/ as empty although unsortiert/ lies in it: listDirectoryFiles leaves
    // directories out.
    EXPECT_EQ(listDirectoryFiles(kept), (std::vector<std::string>{"KAPUTT.ZIP", "KAPUTT.ZIP.1"}));
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "temp/").empty());
}

// Two buffers of one call, one of which does not unpack. Renamed to carry the packer
// extension, both would have the same name.
struct TwoBuffersRow {
    const char* name;
    const char* broken;  // name at the box
    const char* good;
};

// In the first row both names would become PUFFER.ZIP. In the second the good buffer has that name
// from the start and still waits when the broken PUFFER.1 is renamed, so a careless rename would
// overwrite it.
const TwoBuffersRow TWO_BUFFERS_ROWS[] = {
    {"BrokenOneFirst", "PUFFER.A", "PUFFER.B"},
    {"GoodOneStillWaiting", "PUFFER.1", "PUFFER.ZIP"},
};

// gtest finds this function by its name and uses it in failure messages. Without it the row would
// be printed as raw bytes.
void PrintTo(const TwoBuffersRow& row, std::ostream* os) {
    *os << row.name;
}

struct TwoBuffers : CallTest, ::testing::WithParamInterface<TwoBuffersRow> {};

TEST_P(TwoBuffers, BrokenOneIsKeptAndTheOtherSorted) {
    const TwoBuffersRow& row = GetParam();
    const std::string broken(500, '\x01');
    fs::create_directories(boxOut());
    test::writeFile(boxOut() + row.broken, broken);
    queueAtBox(row.good, zcMessage("/T/ZWEI", "b@testbox", "b\r\n"));
    BoxProcess box(spool.path(), {});

    call(box);

    EXPECT_EQ(boardCount("/T/ZWEI"), 1);
    const std::string kept = dir.path() + "temp/unsortiert/";
    const std::vector<std::string> names = listDirectoryFiles(kept);
    ASSERT_EQ(names.size(), 1u);
    // The broken buffer is known by its content, because the name under which it is kept depends
    // on the renaming. The ASSERT above protects names[0] from an empty list.
    EXPECT_EQ(test::readFile(kept + names[0]), broken);
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "temp/").empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, TwoBuffers, ::testing::ValuesIn(TWO_BUFFERS_ROWS),
                         [](const ::testing::TestParamInfo<TwoBuffersRow>& info) {
                             // gtest puts this into the test's name, which allows letters, digits
                             // and underscores and has to be unique, so row names hold no blanks.
                             return std::string(info.param.name);
                         });

// Calls killed at a chosen moment: the call runs in a child process that ends with
// _exit, as a killed program ends, when `killNow` first holds in an event poll.
constexpr int KILLED = 77;

// An interrupted call and what the next one makes of the files it left.
struct InterruptRow {
    const char* name;
    // Given the data directory and the box's queue.
    bool (*killNow)(const std::string& dataPath, const std::string& boxOut);
    std::vector<std::string> sortedBoards;  // each with one message afterwards
    std::vector<std::string> resumed;       // in the resume directory
    std::vector<std::string> kept;          // new in temp/unsortiert/
    // The box did not count C.ZIP as sent and offers it again to the next call, which
    // runs unattended.
    bool sentAgain = false;
};

const InterruptRow INTERRUPT_ROWS[] = {
    {"WhileTheThirdFileArrives",
     [](const std::string& dataPath, const std::string&) {
         return fs::exists(dataPath + "temp/C.ZIP");
     },
     {"/T/EINS", "/T/ZWEI"},
     {"C.ZIP", "C.ZIP.info"},
     {}},
    // The box has counted every file as sent.
    {"RightAfterTheLastByte",
     [](const std::string& dataPath, const std::string& boxOut) {
         std::error_code error;
         return fs::file_size(dataPath + "temp/C.ZIP", error) == fs::file_size(boxOut + "C.ZIP");
     },
     {"/T/EINS", "/T/ZWEI", "/T/DREI"},
     {},
     {}},
    {"WhileTheThirdFileArrivesThenItComesAgain",
     [](const std::string& dataPath, const std::string&) {
         return fs::exists(dataPath + "temp/C.ZIP");
     },
     {"/T/EINS", "/T/ZWEI", "/T/DREI"},
     {},
     {},
     true},
    // A's sort is done, B's unpack runs.
    {"WhileTheSecondBufferIsSorted",
     [](const std::string& dataPath, const std::string&) {
         // The call note lists the complete buffers that still wait. With sorting set and just
         // C.ZIP left, A is done and B is in work. The next call cannot tell how far B got, so it
         // sorts C and puts B into temp/unsortiert/ instead of sorting it a second time.
         const std::optional<CallNote> note = readCallNote(dataPath);
         return note && note->sorting && note->complete == std::vector<std::string>{"C.ZIP"};
     },
     {"/T/EINS", "/T/DREI"},
     {},
     {"B.ZIP"}},
};

void PrintTo(const InterruptRow& row, std::ostream* os) {
    *os << row.name;
}

struct Interrupted : CallTest, ::testing::WithParamInterface<InterruptRow> {
    void callUntilKilled() {
        const std::string dataPath = dir.path();
        const std::string out = boxOut();
        bool (*killNow)(const std::string&, const std::string&) = GetParam().killNow;
        ui.setEventHandler([this, dataPath, out, killNow](const Event&) {
            if (killNow(dataPath, out)) {
                _exit(KILLED);
            }
            ui.queueEvent({EventKind::Repaint});
        });
        ui.queueEvent({EventKind::Repaint});
        startNetCall(app);
        _exit(0);
    }
};

TEST_P(Interrupted, NextCallSortsWhatArrivedAndLosesNothing) {
    const InterruptRow& row = GetParam();
    queueAtBox("A.ZIP", zcMessage("/T/EINS", "a@testbox", "a\r\n"));
    queueAtBox("B.ZIP", zcMessage("/T/ZWEI", "b@testbox", "b\r\n"));
    queueAtBox("C.ZIP", zcMessage("/T/DREI", "c@testbox", noisyText(300'000)));
    const std::string kept = dir.path() + "temp/unsortiert/";
    fs::create_directories(kept);
    test::writeFile(kept + "ALT.ZIP", "von frueher");
    {
        BoxProcess box(spool.path(), {});
        app.settings.point.phoneNumber = box.address();
        EXPECT_EXIT(callUntilKilled(), ::testing::ExitedWithCode(KILLED), "");
        box.finish();
    }
    // The program starts again; the box counts what it sent as delivered.
    loadBoards(app);
    ui.setEventHandler([this](const Event& e) { handleEvent(app, e); });
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) {
        if (!row.sentAgain || std::string(name) != "C.ZIP") {
            fs::remove(boxOut() + name);
        }
    }
    app.batch = row.sentAgain;
    BoxProcess box(spool.path(), {});
    call(box);

    for (const std::string board : {"/T/EINS", "/T/ZWEI", "/T/DREI"}) {
        const bool sorted = std::find(row.sortedBoards.begin(), row.sortedBoards.end(), board) !=
                            row.sortedBoards.end();
        EXPECT_EQ(boardCount(board), sorted ? 1 : -1) << board;
    }
    EXPECT_EQ(listDirectoryFiles(app.box.resumeDir), row.resumed);
    std::vector<std::string> keptNames = row.kept;
    keptNames.insert(keptNames.begin(), "ALT.ZIP");
    std::sort(keptNames.begin(), keptNames.end());
    EXPECT_EQ(listDirectoryFiles(kept), keptNames);
    EXPECT_EQ(test::readFile(kept + "ALT.ZIP"), "von frueher");
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "temp/").empty());
    EXPECT_FALSE(fs::exists(dir.path() + CALL_NOTE_NAME));
}

INSTANTIATE_TEST_SUITE_P(Rows, Interrupted, ::testing::ValuesIn(INTERRUPT_ROWS),
                         [](const ::testing::TestParamInfo<InterruptRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CallTest, WrongPasswordIsAFailedLoginAndKeepsEverything) {
    queueOutgoing(1);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    BoxProcess box(spool.path(), {"--wrong-password"});

    call(box);

    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Fehler: Login fehlgeschlagen"});
    EXPECT_EQ(
        logTexts(dir.path()),
        (std::vector<std::string>{"Netzanruf gestartet an Server: TESTBOX", "Connect mit TESTBOX",
                                  "Login fehlgeschlagen", "Netzanruf beendet"}));
    EXPECT_EQ(outgoingCount(), 1);
    EXPECT_TRUE(fs::exists(boxOut() + "PUFFER.ZIP"));
    // The box did not even create its in/ directory: after the failed login nothing was sent, and
    // the queued buffer was not fetched.
    EXPECT_FALSE(fs::exists(boxIn()));
}

TEST_F(CallTest, SilentBoxEndsTheCallWithinThePromptLimits) {
    queueOutgoing(1);
    // The box waits longer for the point to hang up than the point's login lasts.
    BoxProcess box(spool.path(), {"--silent", "--timeout", "30"});

    call(box);

    const std::int64_t spent = clock.connectedMs();
    // The lower limit shows that the login really waited through its misses and did not end early
    // for another reason; the upper one shows that no further waiting came on top.
    EXPECT_GE(spent, (PROMPT_MISSES_MAX + 1) * PROMPT_WAIT_MS);
    // The misses, plus the pauses of dialing, the login's start and hanging up.
    EXPECT_LT(spent, (PROMPT_MISSES_MAX + 1) * PROMPT_WAIT_MS + 15'000) << spent;
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Fehler: Login fehlgeschlagen"});
    EXPECT_EQ(outgoingCount(), 1);
}

TEST_F(CallTest, BatchStartCallsTheNamedBoxAndEnds) {
    queueOutgoing(1);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    BoxProcess box(spool.path(), {});
    app.settings.point.phoneNumber = box.address();
    saveForNextProgram();

    ScriptedUi batchUi;
    ProgramOptions options;
    options.dataDir = dir.path();
    // Small letters on purpose: the box is called TESTBOX, and the batch start has to find it in
    // any case.
    options.boxName = "testbox";
    // The clock waits on the connection of the App that calls.
    App* calling = nullptr;
    BoxClock batchClock{[&calling] { return connectionOf(*calling); }};
    App run(batchUi, batchClock);
    calling = &run;
    EXPECT_EQ(runProgram(run, options), 0);
    box.finish();

    EXPECT_TRUE(fs::exists(boxIn() + "ausgang.ZIP"));
    EXPECT_TRUE(fs::exists(boxSent() + "PUFFER.ZIP"));
    EXPECT_FALSE(run.call.callError);
    EXPECT_EQ(logTexts(dir.path()).back(), "Netzanruf beendet");
    EXPECT_FALSE(batchUi.timerRunning());
}

// lorivane-cli's App on the fixture's data directory: status lines and notices go to
// temporary files, the clock waits on the connection of this App.
struct CliCaller {
    explicit CliCaller(const std::string& dataPath) {
        // Marks the App as unattended, as a command line call has nobody to answer questions. The
        // data directory is set before activateBox, which works from it.
        app.batch = true;
        app.dataPath = dataPath;
        activateBox(app, 0);
    }
    ~CliCaller() {
        std::fclose(status);
        std::fclose(notices);
    }
    // The order of the members counts: first the two files, then the console that writes to them,
    // then the clock and the App that use it.
    std::FILE* status = std::tmpfile();
    std::FILE* notices = std::tmpfile();
    ConsoleUi console{notices, status};
    BoxClock clock{[this] { return connectionOf(app); }};
    App app{console, clock};
};

std::string contentsOf(std::FILE* f) {
    // Rewinding also writes out what is still buffered, which C requires between writing and
    // reading the same stream. Reading on to the end leaves the position there, so later output is
    // added behind.
    std::rewind(f);
    std::string text;
    // c is an int so that a byte 0xFF stays different from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) {
        text += static_cast<char>(c);
    }
    return text;
}

TEST_F(CallTest, CliCallPrintsTheStatusLinesAndSaves) {
    queueOutgoing(1);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    BoxProcess box(spool.path(), {});
    app.settings.point.phoneNumber = box.address();
    saveForNextProgram();

    CliCaller cli(dir.path());
    App& run = cli.app;

    EXPECT_EQ(cliCall(run, "TestBox"), 0);
    box.finish();

    const std::string printed = contentsOf(cli.status);
    EXPECT_NE(printed.find("Verbindung aufgebaut\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find(PASSWORD), std::string::npos);
    // The sorted buffer and the emptied outgoing board were saved.
    BoardTable saved;
    // Read into a fresh table from disk, since the call ran in another App and the fixture's own
    // board table does not know the new board.
    loadBoardList(ui, app.box.boardList, saved);
    EXPECT_TRUE(boardIndexByName(saved, "/T/TEST").has_value());
    // A box name that is not there gives exit code 2, while the call above gave 0.
    EXPECT_EQ(cliCall(run, "NIRGENDS"), 2);
}

// Ways a queued message can be damaged on disk; each damages the last of the outgoing
// board's messages.
struct DamageRow {
    const char* name;
    void (*damage)(const std::string& messageDir, std::uint32_t boardId);
};

const DamageRow DAMAGE_ROWS[] = {
    {"BodyCutShort",
     [](const std::string& messageDir, std::uint32_t boardId) {
         const std::string path = bodyFilePath(messageDir, boardId);
         // Bodies lie one behind the other in the file, so cutting off the last byte shortens the
         // last message and leaves the earlier ones whole.
         fs::resize_file(path, fs::file_size(path) - 1);
     }},
    {"RecordDoesNotDecode",
     [](const std::string& messageDir, std::uint32_t boardId) {
         // The route's text offset points past the record's end.
         const std::string path = indexFilePath(messageDir, boardId);
         std::string index = test::readFile(path);
         // A record has its length in front, two bytes with the lower one first. The cast to
         // unsigned char matters where char is signed: a byte of 0x80 or more would otherwise turn
         // into a huge number.
         const std::size_t first = static_cast<unsigned char>(index[0]) |
                                   static_cast<std::size_t>(static_cast<unsigned char>(index[1]))
                                       << 8;
         // Skips the first length, the first record and the second length, then goes to the
         // route's slot in the table of two-byte offsets. If the first record had 100 bytes, the
         // second would start at 2 + 100 + 2 = 104. Both bytes become 0xFF, an offset of 65535.
         // This fits a board with exactly two messages, as the test queues.
         const std::size_t route = 2 + first + 2 + RECORD_TEXT_OFFSETS + 2 * SLOT_ROUTE;
         index[route] = index[route + 1] = '\xff';
         test::writeFile(path, index);
     }},
};

void PrintTo(const DamageRow& row, std::ostream* os) {
    *os << row.name;
}

struct DamagedQueue : CallTest, ::testing::WithParamInterface<DamageRow> {};

// "Frage 1" is the second message queued, hence Nr. 2: subjects count from 0 and the numbers on
// the board from 1.
const std::string DAMAGED_NAME =
    "Nicht lesbar: Nachricht \"Frage 1\" an sysop@testbox.de (Nr. 2 im Ausgang)";

// A damaged queued message: the call fetches the mail and sends nothing, the error names
// the message, the user deletes it in the outgoing board and the next call sends the
// rest.
TEST_P(DamagedQueue, CallFetchesTheMailAndTheMessageCanBeDeleted) {
    queueOutgoing(2);
    GetParam().damage(app.box.messageDir, app.boards.boards[BOARD_OUTGOING].boardId);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    {
        BoxProcess box(spool.path(), {});
        app.settings.point.phoneNumber = box.address();
        saveForNextProgram();
        CliCaller cli(dir.path());
        // A call that does not happen leaves the box waiting: end the test here.
        ASSERT_EQ(cliCall(cli.app, "TestBox"), 0);
        box.finish();
        const std::string notices = contentsOf(cli.notices);
        EXPECT_NE(notices.find(OUTGOING_BUILD_ERROR), std::string::npos) << notices;
        EXPECT_NE(notices.find(DAMAGED_NAME), std::string::npos) << notices;
    }
    loadBoards(app);
    EXPECT_EQ(boardCount("/T/TEST"), 1);
    // One damaged message holds back the whole buffer, the readable "Frage 0" included. The box
    // gets the line end of an empty buffer, and both messages stay on the board.
    EXPECT_EQ(unpackedAtBox("ausgang.ZIP"), "\r\n");
    EXPECT_EQ(outgoingCount(), 2);
    const std::vector<std::string> log = logTexts(dir.path());
    EXPECT_NE(
        std::find(log.begin(), log.end(),
                  "Nicht lesbar: Nachricht \"Frage 1\" an sysop@testbox.de (Nr. 2 im Ausgang)"),
        log.end());

    // The outgoing board in the browser: the damaged message is deleted like any other.
    app.batch = false;
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, BOARD_OUTGOING);
    refreshView(app);
    const std::vector<int>& rows = app.browser.rowMessage;
    // rowMessage gives the message number for each row of the list. The row is looked up and not
    // assumed, as the order in the view need not be that of the numbers.
    const auto row = std::find(rows.begin(), rows.end(), 2);
    ASSERT_NE(row, rows.end());
    ui.setListSelection({static_cast<int>(row - rows.begin())});
    ui.answerYesNo(true);
    dispatch(app, {EventKind::KeyDown, 0, KEY_DELETE});
    EXPECT_EQ(outgoingCount(), 1);

    // The first call left a file of this name at the box. Removing it makes sure that the check
    // below reads what the second call sent.
    fs::remove(boxIn() + "ausgang.ZIP");
    BoxProcess box(spool.path(), {});
    app.settings.point.phoneNumber = box.address();
    dispatch(app, {EventKind::KeyDown, 0, KEY_F2});
    box.finish();
    EXPECT_NE(unpackedAtBox("ausgang.ZIP").find("BET:\tFrage 0\r\n"), std::string::npos);
    EXPECT_EQ(outgoingCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, DamagedQueue, ::testing::ValuesIn(DAMAGE_ROWS),
                         [](const ::testing::TestParamInfo<DamageRow>& info) {
                             return std::string(info.param.name);
                         });

// A fresh slot set up from the command line alone calls the test box.
TEST_F(CallTest, CliBoxSetsUpAFreshSlotForACall) {
    queueOutgoing(1);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    BoxProcess box(spool.path(), {});
    app.settings.point = PointData{};
    saveForNextProgram();

    CliCaller cli(dir.path());
    App& run = cli.app;

    std::FILE* notices = cli.notices;
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fputs(std::string(PASSWORD).append("\n").c_str(), in);
    std::rewind(in);
    EXPECT_EQ(cliBox(run, {"--password-stdin", "--name", "TestBox", "--domain", ".de"}, in, notices,
                     notices),
              0);
    EXPECT_EQ(cliBox(run, {"--point", "PUNKT", "--number", box.address()}, in, out, notices), 0);
    EXPECT_EQ(cliBox(run, {"--point"}, in, notices, notices), 2);
    EXPECT_EQ(cliBox(run, {"--baud", "1"}, in, notices, notices), 2);
    EXPECT_EQ(cliCall(run, "TestBox"), 0);
    box.finish();

    const std::string shown = contentsOf(out);
    std::fclose(in);
    std::fclose(out);
    EXPECT_NE(shown.find("Port:\tTCP\nLogin:\tJanus\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Paßwort:\tgesetzt\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(PASSWORD), std::string::npos);
    EXPECT_TRUE(fs::exists(boxIn() + "ausgang.ZIP"));
    EXPECT_TRUE(fs::exists(boxSent() + "PUFFER.ZIP"));
}

// --- calls over ISDN through the CAPI stand-in ---------------------------------------

// The stand-in routes the box's ISDN number to the test box; the setting "CAPI 2.0 statt
// COMPORT verwenden" is on and the number is written as users write it.
struct CapiCallTest : CallTest {
    CapiCallTest() {
        app.settings.point.modemFlags |= MODEM_USE_CAPI;
        app.settings.point.phoneNumber = "0 30-1234";
        app.settings.point.dialAttempts = 0;
        setenv("LORIVANE_CAPI_LIB", LV_FAKECAPI, 1);
        setenv("LORIVANE_FAKECAPI_LOG", (dir.path() + "capi.log").c_str(), 1);
    }
    ~CapiCallTest() override {
        // The environment belongs to the whole test program, so whatever a test has set must be
        // gone before the next one starts. Doing it here covers tests that stop at a failed ASSERT
        // too.
        for (const char* name :
             {"LORIVANE_CAPI_LIB", "LORIVANE_CAPI_TRACE", "LORIVANE_FAKECAPI_LOG",
              "LORIVANE_FAKECAPI_ROUTE", "LORIVANE_FAKECAPI_CONTROLLERS",
              "LORIVANE_FAKECAPI_CONNECT_INFO", "LORIVANE_FAKECAPI_B3_INFO",
              "LORIVANE_FAKECAPI_DROP_AFTER", "LORIVANE_FAKECAPI_SILENT_AFTER"}) {
            unsetenv(name);
        }
    }
    // To be called after the box has started, as its port is part of the value, and before
    // dialing. The number stands here in digits alone, the form in which it is dialed.
    void route(const BoxProcess& box) {
        setenv("LORIVANE_FAKECAPI_ROUTE", ("0301234=" + box.address()).c_str(), 1);
    }
    // The stand-in's log lines, DATA_B3 and the message numbers left out.
    // The application id the stand-in gives out depends on the calls before.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const std::string& l : logLines()) {
            // The number of data messages depends on how the transfer is cut into blocks, so they
            // are left out and the rest can be compared with a fixed list. "> CONNECT_REQ #5"
            // becomes "> CONNECT_REQ", and a register line loses the id at its end but keeps the
            // blank before it.
            if (l.find("DATA_B3") == std::string::npos && l.rfind("  length=", 0) != 0) {
                out.push_back(
                    withoutId(withoutId(l.substr(0, l.find(" #")), "register "), "release "));
            }
        }
        return out;
    }
    // `line` up to its last blank when it starts with `prefix`.
    static std::string withoutId(const std::string& line, const std::string& prefix) {
        // The prefixes used end in a blank, so one is found whenever the prefix matches: "Capiid:
        // 3" becomes "Capiid: ". Other lines come back unchanged.
        return line.rfind(prefix, 0) == 0 ? line.substr(0, line.rfind(' ') + 1) : line;
    }
    // The numbers of the messages put, in order.
    std::vector<int> numbers() const {
        std::vector<int> out;
        for (const std::string& l : logLines()) {
            // Data messages count here, unlike in messages(), because they take numbers from the
            // same sequence.
            if (l.rfind("> ", 0) == 0) {
                out.push_back(std::stoi(l.substr(l.find(" #") + 2)));
            }
        }
        return out;
    }
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        const std::string log = test::readFile(dir.path() + "capi.log");
        for (std::size_t start = 0, end; start < log.size(); start = end + 1) {
            end = log.find('\n', start);
            lines.push_back(log.substr(start, end - start));
        }
        return lines;
    }
    // True when `lines` holds `wanted` in this order, other lines between them.
    static bool inOrder(const std::vector<std::string>& lines,
                        const std::vector<std::string>& wanted) {
        // Takes the first line that fits each wanted one and goes on from there, which finds the
        // order if it exists. One line serves one wanted entry, so a text listed twice has to
        // appear twice. An empty wanted list is fulfilled at once.
        std::size_t next = 0;
        for (const std::string& l : lines) {
            if (next < wanted.size() && l == wanted[next]) {
                ++next;
            }
        }
        return next == wanted.size();
    }
};

// The messages of a whole call, in the order of the call's steps.
const std::vector<std::string> CALL_MESSAGES = {
    "register 1 7 2048 -> ",
    "> CONNECT_REQ",
    "  controller=1 cip=2 called=0301234 calling=0305555",
    "< CONNECT_CONF",
    "< CONNECT_ACTIVE_IND",
    "> CONNECT_ACTIVE_RESP",
    "> CONNECT_B3_REQ",
    "< CONNECT_B3_CONF",
    "< CONNECT_B3_ACTIVE_IND",
    "> CONNECT_B3_ACTIVE_RESP",
    "> DISCONNECT_B3_REQ",
    "< DISCONNECT_B3_CONF",
    "< DISCONNECT_B3_IND",
    "> DISCONNECT_B3_RESP",
    "> DISCONNECT_REQ",
    "< DISCONNECT_CONF",
    "< DISCONNECT_IND",
    "> DISCONNECT_RESP",
    "release ",
};

TEST_F(CapiCallTest, TwoCallsFromF2FollowTheMessageSequenceAndNumbersGoOn) {
    setenv("LORIVANE_CAPI_TRACE", "1", 1);
    // Written with a blank to show that the own number is cleaned like the dialed one:
    // CALL_MESSAGES expects calling=0305555.
    app.settings.point.ownIsdnNumber = "030 5555";
    queueOutgoing(1);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m1@testbox", "Erste\r\n"));
    {
        // The box leaves hanging up to the point, so the clearing starts with the point's own
        // DISCONNECT_B3_REQ, as CALL_MESSAGES lists it.
        BoxProcess box(spool.path(), {"--await-hangup"});
        route(box);
        dispatch(app, {EventKind::KeyDown, 0, KEY_F2});
        box.finish();
    }
    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    EXPECT_EQ(boardCount("/T/TEST"), 1);
    EXPECT_EQ(outgoingCount(), 0);
    EXPECT_TRUE(fs::exists(boxIn() + "ausgang.ZIP"));
    EXPECT_TRUE(fs::exists(boxSent() + "PUFFER.ZIP"));
    EXPECT_EQ(messages(), CALL_MESSAGES);
    std::vector<std::string> status = ui.statusLines();
    for (std::string& l : status) {
        l = withoutId(l, "Capiid: ");
    }
    EXPECT_TRUE(inOrder(status, {"Capi 2.0 Schnittstelle", "CONTROLLER: 1", "Capiid: ", "Waehle...",
                                 "0301234", "Verbindung hergestellt", "Verbindung aufgebaut",
                                 "Trenne Verbindung", "Aufgelegt!", "Beende Capi"}));
    const std::string trace = test::readFile(dir.path() + "lvcapi.txt");
    for (const char* text :
         {"Controlleranzahl: 1\r\n", "Sende: 2 80\r\n", "Result: 0\r\n", "Warte auf: 2 81\r\n",
          "Bekommen: 2 81\r\n", "Sende: 86 80\r\n", "\r\nSende HDR ", "\r\nHDR GET: "}) {
        EXPECT_NE(trace.find(text), std::string::npos) << text;
    }

    // The second call of the run numbers its messages on from the first.
    const std::size_t firstCall = numbers().size();
    {
        BoxProcess box(spool.path(), {"--await-hangup"});
        route(box);
        dispatch(app, {EventKind::KeyDown, 0, KEY_F2});
        box.finish();
    }
    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    const std::vector<int> put = numbers();
    // The log covers both calls. Without this check a second call that put no messages would pass
    // the loop below unnoticed.
    ASSERT_GT(put.size(), firstCall + 10);
    for (std::size_t i = 1; i < put.size(); ++i) {
        // Message numbers have 16 bits, so 0 follows 65535. The comparison also runs across the
        // border between the two calls, where numbering must not start again.
        ASSERT_EQ(put[i], (put[i - 1] + 1) & 0xFFFF) << i;
    }
}

TEST_F(CapiCallTest, Janus2ExchangesBothWays) {
    app.settings.point.loginFormat = LOGIN_FORMAT_JANUS2;
    ui.answerChoice(EXCHANGE_ALL);
    queueOutgoing(2);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", noisyText(100'000)));
    BoxProcess box(spool.path(), {});
    route(box);

    startNetCall(app);
    box.finish();

    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    EXPECT_EQ(boardCount("/T/TEST"), 1);
    EXPECT_EQ(outgoingCount(), 0);
    EXPECT_TRUE(fs::exists(boxIn() + "PP000001.ZIP") || fs::exists(boxIn() + "NP000001.ZIP"));
    EXPECT_TRUE(fs::exists(boxSent() + "PUFFER.ZIP"));
}

// While our buffer goes out over ISDN the CPS line of the transfer screen follows the
// transfer, as it does on a modem.
TEST_F(CapiCallTest, CpsLineShowsTheRateWhileSending) {
    ASSERT_TRUE(
        storeGeneratedMessage(app, "sysop@testbox.de", "", "Gross", noisyText(200'000), false));
    BoxProcess box(spool.path(), {});
    route(box);

    startNetCall(app);
    box.finish();

    ASSERT_FALSE(app.call.callError) << app.call.callErrorText;
    const std::string title = "status text 10,10: ";
    const std::string rateLine = "status text 100,120: ";
    bool sending = false;
    std::vector<int> rates;
    for (const std::string& t : ui.trace()) {
        if (t.rfind(title, 0) == 0) {
            sending = t.find("Sende via ZModem") != std::string::npos;
        } else if (sending && t.rfind(rateLine, 0) == 0 && t.size() > rateLine.size()) {
            // A redraw of the opened screen draws the line empty.
            rates.push_back(std::stoi(t.substr(rateLine.size())));
        }
    }
    ASSERT_FALSE(rates.empty());
    EXPECT_GT(*std::max_element(rates.begin(), rates.end()), 0);
    EXPECT_LE(*std::max_element(rates.begin(), rates.end()), RATE_LIMIT);
}

TEST_F(CapiCallTest, NoPlciOnTheFirstOfTwoControllersTriesTheSecond) {
    setenv("LORIVANE_FAKECAPI_CONTROLLERS", "2", 1);
    // The first controller refuses the connection with 2003 and the second takes it. dialAttempts
    // is 0, so going on to the next controller happens within one dial and does not use up a
    // repeat.
    setenv("LORIVANE_FAKECAPI_CONNECT_INFO", "1:2003", 1);
    queueOutgoing(1);
    BoxProcess box(spool.path(), {});
    route(box);

    startNetCall(app);
    box.finish();

    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    EXPECT_TRUE(
        inOrder(messages(),
                {"> CONNECT_REQ", "  controller=1 cip=2 called=0301234 calling=", "< CONNECT_CONF",
                 "> CONNECT_REQ", "  controller=2 cip=2 called=0301234 calling=", "< CONNECT_CONF",
                 "< CONNECT_ACTIVE_IND"}));
    EXPECT_TRUE(
        inOrder(ui.statusLines(), {"CONTROLLER: 2", "Fehler1:2003", "Verbindung hergestellt"}));
    EXPECT_EQ(outgoingCount(), 0);
}

TEST_F(CapiCallTest, FailedB3ConnectRedialsWithCapiStartedAgain) {
    setenv("LORIVANE_FAKECAPI_B3_INFO", "3301", 1);
    // One repeat makes two dials. Between them the program releases CAPI and registers again,
    // which is why "Beende Capi" and the register line are each expected twice.
    app.settings.point.dialAttempts = 1;
    app.settings.point.dialPause = 2;
    queueOutgoing(1);
    BoxProcess box(spool.path(), {});
    route(box);

    startNetCall(app);

    EXPECT_TRUE(app.call.callError);
    EXPECT_EQ(app.call.callErrorText, "Wahlversuche abgelaufen und kein Connect");
    EXPECT_TRUE(inOrder(ui.statusLines(), {"Waehle...", "0301234", "Fehler2:3301",
                                           "Verbindung konnte nicht hergestellt werden!",
                                           "Wahlpause: 2 Sekunden", "Beende Capi", "Waehle...",
                                           "0301234", "Verbindung konnte nicht hergestellt werden!",
                                           "Trenne Verbindung", "Aufgelegt!", "Beende Capi"}));
    EXPECT_TRUE(
        inOrder(messages(), {"register 1 7 2048 -> ", "> CONNECT_REQ", "< CONNECT_B3_CONF",
                             "release ", "register 1 7 2048 -> ", "> CONNECT_REQ", "release "}));
    // "Kein Connect" is logged once for the whole call, not once for each dial.
    EXPECT_EQ(logTexts(dir.path()),
              (std::vector<std::string>{"Netzanruf gestartet an Server: TESTBOX", "Kein Connect",
                                        "Netzanruf beendet"}));
    EXPECT_EQ(outgoingCount(), 1);
}

TEST_F(CapiCallTest, NetworkClearingMidTransferKeepsTheMessagesAndThePartialDownload) {
    setenv("LORIVANE_FAKECAPI_DROP_AFTER", "60000", 1);
    queueOutgoing(2);
    const std::string packed =
        queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "gross@testbox", noisyText(300'000)));
    BoxProcess box(spool.path(), {});
    route(box);

    startNetCall(app);

    expectDownloadKeptForResuming(packed);
    // The network cleared: the point did not ask for it.
    EXPECT_TRUE(inOrder(messages(), {"< DISCONNECT_B3_IND", "> DISCONNECT_B3_RESP",
                                     "< DISCONNECT_IND", "> DISCONNECT_RESP", "release "}));
    // inOrder accepts additional lines, so it cannot show that a message is absent. This loop
    // does: a request from the point would mean that it hung up itself.
    for (const std::string& m : messages()) {
        EXPECT_NE(m, "> DISCONNECT_B3_REQ");
    }

    // The next call continues the download.
    unsetenv("LORIVANE_FAKECAPI_DROP_AFTER");
    ui.answerYesNo(true);
    BoxProcess again(spool.path(), {});
    // Overwrites the route of the first box, so the same phone number now leads to the new port.
    route(again);
    startNetCall(app);
    again.finish();
    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    EXPECT_EQ(test::readFile(dir.path() + "kopien/rein/TESTBOX.2"), packed);
    EXPECT_EQ(outgoingCount(), 0);
}

struct SilentRow {
    const char* name;
    // Counts the messages as CALL_MESSAGES puts them. After 0 the CONNECT_REQ gets no answer.
    // After 2, CONNECT_REQ and CONNECT_ACTIVE_RESP, the CONNECT_B3_REQ gets none. After 4 the
    // connection stands and the data gets no answer.
    int answeredPuts;  // messages the driver still handles
    std::int64_t limitMs;
};

void PrintTo(const SilentRow& row, std::ostream* os) {
    *os << row.name;
}

struct SilentDriver : CapiCallTest, ::testing::WithParamInterface<SilentRow> {};

// The calls' pauses besides the waits: dialing, the login's start, ZModem's end.
constexpr std::int64_t CALL_PAUSES_MS = 15'000;

// Before the connection stands, one wait for a confirmation ends the call. Once it stands the
// waits add up: the login prompts, the confirmation for data, and the two steps of clearing, first
// B3 and then the connection.
const SilentRow SILENT_ROWS[] = {
    {"BeforeConnectConf", 0, CAPI_CONFIRM_WAIT_MS},
    {"BeforeConnectB3Conf", 2, CAPI_CONFIRM_WAIT_MS},
    {"WhenConnected", 4,
     (PROMPT_MISSES_MAX + 1) * PROMPT_WAIT_MS + CAPI_DATA_CONF_WAIT_MS + 2 * CAPI_CLEAR_WAIT_MS},
};

TEST_P(SilentDriver, EndsTheCallWithinTheLimits) {
    setenv("LORIVANE_FAKECAPI_SILENT_AFTER", std::to_string(GetParam().answeredPuts).c_str(), 1);
    queueOutgoing(1);
    BoxProcess box(spool.path(), {});
    route(box);
    // The time is measured from here because the clock may have moved during the setup.
    const std::int64_t start = clock.nowMs();

    startNetCall(app);

    const std::int64_t spent = clock.nowMs() - start;
    EXPECT_TRUE(app.call.callError);
    EXPECT_LT(spent, GetParam().limitMs + CALL_PAUSES_MS) << spent;
    EXPECT_FALSE(app.call.callRunning);
    EXPECT_EQ(outgoingCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, SilentDriver, ::testing::ValuesIn(SILENT_ROWS),
                         [](const ::testing::TestParamInfo<SilentRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CapiCallTest, CloseButtonStopsADialThatGetsNoAnswer) {
    setenv("LORIVANE_FAKECAPI_SILENT_AFTER", "0", 1);
    app.settings.point.dialAttempts = 3;
    queueOutgoing(1);
    // The window closes long before the wait for the confirmation is over. Of the four dials that
    // three repeats would allow, one takes place, and CAPI is still released at the end.
    ui.closeStatusAfterPolls(5);
    const std::int64_t start = clock.nowMs();

    startNetCall(app);

    EXPECT_EQ(app.call.callErrorText, "Userabbruch");
    EXPECT_LT(clock.nowMs() - start, CAPI_CONFIRM_WAIT_MS);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"register 1 7 2048 -> ", "> CONNECT_REQ", "release "}));
    EXPECT_EQ(outgoingCount(), 1);
}

// CAPI that cannot be started, at the call's start or again for a redial: the call
// ends as failed, the notice and the protocol say why, and the messages stay queued.
struct CapiStartRow {
    const char* name;
    bool missingLibrary;       // $LORIVANE_CAPI_LIB names a file that is not there
    const char* registerInfo;  // LORIVANE_FAKECAPI_REGISTER_INFO; empty: none
    bool cli;                  // lorivane-cli call, else F2
    const char* failure;       // the reason; empty: the missing library's
    bool dialed;               // a first dial failed before
};

const CapiStartRow CAPI_START_ROWS[] = {
    {"MissingLibrary", true, "", false, "", false},
    {"MissingLibraryFromTheCli", true, "", true, "", false},
    {"RegistrationRefused", false, "0:1108", false, "CAPI-Anmeldung fehlgeschlagen: Info 1108",
     false},
    {"RegistrationRefusedForTheRedial", false, "1:1108", false,
     "CAPI-Anmeldung fehlgeschlagen: Info 1108", true},
    {"RegistrationRefusedForTheRedialFromTheCli", false, "1:1108", true,
     "CAPI-Anmeldung fehlgeschlagen: Info 1108", true},
};

void PrintTo(const CapiStartRow& row, std::ostream* os) {
    *os << row.name;
}

struct CapiStart : CapiCallTest, ::testing::WithParamInterface<CapiStartRow> {
    ~CapiStart() override {
        unsetenv("LORIVANE_FAKECAPI_REGISTER_INFO");
        unsetenv("LORIVANE_FAKECAPI_REGISTERED");
    }
};

TEST_P(CapiStart, EndsTheCallAsFailedAndSaysWhy) {
    const CapiStartRow& row = GetParam();
    const std::string library = dir.path() + "keine.so";
    if (row.missingLibrary) {
        setenv("LORIVANE_CAPI_LIB", library.c_str(), 1);
    }
    if (row.registerInfo[0] != '\0') {
        setenv("LORIVANE_FAKECAPI_REGISTER_INFO", row.registerInfo, 1);
    }
    unsetenv("LORIVANE_FAKECAPI_REGISTERED");
    // The first dial fails, so that a redial follows.
    setenv("LORIVANE_FAKECAPI_B3_INFO", "3301", 1);
    app.settings.point.dialAttempts = 1;
    app.settings.point.dialPause = 2;
    const std::string failure =
        row.failure[0] != '\0' ? row.failure : "CAPI-Treiber nicht gefunden: " + library;
    queueOutgoing(1);
    saveForNextProgram();

    std::string notices;
    bool failed = false;
    if (row.cli) {
        CliCaller cli(dir.path());
        failed = cliCall(cli.app, "TestBox") == 1;
        notices = contentsOf(cli.notices);
    } else {
        dispatch(app, {EventKind::KeyDown, 0, KEY_F2});
        failed = app.call.callError;
        EXPECT_EQ(app.call.callErrorText, failure);
        EXPECT_FALSE(app.call.callRunning);
        for (const std::string& text : boxTexts()) {
            notices += text + "\n";
        }
    }

    EXPECT_TRUE(failed);
    EXPECT_NE(notices.find("Fehler: " + failure), std::string::npos) << notices;
    std::vector<std::string> log = {"Netzanruf gestartet an Server: TESTBOX", failure};
    if (row.dialed) {
        log.push_back("Kein Connect");
    }
    if (row.cli) {
        log.push_back("Fehler: " + failure);
    }
    log.push_back("Netzanruf beendet");
    EXPECT_EQ(logTexts(dir.path()), log);
    loadBoards(app);
    EXPECT_EQ(outgoingCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, CapiStart, ::testing::ValuesIn(CAPI_START_ROWS),
                         [](const ::testing::TestParamInfo<CapiStartRow>& info) {
                             return std::string(info.param.name);
                         });

// --- packing and dialing --------------------------------------------------------------

// A packer that packs only once the call stands: it waits (at most 10 s) for the
// protocol's "Connect mit" line, then zips; without it, it fails.
constexpr const char* PACKER_AFTER_CONNECT =
    "#!/bin/bash\n"
    "exec 3< <(tail -n +1 -F \"$(dirname \"$1\")/lvlog.txt\" 2>/dev/null)\n"
    "watcher=$!\n"
    "timeout 10 grep -q -m1 'Connect mit' <&3\n"
    "found=$?\n"
    "kill $watcher\n"
    "[ $found = 0 ] || exit 1\n"
    "exec zip -j -q \"$1\" \"$2\"\n";

enum class PackLine { Tcp, Telnet, Capi };

struct PackOrderRow {
    const char* name;
    PackLine line;
    bool packerFails;  // "false" as the packer; else one that waits for the connection
    bool callError;
    std::vector<std::string> log;  // the protocol of a failing packer's call
};

void PrintTo(const PackOrderRow& row, std::ostream* os) {
    *os << row.name;
}

struct PackOrder : CapiCallTest, ::testing::WithParamInterface<PackOrderRow> {};

// On a socket the box is called while the packer runs and the call waits for it only
// before the upload; a packer that fails then ends the call with a clean hang-up before
// anything is sent, and every message stays queued. Where a call costs (ISDN) nothing is
// dialed before the buffer is packed.
TEST_P(PackOrder, PackerRunsBesideTheDialOnlyOnSockets) {
    const PackOrderRow& row = GetParam();
    PointData& p = app.settings.point;
    if (row.line != PackLine::Capi) {
        p.modemFlags &= ~MODEM_USE_CAPI;
        p.comPort = row.line == PackLine::Telnet ? "TELNET" : "TCP";
    }
    if (row.packerFails) {
        p.packCommand = "false $A $F";
    } else {
        const std::string packer = dir.path() + "packer";
        test::writeFile(packer, PACKER_AFTER_CONNECT);
        fs::permissions(packer, fs::perms::owner_all);
        p.packCommand = packer + " $A $F";
    }
    queueOutgoing(2);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    BoxProcess box(spool.path(), row.line == PackLine::Telnet
                                     ? std::vector<std::string>{"--telnet", "--await-hangup"}
                                     : std::vector<std::string>{"--await-hangup"});
    if (row.line == PackLine::Capi) {
        route(box);
    } else {
        p.phoneNumber = box.address();
    }
    startNetCall(app);
    // A box that was never called is stopped with the test.
    const std::vector<std::string> log = logTexts(dir.path());
    if (std::find(log.begin(), log.end(), "Connect mit TESTBOX") != log.end()) {
        box.finish();
    }

    EXPECT_EQ(app.call.callError, row.callError) << app.call.callErrorText;
    EXPECT_FALSE(app.call.callRunning);
    if (row.packerFails) {
        EXPECT_EQ(log, row.log);
        EXPECT_EQ(outgoingCount(), 2);
        EXPECT_FALSE(fs::exists(boxIn() + "ausgang.ZIP"));
        EXPECT_FALSE(fs::exists(dir.path() + "ausgang.ZIP"));
        EXPECT_TRUE(fs::exists(boxOut() + "PUFFER.ZIP"));
        std::vector<std::string> shown = boxTexts();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), NO_SEND_FILE_TEXT);
    } else {
        EXPECT_EQ(outgoingCount(), 0);
        const std::string sent = unpackedAtBox("ausgang.ZIP");
        EXPECT_NE(sent.find("BET:\tFrage 1\r\n"), std::string::npos);
        EXPECT_EQ(boardCount("/T/TEST"), 1);
    }
}

const PackOrderRow PACK_ORDER_ROWS[] = {
    {"TcpPacksWhileConnecting", PackLine::Tcp, false, false, {}},
    {"TelnetPacksWhileConnecting", PackLine::Telnet, false, false, {}},
    {"TcpFailingPackerHangsUpBeforeSending",
     PackLine::Tcp,
     true,
     true,
     {"Netzanruf gestartet an Server: TESTBOX", "Connect mit TESTBOX", "Fileversand fehlgeschlagen",
      "Netzanruf beendet"}},
    {"CapiFailingPackerDialsNothing",
     PackLine::Capi,
     true,
     false,
     {"Netzanruf gestartet an Server: TESTBOX", "Netzanruf beendet"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, PackOrder, ::testing::ValuesIn(PACK_ORDER_ROWS),
                         [](const ::testing::TestParamInfo<PackOrderRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CapiCallTest, CliBoxSwitchesToCapiAndCliCallGoesOverIsdn) {
    // Undoes the fixture's flag before the settings are saved, so that --capi is what turns ISDN
    // on. The phone number stays as the fixture wrote it.
    app.settings.point.modemFlags &= ~MODEM_USE_CAPI;
    queueOutgoing(1);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    BoxProcess box(spool.path(), {});
    route(box);
    ASSERT_TRUE(saveSettings(app.settings, app.dataPath));
    ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));

    CliCaller cli(dir.path());
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(cliBox(cli.app, {"--capi", "--own-number", "030-5555"}, nullptr, out, cli.notices),
              0);
    EXPECT_EQ(cliCall(cli.app, "TestBox"), 0);
    box.finish();

    const std::string shown = contentsOf(out);
    std::fclose(out);
    EXPECT_NE(shown.find("CAPI:\tja\nEigene Nummer:\t030-5555\n"), std::string::npos) << shown;
    const std::string printed = contentsOf(cli.status);
    EXPECT_NE(printed.find("Capi 2.0 Schnittstelle\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Verbindung hergestellt\n"), std::string::npos) << printed;
    EXPECT_TRUE(inOrder(messages(), {"  controller=1 cip=2 called=0301234 calling=0305555"}));
    EXPECT_TRUE(fs::exists(boxIn() + "ausgang.ZIP"));
    EXPECT_TRUE(fs::exists(boxSent() + "PUFFER.ZIP"));
}

// A fresh slot set up in the window alone, in "Pointdaten", calls the test box with F2.
TEST_F(CallTest, PointDataDialogSetsUpAFreshSlotForACall) {
    queueOutgoing(1);
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    BoxProcess box(spool.path(), {});
    ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    // The saved point data and the values in memory both have to go, or activateBox would not find
    // an unused slot.
    fs::remove(dir.path() + pointDataFileName(0));
    app.settings.point = PointData{};
    activateBox(app, 0);  // a slot without point data: the call defaults

    // The dialog runs inside the dispatch of MENU_POINT, so its entries and the click on OK are
    // queued beforehand. Port, login and packer are not entered and come from the defaults.
    ui.queueDialogText(PD_BOX_NAME, test::TEST_BOX_NAME);
    ui.queueDialogText(PD_DOMAIN, ".de");
    ui.queueDialogText(PD_POINT_NAME, "PUNKT");
    ui.queueDialogText(PD_PASSWORD, PASSWORD);
    ui.queueDialogText(PD_USER_NAME, "ANNA");
    ui.queueDialogText(PD_PHONE, box.address());
    ui.pressButton(PD_OK);
    dispatch(app, {EventKind::Menu, MENU_POINT});
    dispatch(app, {EventKind::KeyDown, 0, KEY_F2});
    box.finish();

    EXPECT_TRUE(fs::exists(boxIn() + "ausgang.ZIP"));
    EXPECT_TRUE(fs::exists(boxSent() + "PUFFER.ZIP"));
    EXPECT_EQ(outgoingCount(), 0);
    // Each prepared answer was used. One left over would mean that the dialog or a question did
    // not open.
    EXPECT_EQ(ui.unanswered(), 0);
}

// The store of `lorivane-cli demo --port N` calls the test box on that port as it is.
TEST_F(CallTest, CliDemoStoreCallsTheTestBox) {
    queueAtBox("PUFFER.ZIP", zcMessage("/T/TEST", "m@testbox", "x\r\n"));
    BoxProcess box(spool.path(), {});
    CliCaller cli(dir.path());
    // Port 0 is refused with 2, before the demo is set up with the real one.
    EXPECT_EQ(cliDemo(cli.app, {"--port", "0"}, cli.notices, cli.notices), 2);
    EXPECT_EQ(cliDemo(cli.app, {"--port", std::to_string(box.port())}, cli.notices, cli.notices),
              0);
    // The demo's user name has to be a single word, as it is typed at the box's login prompt.
    EXPECT_EQ(cli.app.settings.point.userName.find(' '), std::string::npos);
    EXPECT_EQ(cliCall(cli.app, "TESTBOX"), 0);
    box.finish();
    EXPECT_TRUE(fs::exists(boxSent() + "PUFFER.ZIP"));
    // The demo store was written by the other App, so the fixture has to read box and boards again
    // before counting.
    activateBox(app, 0);
    loadBoards(app);
    EXPECT_EQ(boardCount("/T/TEST"), 1);
    EXPECT_EQ(boardCount("/Z-NETZ/LINUX/ALLGEMEIN"), 5);
}

// What `lorivane --demo` does before it opens the window: the test box started on a
// free port with the demo buffers queued, box 0 of the demo directory set up to call it.
TEST_F(CallTest, DemoDirectoryCallsItsTestBox) {
    CliCaller cli(dir.path());
    {
        // The block ends the demo box before the checks below read its spool directory.
        DemoBox demo(LV_TESTBOX, spool.path());
        ASSERT_GT(demo.port(), 0);
        ASSERT_TRUE(prepareDemo(cli.app, dir.path(), spool.path(), demo.port()));
        EXPECT_EQ(cliCall(cli.app, "TESTBOX"), 0);
    }
    EXPECT_TRUE(fs::exists(boxSent() + "DEMO.ZIP"));
    activateBox(app, 0);
    loadBoards(app);
    EXPECT_EQ(boardCount("/Z-NETZ/LINUX/ALLGEMEIN"), 5);
    EXPECT_EQ(boardCount("/T-NETZ/PLAUDEREI"), 2);
    EXPECT_EQ(test::recordsOnBoard(app, BOARD_PRIVATE), 1);
}

// --- calls that end before the box is reached ----------------------------------------

// "Abbruch" and closing the box (Escape, the close box) both end F2 at once.
class Janus2Cancel : public CallTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Janus2Cancel, WritesNothingAndOpensNothing) {
    app.settings.point.loginFormat = LOGIN_FORMAT_JANUS2;
    // A port that cannot be opened. Were the cancel overlooked, the call would start a log and
    // show a second box about the port, and the checks below would fail.
    app.settings.point.comPort = "KEINPORT";
    app.batch = false;
    queueOutgoing(1);
    // The parameter tells how the choice ends: true closes the box, false presses "Abbruch".
    if (GetParam()) {
        ui.closeChoice();
    } else {
        ui.answerChoice(EXCHANGE_CANCEL);
    }

    dispatch(app, {EventKind::KeyDown, 0, KEY_F2});

    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].title, JANUS2_CHOICE_TITLE);
    EXPECT_EQ(ui.boxes()[0].text, "");
    EXPECT_EQ(ui.boxes()[0].buttons, JANUS2_CHOICE_BUTTONS);
    EXPECT_FALSE(fs::exists(janus2MailBufferPath(app)));
    EXPECT_FALSE(fs::exists(janus2BoardBufferPath(app)));
    EXPECT_FALSE(fs::exists(dir.path() + "lvlog.txt"));
    EXPECT_EQ(outgoingCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, Janus2Cancel, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "BoxClosed" : "Abbruch");
                         });

struct StartRow {
    const char* name;
    Event event;
};

const StartRow START_ROWS[] = {
    {"F2", {EventKind::KeyDown, 0, KEY_F2}},
    {"ToolbarButton", {EventKind::Button, CTRL_TOOLBAR_FIRST}},
    {"MenuEntry", {EventKind::Menu, MENU_NET_CALL}},
};

void PrintTo(const StartRow& row, std::ostream* os) {
    *os << row.name;
}

struct Start : CallTest, ::testing::WithParamInterface<StartRow> {};

TEST_P(Start, TheEventStartsACall) {
    // The call ends at once at the port that cannot be opened. Its log line and its message are
    // proof enough that the event started it, so no box is needed.
    app.settings.point.comPort = "KEINPORT";
    EXPECT_TRUE(commandAvailable(app, MENU_NET_CALL));

    dispatch(app, GetParam().event);

    EXPECT_EQ(logTexts(dir.path()),
              std::vector<std::string>{"Netzanruf gestartet an Server: TESTBOX"});
    EXPECT_EQ(boxTexts(), std::vector<std::string>{
                              "KEINPORT konnte nicht geöffnet werden, kein Modem angeschlossen?"});
}

INSTANTIATE_TEST_SUITE_P(Rows, Start, ::testing::ValuesIn(START_ROWS),
                         [](const ::testing::TestParamInfo<StartRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CallTest, WhileACallRunsOtherCommandsWait) {
    PointData& p = app.settings.point;
    p.comPort = "TCP";
    p.phoneNumber = "127.0.0.1:1";  // nothing answers; packing and dialing poll the window
    p.dialAttempts = 2;
    p.dialPause = 30;
    queueOutgoing(1);
    // These events are queued now but reach the program at the polls of the running call. The two
    // repeats with their pauses give it time to take them all.
    ui.queueEvent({EventKind::KeyDown, 0, KEY_F3});  // "Puffer sortieren"
    ui.queueEvent({EventKind::KeyDown, 0, KEY_F7});  // "Server wählen"
    ui.queueEvent({EventKind::Menu, MENU_QUIT});
    ui.queueEvent({EventKind::Close});
    startNetCall(app);
    EXPECT_TRUE(ui.dialogs().empty());
    // The file selection of "Puffer sortieren" would leave "open file" in the trace, and "Server
    // wählen" would show up among the dialogs. Neither command is made up for after the call.
    for (const std::string& call : ui.trace()) {
        EXPECT_EQ(call.find("open file"), std::string::npos) << call;
    }
    EXPECT_TRUE(app.quitRequested);  // the close box, noted for when the call is over
    EXPECT_EQ(app.longOperations, 0);
    EXPECT_EQ(app.settings.activeBox, 0);
}

TEST_F(CallTest, BufferThatCannotBeWrittenCancelsTheCall) {
    queueOutgoing(1);
    // A directory, not empty, where the buffer file should go: the write fails.
    fs::create_directories(app.box.outgoingBuffer);
    // The file inside keeps the directory from being simply removed to make room. Unlike a damaged
    // message, which still lets the call fetch mail, this stops it before the first log line.
    test::writeFile(app.box.outgoingBuffer + "/x", "x");

    startNetCall(app);

    EXPECT_EQ(boxTexts(), std::vector<std::string>{std::string(OUTGOING_BUILD_ERROR)});
    EXPECT_FALSE(fs::exists(dir.path() + "lvlog.txt"));
    EXPECT_EQ(outgoingCount(), 1);
}

TEST_F(CallTest, UnattendedJanus2CallKeepsTheLastChoice) {
    app.settings.point.loginFormat = LOGIN_FORMAT_JANUS2;
    app.settings.point.comPort = "KEINPORT";
    app.batch = true;
    // Stands for the choice of an earlier call. Without a user there is no box to ask, so this
    // value decides: the mail buffer is written and the board buffer is not.
    app.compose.exchangeChoice = EXCHANGE_MAIL;
    queueOutgoing(1);
    ASSERT_TRUE(storeGeneratedMessage(app, "/T/BRETT", "", "Posting", "x\r\n", false));

    startNetCall(app);

    // No choice box; only personal mail was written.
    EXPECT_EQ(boxTexts(),
              std::vector<std::string>{"KEINPORT konnte nicht geöffnet werden, kein Modem "
                                       "angeschlossen?"});
    EXPECT_TRUE(fs::exists(janus2MailBufferPath(app)));
    EXPECT_FALSE(fs::exists(janus2BoardBufferPath(app)));
}

// A serial line nobody answers on (a new pty): where a call costs, the buffer is packed
// before anything is dialed.
const std::string SERIAL_LINE = "/dev/ptmx";

struct EarlyEndRow {
    const char* name;
    std::string comPort;
    std::string packCommand;
    // Repeats after the first dial, so the number of dials is one higher: 1 gives two "Waehle..."
    // lines and 0 gives one.
    int dialAttempts;
    bool batch;   // unattended
    bool escape;  // Escape typed while the call runs
    int dials;    // "Waehle..." lines
    std::vector<std::string> boxes;
    std::vector<std::string> log;
};

const EarlyEndRow EARLY_END_ROWS[] = {
    {"PortCannotBeOpened",
     "KEINPORT",
     "zip -j -q $A $F",
     0,
     false,
     false,
     0,
     {"KEINPORT konnte nicht geöffnet werden, kein Modem angeschlossen?"},
     {"Netzanruf gestartet an Server: TESTBOX"}},
    {"PackerFails",
     SERIAL_LINE,
     "false $A $F",
     0,
     false,
     false,
     0,
     {NO_SEND_FILE_TEXT},
     {"Netzanruf gestartet an Server: TESTBOX", "Netzanruf beendet"}},
    {"PackerMissing",
     SERIAL_LINE,
     "kein-solcher-packer $A $F",
     0,
     false,
     false,
     0,
     {NO_SEND_FILE_TEXT},
     {"Netzanruf gestartet an Server: TESTBOX", "Netzanruf beendet"}},
    {"NoConnect",
     "TCP",
     "zip -j -q $A $F",
     1,
     false,
     false,
     2,
     {"Fehler: Wahlversuche abgelaufen und kein Connect"},
     {"Netzanruf gestartet an Server: TESTBOX", "Kein Connect", "Netzanruf beendet"}},
    {"EscapeStopsTheDialing",
     "TCP",
     "zip -j -q $A $F",
     3,
     false,
     true,
     1,
     {"Fehler: Userabbruch"},
     {"Netzanruf gestartet an Server: TESTBOX", "Kein Connect", "Netzanruf beendet"}},
    {"PackerFailsUnattended",
     SERIAL_LINE,
     "false $A $F",
     0,
     true,
     false,
     0,
     {NO_SEND_FILE_TEXT},
     {"Netzanruf gestartet an Server: TESTBOX",
      "Ausgangspuffer nicht da - Packer wurde nicht gefunden!", "Netzanruf beendet"}},
    {"NoConnectUnattended",
     "TCP",
     "zip -j -q $A $F",
     0,
     true,
     false,
     1,
     {"Fehler: Wahlversuche abgelaufen und kein Connect"},
     {"Netzanruf gestartet an Server: TESTBOX", "Kein Connect",
      "Fehler: Wahlversuche abgelaufen und kein Connect", "Netzanruf beendet"}},
};

void PrintTo(const EarlyEndRow& row, std::ostream* os) {
    *os << row.name;
}

struct EarlyEnd : CallTest, ::testing::WithParamInterface<EarlyEndRow> {};

TEST_P(EarlyEnd, ReportsAndKeepsTheMessagesQueued) {
    const EarlyEndRow& row = GetParam();
    PointData& p = app.settings.point;
    p.comPort = row.comPort;
    p.packCommand = row.packCommand;
    p.dialAttempts = row.dialAttempts;
    p.dialPause = 30;
    app.batch = row.batch;
    // Nothing listens on port 1 of the loopback: every dial attempt fails at once.
    p.phoneNumber = "127.0.0.1:1";
    queueOutgoing(1);
    if (row.escape) {
        // Queued before the call and delivered while it runs. Three repeats are allowed in that
        // row, yet one dial is expected.
        ui.queueEvent({EventKind::Char, 0, KEY_NONE, CHAR_ESC});
    }

    startNetCall(app);

    EXPECT_EQ(boxTexts(), row.boxes);
    EXPECT_EQ(logTexts(dir.path()), row.log);
    EXPECT_EQ(outgoingCount(), 1);
    // The buffer stays built for the next call.
    EXPECT_TRUE(fs::exists(app.box.outgoingBuffer));
    int dials = 0;
    for (const std::string& line : ui.statusLines()) {
        // The comparison counts as 1 or 0. Whole lines are compared, so other status texts do not
        // count.
        dials += line == "Waehle...";
    }
    EXPECT_EQ(dials, row.dials);
    EXPECT_FALSE(app.call.callRunning);
}

INSTANTIATE_TEST_SUITE_P(Rows, EarlyEnd, ::testing::ValuesIn(EARLY_END_ROWS),
                         [](const ::testing::TestParamInfo<EarlyEndRow>& info) {
                             return std::string(info.param.name);
                         });

// A box whose number or name was never set is not called, from any of the three
// starts; the notice says what is missing and where to set it. Sysop mode dials nothing
// and needs no number.
enum class CallStart { F2, Batch, Cli };

struct UnconfiguredRow {
    const char* name;
    CallStart start;
    const char* phone;
    const char* boxName;
    bool sysop;
    const char* missing;  // empty: the call is not refused
};

const UnconfiguredRow UNCONFIGURED_ROWS[] = {
    {"F2WithoutNumber", CallStart::F2, "", "TESTBOX", false, "Telefon"},
    {"F2WithBlankNumber", CallStart::F2, "  ", "TESTBOX", false, "Telefon"},
    {"BatchWithoutBoxName", CallStart::Batch, "127.0.0.1:1", "", false, "Boxname"},
    {"CliWithoutEither", CallStart::Cli, "", "", false, "Telefon und Boxname"},
    {"SysopModeWithoutNumber", CallStart::F2, "", "TESTBOX", true, ""},
};

void PrintTo(const UnconfiguredRow& row, std::ostream* os) {
    *os << row.name;
}

struct Unconfigured : CallTest, ::testing::WithParamInterface<UnconfiguredRow> {};

TEST_P(Unconfigured, IsRefusedBeforeAnythingIsPacked) {
    const UnconfiguredRow& row = GetParam();
    PointData& p = app.settings.point;
    p.phoneNumber = row.phone;
    p.boxName = row.boxName;
    if (row.sysop) {
        p.sysopFlags = SYSOP_MODE_ACTIVE;
        p.sysopImportFile = spool.path() + "ein.puf";
        p.sysopExportFile = spool.path() + "aus.puf";
    }
    queueOutgoing(1);
    saveForNextProgram();

    std::string notices;
    bool failed = false;
    if (row.start == CallStart::F2) {
        dispatch(app, {EventKind::KeyDown, 0, KEY_F2});
        failed = app.call.callError;
        for (const std::string& text : boxTexts()) {
            notices += text + "\n";
        }
    } else if (row.start == CallStart::Batch) {
        ScriptedUi batchUi;
        ProgramOptions options;
        options.dataDir = dir.path();
        options.boxName = "testbox";
        App run(batchUi, clock);
        failed = runProgram(run, options) == 1;
        EXPECT_EQ(failed, run.call.callError);
    } else {
        CliCaller cli(dir.path());
        failed = cliCall(cli.app, "") != 0;
        notices = contentsOf(cli.notices);
    }

    const std::string log = test::readFile(dir.path() + "lvlog.txt");
    if (row.missing[0] == '\0') {
        EXPECT_FALSE(failed);
        EXPECT_EQ(log.find("Netzanruf nicht möglich"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(spool.path() + "aus.puf"));
        return;
    }
    const std::string text = std::string("Netzanruf nicht möglich, es fehlt: ") + row.missing +
                             " (einzutragen unter Einstellungen → Point, \"Pointdaten\")";
    EXPECT_TRUE(failed);
    EXPECT_EQ(logTexts(dir.path()), std::vector<std::string>{text});
    if (row.start != CallStart::Batch) {
        EXPECT_NE(notices.find(text), std::string::npos) << notices;
    }
    EXPECT_FALSE(fs::exists(dir.path() + "ausgang.ZIP"));
    EXPECT_FALSE(fs::exists(app.box.outgoingBuffer));
    EXPECT_EQ(outgoingCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, Unconfigured, ::testing::ValuesIn(UNCONFIGURED_ROWS),
                         [](const ::testing::TestParamInfo<UnconfiguredRow>& info) {
                             return std::string(info.param.name);
                         });

// --- packing -----------------------------------------------------------------------

struct PackRow {
    const char* name;
    int loginFormat;
    std::string packCommand;
    // Empty here and in boardsFile means that no such file is expected.
    std::string janusFile;   // expected sendFileJanus below the data directory
    std::string boardsFile;  // expected sendFileBoards
};

const PackRow PACK_ROWS[] = {
    {"JanusPacked", LOGIN_FORMAT_JANUS, "zip -j -q $A $F", "ausgang.ZIP", ""},
    {"JanusUnpackedSendsTheBuffer", LOGIN_FORMAT_JANUS, "", "lora0.puf", ""},
    {"Janus2Packed", LOGIN_FORMAT_JANUS2, "zip -j -q $A $F", "", "janus2/NP000001.ZIP"},
    {"Janus2Unpacked", LOGIN_FORMAT_JANUS2, "", "", "janus2/out.brt"},
};

void PrintTo(const PackRow& row, std::ostream* os) {
    *os << row.name;
}

struct Pack : CallTest, ::testing::WithParamInterface<PackRow> {};

TEST_P(Pack, EmptyBoardGivesALineEndBufferToSend) {
    const PackRow& row = GetParam();
    app.settings.point.loginFormat = row.loginFormat;
    app.settings.point.packCommand = row.packCommand;
    // A session made by hand lets packOutgoingBuffers run without port, dialing or box. It needs
    // its paths first.
    CallSession s;
    s.paths = callPaths(app);

    packOutgoingBuffers(app, s);

    EXPECT_EQ(s.sendFileJanus, row.janusFile.empty() ? "" : dir.path() + row.janusFile);
    EXPECT_EQ(s.sendFileBoards, row.boardsFile.empty() ? "" : dir.path() + row.boardsFile);
    EXPECT_EQ(s.sendFilePm, "");
    EXPECT_TRUE(s.packedOk);
    // One of the two names is set, depending on the login format; sendFilePm stays empty, because
    // Janus2 sends the line end in place of the board buffer.
    const std::string sent = !s.sendFileJanus.empty() ? s.sendFileJanus : s.sendFileBoards;
    ASSERT_TRUE(fs::exists(sent));
    EXPECT_EQ(s.bytesSent, static_cast<std::int64_t>(fs::file_size(sent)));
    if (row.packCommand.empty()) {
        // Can be compared directly just in the rows without a packer. Otherwise the two bytes are
        // inside an archive.
        EXPECT_EQ(test::readFile(sent), "\r\n");
    }
    if (row.loginFormat == LOGIN_FORMAT_JANUS2) {
        EXPECT_FALSE(fs::exists(janus2BoardBufferPath(app)));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Pack, ::testing::ValuesIn(PACK_ROWS),
                         [](const ::testing::TestParamInfo<PackRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CallTest, FailedJanus2PackSendsNothing) {
    app.settings.point.loginFormat = LOGIN_FORMAT_JANUS2;
    app.settings.point.packCommand = "false $A $F";
    // Both buffers exist, so both packs fail and neither name may be set. The packed directory has
    // to be empty too, or a later call might find half an archive there.
    test::writeFile(janus2MailBufferPath(app), "EMP: a@b\r\n");
    test::writeFile(janus2BoardBufferPath(app), "EMP: /A\r\n");
    CallSession s;
    s.paths = callPaths(app);

    packOutgoingBuffers(app, s);

    EXPECT_FALSE(s.packedOk);
    EXPECT_EQ(s.sendFilePm, "");
    EXPECT_EQ(s.sendFileBoards, "");
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "janus2/").empty());
}

// --- copies ------------------------------------------------------------------------

TEST(BufferCopies, ThreeNewestOfFourCallsAreKeptOldestFirst) {
    test::TempDir dir;
    // Four calls with room for three. Each new copy takes number 3 and the others move down one,
    // so "Puffer 1" drops out and BOX.1 holds "Puffer 2".
    for (int call = 1; call <= 4; ++call) {
        test::writeFile(dir.path() + "puffer", "Puffer " + std::to_string(call));
        keepBufferCopy(dir.path(), "BOX", dir.path() + "puffer", 3);
    }
    EXPECT_EQ(test::readFile(dir.path() + "BOX.1"), "Puffer 2");
    EXPECT_EQ(test::readFile(dir.path() + "BOX.2"), "Puffer 3");
    EXPECT_EQ(test::readFile(dir.path() + "BOX.3"), "Puffer 4");
    EXPECT_FALSE(fs::exists(dir.path() + "BOX.4"));
}

TEST(BufferCopies, OneCopyIsReplacedAndNoneIsKeptForZero) {
    test::TempDir dir;
    test::writeFile(dir.path() + "a", "alt");
    keepBufferCopy(dir.path(), "BOX", dir.path() + "a", 1);
    test::writeFile(dir.path() + "a", "neu");
    keepBufferCopy(dir.path(), "BOX", dir.path() + "a", 1);
    EXPECT_EQ(test::readFile(dir.path() + "BOX.1"), "neu");
    // Zero switches copies off: no file is made.
    keepBufferCopy(dir.path(), "ANDERE", dir.path() + "a", 0);
    EXPECT_FALSE(fs::exists(dir.path() + "ANDERE.1"));
}

TEST(BufferCopies, BoxNameCannotLeaveTheDirectory) {
    test::TempDir dir;
    fs::create_directories(dir.path() + "kopien");
    test::writeFile(dir.path() + "a", "x");
    // Each of the three characters in "../" becomes an underscore, so the name has no path left
    // and the copy lands in kopien/ as ___BOX.1.
    keepBufferCopy(dir.path() + "kopien/", "../BOX", dir.path() + "a", 1);
    EXPECT_FALSE(fs::exists(dir.path() + "BOX.1"));
    EXPECT_TRUE(fs::exists(dir.path() + "kopien/___BOX.1"));
}

TEST(BufferCopies, Janus2DirectoriesRotate) {
    test::TempDir dir;
    for (int call = 1; call <= 3; ++call) {
        // Returns the directory for the newest call, which the caller then fills. It is empty each
        // time, because what it held has moved to TESTBO1 and the oldest call has gone. After
        // three calls TESTBO1 holds the second and TESTBO2 the third.
        const std::string newest = rotateCopyDirectories(dir.path(), "TESTBO", 2);
        ASSERT_EQ(newest, dir.path() + "TESTBO2/");
        EXPECT_TRUE(listDirectoryFiles(newest).empty());
        test::writeFile(newest + "PUFFER.ZIP", "Anruf " + std::to_string(call));
    }
    EXPECT_EQ(test::readFile(dir.path() + "TESTBO1/PUFFER.ZIP"), "Anruf 2");
    EXPECT_EQ(test::readFile(dir.path() + "TESTBO2/PUFFER.ZIP"), "Anruf 3");
    // With no copies wanted there is no directory to fill, which the empty path tells the caller.
    EXPECT_EQ(rotateCopyDirectories(dir.path(), "TESTBO", 0), "");
}

}  // namespace
}  // namespace lv
