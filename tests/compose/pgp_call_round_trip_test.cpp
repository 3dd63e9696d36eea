// SPDX-License-Identifier: GPL-3.0-or-later
// The PGP round trip between two points of one box, through real net calls: each point
// is a data directory that calls the test box as lorivane-cli does; the test carries what
// one point sent into the other point's spool at the box. A asks B for B's key, B's sort
// answers by itself, A's sort takes the key in, A writes an encrypted and a signed
// message, B decrypts the one and checks the other.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/box.h"
#include "cli/call_command.h"
#include "cli/cli_app.h"
#include "compose/pgp_operations.h"
#include "compose/writer.h"
#include "compose_fixture.h"
#include "platform/process.h"
#include "support/box_clock.h"
#include "system/services.h"

namespace lv::test {
namespace {

namespace fs = std::filesystem;

const std::string CLI = std::string(LV_BINARY_DIR) + "/src/cli/lorivane-cli";

// A program run to its end; its standard output is returned in `output`.
int run(const std::vector<std::string>& argv, const std::string& home, std::string& output) {
    TempDir work;
    const int status = runInHome(argv, home, work.path() + "out");
    output = fileExistsLong(work.path() + "out") ? readFile(work.path() + "out") : "";
    return status;
}

struct CallPoint {
    std::string name;  // the point name at the box
    std::string keyUser;
    TempDir dir;
    std::string home;

    // Opens the point's data directory as lorivane-cli does, for what has no command.
    template <typename Work>
    void withApp(Work work) {
        ScriptedUi ui;
        VirtualClock clock;
        App app(ui, clock);
        ASSERT_TRUE(openCliApp(app, CliOptions{dir.path(), 0}, true));
        setenv("GNUPGHOME", home.c_str(), 1);
        work(app, ui);
        ASSERT_TRUE(saveSettings(app.settings, app.dataPath));
        ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    }
    // One net call to a fresh test box, as lorivane-cli call makes it but on a clock that
    // skips the line's pauses; returns its exit status.
    int call(const std::string& spool) {
        TempDir work;
        const std::string portFile = work.path() + "port";
        ProgramStreams streams;
        streams.output = ::open(portFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int box = startProgram({std::string(LV_TESTBOX), "--port", "0", "--spool", spool,
                                      "--once", "--pack-seconds", "0", "--timeout", "20"},
                                     {}, false, streams);
        ::close(streams.output);
        std::string port;
        for (int i = 0; i < 500 && port.empty(); ++i) {
            const std::string text = readFile(portFile);
            if (text.rfind("PORT ", 0) == 0 && text.find('\n') != std::string::npos)
                port = text.substr(5, text.find('\n') - 5);
            else
                usleep(10000);
        }
        int status = -1;
        if (!port.empty()) {
            ScriptedUi ui;
            App* calling = nullptr;
            BoxClock clock([&calling] { return calling != nullptr ? connectionOf(*calling) : -1; });
            App app(ui, clock);
            calling = &app;
            if (openCliApp(app, CliOptions{dir.path(), 0}, true)) {
                setenv("GNUPGHOME", home.c_str(), 1);
                app.settings.point.phoneNumber = "127.0.0.1:" + port;
                status = cliCall(app, "");
            }
        }
        int boxStatus = 0;
        while (box > 0 && processRunning(box, boxStatus)) usleep(10000);
        return status;
    }
};

// Moves what `from` sent to the box into the box's queue for `to`.
void carry(const std::string& spool, const CallPoint& from, const CallPoint& to, int round) {
    const fs::path in = fs::path(spool) / from.name / "in";
    const fs::path out = fs::path(spool) / to.name / "out";
    fs::create_directories(out);
    int n = 0;
    for (const auto& entry : fs::directory_iterator(in)) {
        fs::rename(entry.path(),
                   out / (from.name + std::to_string(round) + "_" + std::to_string(n++) + ".ZIP"));
    }
}

void setUpPoint(CallPoint& p, const std::string& user, const std::string& homes) {
    p.home = makeGnupgHome(homes + p.name, user + " <" + p.keyUser + ">", "");
    ASSERT_FALSE(p.home.empty());
    p.withApp([&](App& app, ScriptedUi&) {
        PointData& d = app.settings.point;
        d.boxName = "TESTBOX";
        d.domain = ".de";
        d.pointName = p.name;
        d.userName = user;
        d.boxPassword = "geheim";
        d.comPort = "TCP";
        d.baudRate = 38400;
        d.modemInit = "ATZ";
        d.dialCommand = "ATD";
        d.packCommand = "zip -j -q $A $F";
        d.unpackCommand = "unzip -o -j -qq $A -d";
        d.packerExtension = ".ZIP";
        setMapsDefaults(d);
        Settings& s = app.settings.settings;
        s.pgpDirectory = std::string(LV_BINARY_DIR) + "/tools/pgp/";
        s.pgpId = p.keyUser;
        s.pgpFlags = PGP_KEY_REQUESTABLE | PGP_AUTO_IMPORT_KEYS;
        s.realName = user;
    });
}

TEST(PgpCallRoundTrip, KeysAndMessagesTravelThroughTheTestBox) {
    if (!programInstalled("gpg") || !programInstalled("sz") || !programInstalled("zip"))
        GTEST_SKIP() << "gpg, lrzsz or zip is not installed";
    const std::string before = std::getenv("GNUPGHOME") ? std::getenv("GNUPGHOME") : "";
    TempDir homes;
    TempDir spoolDir;
    const std::string spool = spoolDir.path();
    CallPoint a{"PUNKTA", "anna@testbox.de", {}, {}};
    CallPoint b{"PUNKTB", "bert@testbox.de", {}, {}};
    setUpPoint(a, "ANNA", homes.path());
    setUpPoint(b, "BERT", homes.path());
    std::string out;

    ASSERT_EQ(run({CLI, "--data", a.dir.path(), "pgp", "request", "BERT@TESTBOX.de"}, a.home, out),
              0);
    ASSERT_EQ(a.call(spool), 0);
    carry(spool, a, b, 1);
    // B sorts the request and answers; the answer leaves with B's next call.
    ASSERT_EQ(b.call(spool), 0);
    ASSERT_EQ(b.call(spool), 0);
    carry(spool, b, a, 2);
    ASSERT_EQ(a.call(spool), 0);
    EXPECT_EQ(readFile(a.dir.path() + "pgp.lst"), "BERT@TESTBOX.DE\r\n");
    EXPECT_EQ(readFile(b.dir.path() + "pgp.lst"), "ANNA@TESTBOX.DE\r\n");

    a.withApp([](App& app, ScriptedUi& ui) { writeSecretAndSigned(app, ui, "BERT@TESTBOX.de"); });
    ASSERT_EQ(a.call(spool), 0);
    carry(spool, a, b, 3);
    ASSERT_EQ(b.call(spool), 0);

    // B's private mail: A's request, then the encrypted and the signed message.
    EXPECT_EQ(run({CLI, "--data", b.dir.path(), "pgp", "decrypt", "0", "2"}, b.home, out), 0);
    EXPECT_EQ(out, "Nur für Bert\r\n");
    EXPECT_EQ(run({CLI, "--data", b.dir.path(), "pgp", "check", "0", "3"}, b.home, out), 0);
    EXPECT_EQ(out, "Gültige Unterschrift von ANNA <anna@testbox.de>\n");
    EXPECT_NE(run({CLI, "--data", b.dir.path(), "pgp", "check", "0", "1"}, b.home, out), 0);

    setenv("GNUPGHOME", before.c_str(), 1);
}

}  // namespace
}  // namespace lv::test
