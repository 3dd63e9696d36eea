#include "netcall/sysop_exchange.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/box.h"
#include "app/program.h"
#include "cli/call_command.h"
#include "compose/writer.h"
#include "netcall/janus_login.h"
#include "netcall/session.h"
#include "platform/scripted/scripted_ui.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"
#include "system/services.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

const char* const BOX = "TESTBOX";

// Virtual time for exchanges that wait for real programs: each idle step also gives them
// a tenth of a millisecond, so a script that runs a few milliseconds takes seconds of
// this clock, far from the limit after which it would be killed. `scale` speeds the
// clock up for a program that is meant to hang.
class ProgramClock final : public Clock {
  public:
    std::int64_t nowMs() override { return now_; }
    void idle(int ms) override {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        now_ += std::int64_t{ms > 0 ? ms : 1} * scale;
    }
    int scale = 1;

  private:
    std::int64_t now_ = 1'000'000;
};

std::string zcMessage(const std::string& board, const std::string& mid) {
    const std::string body = "Text von " + mid + "\r\n";
    return "EMP: " + board + "\r\nABS: sysop@testbox.de\r\nBET: Gruss\r\nMID: " + mid +
           "\r\nEDA: 20261222120000S+1\r\nLEN: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

void writeScript(const std::string& path, const std::string& body) {
    test::writeFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

// Sets an environment variable for the life of the object.
class EnvironmentFor {
  public:
    EnvironmentFor(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentFor() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// A point with its data directory, and the directory of a mailbox beside it.
struct Point {
    test::TempDir dir;
    test::TempDir mailbox;
    ScriptedUi ui;
    ProgramClock clock;
    App app{ui, clock};

    Point() {
        app.dataPath = dir.path();
        app.templateDir = dir.path() + "dat/";
        for (const char* sub : {"dat", "kopien/rein", "kopien/raus", "temp", "temp2", "janus2"}) {
            fs::create_directories(dir.path() + sub);
        }
        activateBox(app, 0);
        PointData& p = app.settings.point;
        p.boxName = BOX;
        p.domain = ".de";
        p.pointName = "PUNKT";
        p.userName = "ANNA";
        p.copiesIn = 2;
        p.copiesOut = 2;
        p.sysopImportFile = importFile();
        p.sysopExportFile = exportFile();
        p.sysopFlags = SYSOP_MODE_ACTIVE | SYSOP_DELETE_BUFFER;
        app.settings.currentZone = "S+1";
    }
    std::string importFile() const { return mailbox.path() + "ein.puf"; }
    std::string exportFile() const { return mailbox.path() + "aus.puf"; }

    void queueOutgoing(const std::string& subject) {
        ASSERT_TRUE(
            storeGeneratedMessage(app, "sysop@testbox.de", "", subject, "Hallo Box\r\n", false));
    }
    int outgoingCount() {
        MessageList list;
        loadMessageList(ui, list, app.box.messageDir, app.boards.boards[BOARD_OUTGOING]);
        return recordCount(list);
    }
    int boardCount(const std::string& name) {
        std::optional<int> index = boardIndexByName(app.boards, name);
        if (!index) {
            return -1;
        }
        MessageList list;
        loadMessageList(ui, list, app.box.messageDir,
                        app.boards.boards[static_cast<std::size_t>(*index)]);
        return recordCount(list);
    }
    std::string log() const { return test::readFile(dir.path() + "lvlog.txt"); }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const ScriptedUi::Box& b : ui.boxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }
    void saveForNextProgram() {
        ASSERT_TRUE(saveSettings(app.settings, app.dataPath));
        ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    }
};

struct SysopTest : ::testing::Test, Point {};

// --- the exchange with files -------------------------------------------------------------

TEST_F(SysopTest, ThreeExchangesKeepTwoCopiesAndAppendToAnExportNotYetTaken) {
    test::UmaskFor umask(022);
    std::vector<std::string> imports;
    for (int i = 1; i <= 3; ++i) {
        imports.push_back(zcMessage("/T/SYSOP", "m" + std::to_string(i) + "@testbox"));
        test::writeFile(importFile(), imports.back());
        queueOutgoing("Frage " + std::to_string(i));
        startNetCall(app);
        EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
        // Sorted without a defect, so deleted; the message left the outgoing board.
        EXPECT_FALSE(fs::exists(importFile()));
        EXPECT_EQ(outgoingCount(), 0);
    }
    EXPECT_EQ(boardCount("/T/SYSOP"), 3);
    // The two newest import files, byte for byte.
    EXPECT_EQ(test::readFile(dir.path() + "kopien/rein/TESTBOX.1"), imports[1]);
    EXPECT_EQ(test::readFile(dir.path() + "kopien/rein/TESTBOX.2"), imports[2]);
    EXPECT_FALSE(fs::exists(dir.path() + "kopien/rein/TESTBOX.3"));
    const std::string lastOut = test::readFile(dir.path() + "kopien/raus/TESTBOX.2");
    EXPECT_NE(lastOut.find("BET:\tFrage 3\r\n"), std::string::npos);
    EXPECT_EQ(lastOut.find("BET:\tFrage 2\r\n"), std::string::npos);
    // The mailbox never took the export file: each buffer was appended, once.
    const std::string exported = test::readFile(exportFile());
    for (const char* subject : {"BET:\tFrage 1\r\n", "BET:\tFrage 2\r\n", "BET:\tFrage 3\r\n"}) {
        EXPECT_EQ(occurrences(exported, subject), 1u) << subject;
    }
    EXPECT_LT(exported.find("Frage 1"), exported.find("Frage 2"));
    EXPECT_LT(exported.find("Frage 2"), exported.find("Frage 3"));
    // Written for the mailbox: the user's umask, and nothing left beside it.
    EXPECT_EQ(test::modeOf(exportFile()), 0644);
    EXPECT_FALSE(fs::exists(exportFile() + ".neu"));
    EXPECT_FALSE(fs::exists(app.box.outgoingBuffer));
    EXPECT_FALSE(app.call.callRunning);
    // No status window, no box.
    EXPECT_TRUE(ui.statusLines().empty());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
    const std::string text = log();
    EXPECT_EQ(occurrences(text, "Netzanruf im Sysopmodus - Server: TESTBOX\r\n"), 3u);
    EXPECT_EQ(occurrences(text, "Import: " + std::to_string(imports[2].size()) + "\r\n"), 3u);
    EXPECT_EQ(occurrences(text, "Export: 1 Nachrichten nach " + exportFile() + "\r\n"), 3u);
    EXPECT_EQ(occurrences(text, "Ausgang geleert: 1 Nachrichten exportiert\r\n"), 3u);
    EXPECT_EQ(text.find("Netzanruf beendet"), std::string::npos);
}

TEST_F(SysopTest, EmptyImportNameOnlyExportsAndAnExistingExportKeepsItsMode) {
    app.settings.point.sysopImportFile.clear();
    test::writeFile(exportFile(), "alt\r\n");
    fs::permissions(exportFile(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    queueOutgoing("Frage");
    startNetCall(app);
    EXPECT_FALSE(app.call.callError);
    EXPECT_EQ(log().find("Import: "), std::string::npos);
    const std::string exported = test::readFile(exportFile());
    EXPECT_EQ(exported.substr(0, 5), "alt\r\n");
    EXPECT_NE(exported.find("BET:\tFrage\r\n"), std::string::npos);
    EXPECT_EQ(test::modeOf(exportFile()), 0640);
    EXPECT_EQ(outgoingCount(), 0);
}

TEST_F(SysopTest, Janus2LoginStillExportsOneJanusBufferWithoutAskingTheChoice) {
    app.settings.point.loginFormat = LOGIN_FORMAT_JANUS2;
    queueOutgoing("Frage");
    startNetCall(app);
    EXPECT_FALSE(app.call.callError);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
    EXPECT_NE(test::readFile(exportFile()).find("BET:\tFrage\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() + "lora0.prv"));
    EXPECT_FALSE(fs::exists(dir.path() + "lora0.brt"));
    EXPECT_EQ(outgoingCount(), 0);
}

// Ways the export cannot take place; in each the queued message stays.
struct ExportFault {
    const char* name;
    // Sets the point up to fail; returns the text the reason begins with.
    std::string (*arrange)(Point& p);
    bool needsNonRoot = false;  // root writes into a read-only directory anyway
};

// The file-size limit stands in for a full disk: writes beyond it fail.
constexpr rlim_t FULL_DISK_AT = 2048;

const ExportFault EXPORT_FAULTS[] = {
    {"DirectoryMissing",
     [](Point& p) {
         p.app.settings.point.sysopExportFile = p.mailbox.path() + "fehlt/aus.puf";
         return "Verzeichnis " + p.mailbox.path() + "fehlt fehlt";
     }},
    {"NotSet",
     [](Point& p) {
         p.app.settings.point.sysopExportFile.clear();
         return std::string("keine Ausgangsdatei eingestellt");
     }},
    {"ExportIsADirectory",
     [](Point& p) {
         fs::create_directories(p.exportFile());
         return p.exportFile() + " ist keine Datei";
     }},
    {"DiskFull",
     [](Point& p) {
         // An export the mailbox has not taken yet, larger than what fits.
         test::writeFile(p.exportFile(), std::string(3 * FULL_DISK_AT, 'x'));
         signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{FULL_DISK_AT, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &limit);
         return p.exportFile() + " kann nicht geschrieben werden";
     }},
    {"ReadOnlyDirectory",
     [](Point& p) {
         fs::permissions(p.mailbox.path(), fs::perms::owner_read | fs::perms::owner_exec);
         return p.exportFile() + ".neu kann nicht angelegt werden";
     },
     true},
};

TEST(SysopExport, ExportThatCannotTakePlaceKeepsTheOutgoingBoard) {
    for (const ExportFault& fault : EXPORT_FAULTS) {
        SCOPED_TRACE(fault.name);
        if (fault.needsNonRoot && geteuid() == 0) {
            continue;
        }
        Point p;
        p.queueOutgoing("Frage");
        const std::string reason = fault.arrange(p);
        startNetCall(p.app);
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &unlimited);
        fs::permissions(p.mailbox.path(), fs::perms::owner_all);

        EXPECT_TRUE(p.app.call.callError);
        const std::string& failure = p.app.call.callErrorText;
        EXPECT_EQ(failure.rfind(EXPORT_FAILED_TEXT + reason, 0), 0u) << failure;
        EXPECT_EQ(p.boxTexts(), std::vector<std::string>{failure});
        EXPECT_NE(p.log().find(failure + "\r\n"), std::string::npos);
        EXPECT_EQ(p.log().find("Ausgang geleert"), std::string::npos);
        EXPECT_EQ(p.outgoingCount(), 1);
        // A file the mailbox has not taken is never touched by a failed export.
        if (fs::is_regular_file(p.exportFile())) {
            EXPECT_EQ(test::readFile(p.exportFile()).size(), 3 * FULL_DISK_AT);
        }
        EXPECT_FALSE(fs::exists(p.exportFile() + ".neu"));

        // Once the export can take place, the message goes, once.
        fs::remove_all(p.exportFile());
        p.app.settings.point.sysopExportFile = p.exportFile();
        startNetCall(p.app);
        EXPECT_FALSE(p.app.call.callError) << p.app.call.callErrorText;
        EXPECT_EQ(occurrences(test::readFile(p.exportFile()), "BET:\tFrage\r\n"), 1u);
        EXPECT_EQ(p.outgoingCount(), 0);
    }
}

}  // namespace
}  // namespace lv
