// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "platform/console/console_ui.h"
#include "platform/file_mask.h"
#include "platform/scripted/scripted_ui.h"
#include "point_setup.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"
#include "system/services.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

// Virtual time for exchanges that wait for real programs: each idle step also gives them
// a tenth of a millisecond, so a script that runs a few milliseconds takes seconds of
// this clock, far from the limit after which it would be killed. `scale` speeds the
// clock up for a program that is meant to hang.
class ProgramClock final : public Clock {
  public:
    // Reading the clock does not move it; time passes in idle() alone, so a measured span depends
    // on the idle steps taken and not on the speed of the machine.
    std::int64_t nowMs() override { return now_; }
    void idle(int ms) override {
        // This pause is real, unlike the time added below. Without it a waiting loop would run
        // through its virtual limit before the child process had done its work.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        // Zero or a negative wait counts as one millisecond, so a loop that polls with idle(0)
        // still reaches its limit. At scale 1000, idle(10) adds 10000 ms. The factor is widened to
        // 64 bits before it is multiplied.
        now_ += std::int64_t{ms > 0 ? ms : 1} * scale;
    }
    // With 1000, a limit of ten minutes (600000 ms) is passed after 600 calls of idle(1), which
    // sleep about 60 ms of real time in all.
    int scale = 1;

  private:
    std::int64_t now_ = 1'000'000;
};

// Builds one complete message: header lines, a blank line, then the body. LEN is the body's size
// in bytes, line end included: for m1@testbox the body has 9 + 10 + 2 = 21 bytes. As the length
// bounds the body, two results can be joined into one import file with two messages.
std::string zcMessage(const std::string& board, const std::string& mid) {
    const std::string body = "Text von " + mid + "\r\n";
    return "EMP: " + board + "\r\nABS: sysop@testbox.de\r\nBET: Gruss\r\nMID: " + mid +
           "\r\nEDA: 20261222120000S+1\r\nLEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search resumes one character after the last hit and not behind it, so overlapping hits
    // count too: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// False for a process that is gone or a zombie (its parent killed, not yet reaped by init).
bool running(int pid) {
    const std::string stat = test::readFile("/proc/" + std::to_string(pid) + "/stat");
    // The program name stands in parentheses and may itself hold blanks or a ')', so the last ')'
    // marks its end. In "123 (sleep) S 1" that is index 10, and the state letter follows at index
    // 12.
    const std::size_t end = stat.rfind(')');
    // Text without a ')' or cut off before the state letter counts as not running; the size check
    // comes before the access to that letter.
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

void writeScript(const std::string& path, const std::string& body) {
    test::writeFile(path, "#!/bin/sh\n" + body);
    // The execute bit is what lets the exchange start the file as a program; writing the text
    // alone does not give it. The call replaces the whole mode, leaving 0700.
    fs::permissions(path, fs::perms::owner_all);
}

// Sets an environment variable for the life of the object.
class EnvironmentFor {
  public:
    EnvironmentFor(const char* name, const std::string& value) : name_(name) {
        // getenv returns a pointer into the environment, which setenv may overwrite. The old value
        // is therefore copied into a string before the new one is set.
        const char* old = std::getenv(name);
        // Tells a variable that was unset from one that was set to nothing. The destructor removes
        // the first kind again and restores the second as empty.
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
    // Just the pointer is kept and it is used again in the destructor, so the name must outlive
    // the object. String literals meet this.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// ASSERT_TRUE leaves only this function, which must return void for that reason. If storing fails,
// the test is marked as failed but its caller goes on.
void queueOutgoing(App& app, const std::string& subject) {
    ASSERT_TRUE(
        storeGeneratedMessage(app, "sysop@testbox.de", "", subject, "Hallo Box\r\n", false));
}

// A point with its data directory, and the directory of a mailbox beside it.
struct Point {
    test::TempDir dir;
    test::TempDir mailbox;
    ScriptedUi ui;
    ProgramClock clock;
    // Built from ui and clock, so it must be declared after them. Members are destroyed in reverse
    // order, which lets the app go while both still exist.
    App app{ui, clock};

    // Each Point starts with sysop mode on, both exchange files named inside the mailbox
    // directory, and neither file written by this constructor. Tests create the import file
    // themselves.
    Point() {
        test::setUpPoint(app, dir.path());
        PointData& p = app.settings.point;
        p.sysopImportFile = importFile();
        p.sysopExportFile = exportFile();
        // The delete flag makes a cleanly sorted import file disappear. Tests that need the file
        // to stay clear this one bit and leave the others alone.
        p.sysopFlags = SYSOP_MODE_ACTIVE | SYSOP_DELETE_BUFFER;
    }
    std::string importFile() const { return mailbox.path() + "ein.puf"; }
    std::string exportFile() const { return mailbox.path() + "aus.puf"; }

    // The member hides the free function of the same name, so the call has to be qualified with
    // lv::. The same holds in tests of this fixture that queue into another App.
    void queueOutgoing(const std::string& subject) { lv::queueOutgoing(app, subject); }
    int outgoingCount() { return test::recordsOnBoard(app, BOARD_OUTGOING); }
    int boardCount(const std::string& name) { return test::recordsOnBoard(app, name); }
    std::string log() const { return test::readFile(dir.path() + "lvlog.txt"); }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const ScriptedUi::Box& b : ui.boxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }
    // Puts settings and board list on disk for a second App that opens the same data directory.
    // Call it after the last change the second App is to see, since what is changed in
    // app.settings later stays in memory.
    void saveForNextProgram() {
        ASSERT_TRUE(saveSettings(app.settings, app.dataPath));
        ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    }
};

// Inheriting from Point lets the TEST_F bodies use app, ui and the helpers directly. Tests that
// loop over a table are plain TESTs and build a new Point for each row, so that no row sees the
// files of another.
struct SysopTest : ::testing::Test, Point {};

// --- the exchange with files -------------------------------------------------------------

TEST_F(SysopTest, ThreeExchangesKeepTwoCopiesAndAppendToAnExportNotYetTaken) {
    // Fixes the umask so that the mode checked below does not depend on who runs the test: 0666
    // without the bits of 022 is 0644.
    test::UmaskFor umask(022);
    std::vector<std::string> imports;
    for (int i = 1; i <= 3; ++i) {
        // Each round has its own MID, so the three messages are distinct. The exact bytes are kept
        // for the comparison with the copies.
        imports.push_back(zcMessage("/T/SYSOP", "m" + std::to_string(i) + "@testbox"));
        test::writeFile(importFile(), imports.back());
        queueOutgoing("Frage " + std::to_string(i));
        // One exchange handles both directions, so the import file and the queued message must be
        // in place before this call.
        startNetCall(app);
        EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
        // Sorted without a defect, so deleted; the message left the outgoing board.
        EXPECT_FALSE(fs::exists(importFile()));
        EXPECT_EQ(outgoingCount(), 0);
    }
    EXPECT_EQ(boardCount("/T/SYSOP"), 3);
    // The two newest import files, byte for byte.
    EXPECT_EQ(test::readFile(dir.path() + "kopien/rein/TESTBOX.1"), imports[1]);
    // The higher number is the newer copy. After three rounds .1 holds the second import and .2
    // the third, while the first is no longer kept.
    EXPECT_EQ(test::readFile(dir.path() + "kopien/rein/TESTBOX.2"), imports[2]);
    EXPECT_FALSE(fs::exists(dir.path() + "kopien/rein/TESTBOX.3"));
    // The copy of an outgoing buffer holds just what its own exchange sent, unlike the export
    // file, which grows: Frage 3 is in it and Frage 2 is not.
    const std::string lastOut = test::readFile(dir.path() + "kopien/raus/TESTBOX.2");
    EXPECT_NE(lastOut.find("BET:\tFrage 3\r\n"), std::string::npos);
    EXPECT_EQ(lastOut.find("BET:\tFrage 2\r\n"), std::string::npos);
    // The mailbox never took the export file: each buffer was appended, once.
    const std::string exported = test::readFile(exportFile());
    // Exactly one hit for each subject: none would be a lost message, two would mean that an
    // earlier buffer was appended again.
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
    // The size of the third import stands for all three, because the MIDs m1 to m3 are equally
    // long and so the files are as well.
    EXPECT_EQ(occurrences(text, "Import: " + std::to_string(imports[2].size()) + "\r\n"), 3u);
    EXPECT_EQ(occurrences(text, "Export: 1 Nachrichten nach " + exportFile() + "\r\n"), 3u);
    EXPECT_EQ(occurrences(text, "Ausgang geleert: 1 Nachrichten exportiert\r\n"), 3u);
    EXPECT_EQ(text.find("Netzanruf beendet"), std::string::npos);
}

TEST_F(SysopTest, ImportedMailGetsItsReceiptWithTheNextExchange) {
    fs::create_directories(app.templateDir);
    // The receipt text comes from this template, so it has to exist before the import that asks
    // for a receipt.
    test::writeFile(app.templateDir + "empb.txt", DEFAULT_RECEIPT_TEMPLATE);
    const std::string body = "Bitte bestaetigen\r\n";
    // The EB line asks for a receipt although it has no value. The receipt then goes to the
    // address in ABS, which is checked in the export below.
    test::writeFile(importFile(),
                    "EMP: ANNA@TESTBOX.de\r\nABS: bert@andere.de\r\nBET: Gruss\r\n"
                    "MID: eb@andere\r\nEB:\r\nLEN: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body);
    startNetCall(app);
    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    // The export of this exchange was built before the import: the receipt waits.
    EXPECT_EQ(outgoingCount(), 1);
    // Nothing but the receipt is queued now, so this exchange carries it out and leaves the board
    // empty.
    startNetCall(app);
    EXPECT_EQ(outgoingCount(), 0);
    const std::string exported = test::readFile(exportFile());
    EXPECT_NE(exported.find("EMP:\tbert@andere.de\r\n"), std::string::npos) << exported;
    EXPECT_NE(exported.find("BET:\tE:Gruss\r\n"), std::string::npos);
    EXPECT_NE(exported.find("STAT:\tAUTO\r\n"), std::string::npos);
}

TEST_F(SysopTest, EmptyImportNameOnlyExportsAndAnExistingExportKeepsItsMode) {
    // An empty name turns the import off. That is no error, and no import line is logged.
    app.settings.point.sysopImportFile.clear();
    test::writeFile(exportFile(), "alt\r\n");
    // 0640 is deliberately not the 0644 that a new file gets under the common umask 022, so losing
    // the old mode during the rewrite would show.
    fs::permissions(exportFile(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    queueOutgoing("Frage");
    startNetCall(app);
    EXPECT_FALSE(app.call.callError);
    EXPECT_EQ(log().find("Import: "), std::string::npos);
    const std::string exported = test::readFile(exportFile());
    // The old content is five bytes long and must still come first, with the new message behind
    // it.
    EXPECT_EQ(exported.substr(0, 5), "alt\r\n");
    EXPECT_NE(exported.find("BET:\tFrage\r\n"), std::string::npos);
    EXPECT_EQ(test::modeOf(exportFile()), 0640);
    EXPECT_EQ(outgoingCount(), 0);
}

// The export is written aside first; a link planted under that name beforehand is
// never written through.
TEST_F(SysopTest, APlantedLinkInPlaceOfTheStagedExportIsNotWrittenThrough) {
    app.settings.point.sysopImportFile.clear();
    const std::string outside = dir.path() + "draussen.txt";
    test::writeFile(outside, "nicht anfassen");
    // The link leads to a file that exists and has known text, so a write that followed the link
    // would change that text.
    fs::create_symlink(outside, exportFile() + ".neu");
    queueOutgoing("Frage");
    startNetCall(app);
    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    EXPECT_EQ(test::readFile(outside), "nicht anfassen");
    EXPECT_NE(test::readFile(exportFile()).find("BET:\tFrage\r\n"), std::string::npos);
    // symlink_status looks at the link itself. A plain exists() follows the link and would report
    // a dangling one as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(exportFile() + ".neu")));
}

TEST_F(SysopTest, Janus2LoginStillExportsOneJanusBufferWithoutAskingTheChoice) {
    app.settings.point.loginFormat = LOGIN_FORMAT_JANUS2;
    queueOutgoing("Frage");
    startNetCall(app);
    EXPECT_FALSE(app.call.callError);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
    EXPECT_NE(test::readFile(exportFile()).find("BET:\tFrage\r\n"), std::string::npos);
    // With this login format the message still goes to the export file, and neither of the two
    // lora0 files may appear beside it.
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

// arrange runs once the message is queued, so the fault meets the exchange and not the setup. The
// lambdas capture nothing, which is what lets them convert to the plain function pointer in the
// struct.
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
         // A write beyond the file-size limit raises SIGXFSZ, which ends the process by default.
         // With the signal ignored the write just fails, as it would on a full disk.
         signal(SIGXFSZ, SIG_IGN);
         // Only the soft limit is lowered. The hard limit stays infinite, so the test can lift the
         // soft one again after the exchange. The waiting export has 3 * 2048 = 6144 bytes and is
         // already beyond the limit.
         const rlimit limit{FULL_DISK_AT, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &limit);
         return p.exportFile() + " kann nicht geschrieben werden";
     }},
    {"ReadOnlyDirectory",
     [](Point& p) {
         // Without the write bit, names in the directory can still be looked up but none can be
         // added, so the exchange fails when it creates the staged file.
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
        // The limit holds for the whole process and the mode would block later changes in the
        // directory, so both are undone before the checks and the second exchange. For rows that
        // set neither, this changes nothing that matters.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &unlimited);
        fs::permissions(p.mailbox.path(), fs::perms::owner_all);

        EXPECT_TRUE(p.app.call.callError);
        const std::string& failure = p.app.call.callErrorText;
        // rfind with start position 0 can match only at the very beginning, so the result 0 means
        // "starts with". Further detail may follow the reason.
        EXPECT_EQ(failure.rfind(EXPORT_FAILED_TEXT + reason, 0), 0u) << failure;
        // The same text has to reach the user in a single box and, as the next check shows, the
        // log.
        EXPECT_EQ(p.boxTexts(), std::vector<std::string>{failure});
        EXPECT_NE(p.log().find(failure + "\r\n"), std::string::npos);
        EXPECT_EQ(p.log().find("Ausgang geleert"), std::string::npos);
        EXPECT_EQ(p.outgoingCount(), 1);
        // A file the mailbox has not taken is never touched by a failed export.
        if (fs::is_regular_file(p.exportFile())) {
            // Of the rows, DiskFull is the one that leaves a regular file here. Its size must
            // still be the 6144 bytes it was created with.
            EXPECT_EQ(test::readFile(p.exportFile()).size(), 3 * FULL_DISK_AT);
        }
        EXPECT_FALSE(fs::exists(p.exportFile() + ".neu"));

        // Once the export can take place, the message goes, once.
        fs::remove_all(p.exportFile());
        // Two rows changed or cleared this name, so it is set back for the retry. The remove_all
        // before it also clears the directory that one row put in the file's place.
        p.app.settings.point.sysopExportFile = p.exportFile();
        startNetCall(p.app);
        EXPECT_FALSE(p.app.call.callError) << p.app.call.callErrorText;
        EXPECT_EQ(occurrences(test::readFile(p.exportFile()), "BET:\tFrage\r\n"), 1u);
        EXPECT_EQ(p.outgoingCount(), 0);
    }
}

// --- bad import files ----------------------------------------------------------------------

struct ImportCase {
    const char* name;
    void (*arrange)(const std::string& importFile);
    bool kept;    // the import file is still there afterwards
    bool failed;  // the exchange reports a failure
};

// An empty file means there is nothing to sort: it is deleted and no failure is reported. The
// other rows keep their file and report a failure.
const ImportCase IMPORT_CASES[] = {
    {"Directory", [](const std::string& f) { fs::create_directories(f); }, true, true},
    {"Empty", [](const std::string& f) { test::writeFile(f, ""); }, false, false},
    {"Garbage",
     [](const std::string& f) { test::writeFile(f, std::string("\x01\x02 kein Puffer ") + "x"); },
     true, true},
    // Sparse: nothing is read or copied of it.
    {"TwoGigabytes",
     [](const std::string& f) {
         // resize_file works on an existing file, so an empty one is created first.
         test::writeFile(f, "");
         // This is 2147483648 bytes, one more than a signed 32-bit number can hold. The shift
         // needs the wide type, since a plain int has no room for the result.
         fs::resize_file(f, 1ull << 31);
     },
     true, true},
};

TEST(SysopImport, BadImportFilesAreKeptAndTheExportStillTakesPlace) {
    for (const ImportCase& c : IMPORT_CASES) {
        SCOPED_TRACE(c.name);
        Point p;
        c.arrange(p.importFile());
        p.queueOutgoing("Frage");
        startNetCall(p.app);
        EXPECT_EQ(fs::exists(p.importFile()), c.kept);
        EXPECT_EQ(p.app.call.callError, c.failed) << p.app.call.callErrorText;
        if (c.failed) {
            // Checks just the beginning, as the reason after it differs from row to row.
            EXPECT_EQ(p.app.call.callErrorText.rfind(IMPORT_FAILED_TEXT, 0), 0u);
        }
        // Nothing that large is copied either.
        const std::string copy = p.dir.path() + "kopien/rein/TESTBOX.2";
        // Existence is tested first because file_size throws for a missing file. A small copy is
        // allowed; the bound is 1 MiB.
        EXPECT_FALSE(fs::exists(copy) && fs::file_size(copy) > 1u << 20);
        // The export does not depend on the import: even when sorting failed, the queued message
        // has left the board.
        EXPECT_EQ(p.outgoingCount(), 0);
        EXPECT_EQ(occurrences(test::readFile(p.exportFile()), "BET:\tFrage\r\n"), 1u);
    }
}

// --- the programs before sorting and after exporting ------------------------------------------

TEST_F(SysopTest, PreSortProgramRunsBeforeTheImportAndPostSortProgramAfterTheExport) {
    // The message lies under another name at first. It can reach the board only if the first
    // program has copied it to the import name before sorting begins.
    const std::string prepared = mailbox.path() + "vorbereitet";
    test::writeFile(prepared, zcMessage("/T/SYSOP", "vor@testbox"));
    writeScript(mailbox.path() + "vor", "cp '" + prepared + "' '" + importFile() + "'\n");
    // The second program copies the export file as it finds it, so the message in that copy shows
    // that the export was complete when the program ran. It also records its first argument.
    writeScript(mailbox.path() + "nach", "cp '" + exportFile() + "' '" + mailbox.path() +
                                             "gesehen'\necho \"$1\" > '" + mailbox.path() +
                                             "argument'\n");
    app.settings.point.sysopPreSortProgram = mailbox.path() + "vor";
    // The quoted part must arrive as one argument without its quotes. Split at the blank, the
    // program would see only "mit".
    app.settings.point.sysopPostSortProgram = mailbox.path() + "nach \"mit Blank\"";
    queueOutgoing("Frage");
    startNetCall(app);
    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    EXPECT_EQ(boardCount("/T/SYSOP"), 1);
    EXPECT_NE(test::readFile(mailbox.path() + "gesehen").find("BET:\tFrage\r\n"),
              std::string::npos);
    EXPECT_EQ(test::readFile(mailbox.path() + "argument"), "mit Blank\n");
}

// What the program before sorting may do wrong; the import file is then left alone.
struct PreSortFault {
    const char* name;
    const char* script;  // empty: no such program
    const char* reason;  // after "Programm <path> "
};

// The hanging script writes its own process id and that of its background sleep to a file named
// after itself, then waits. This lets the test look for both processes after the limit has struck.
const PreSortFault PRE_SORT_FAULTS[] = {
    {"Fails", "exit 3\n", "endete mit Status 3"},
    {"Hangs", "echo $$ > \"$0.pid\"\nsleep 600 &\necho $! >> \"$0.pid\"\nwait\n",
     "nach 10 Minuten abgebrochen"},
    {"Missing", "", "konnte nicht gestartet werden"},
};

TEST(SysopPrograms, PreSortProgramThatFailsOrHangsSkipsTheImport) {
    for (const PreSortFault& fault : PRE_SORT_FAULTS) {
        SCOPED_TRACE(fault.name);
        Point p;
        const std::string program = p.mailbox.path() + "vor";
        // The row with an empty script creates no file, so the configured path leads nowhere and
        // the start itself fails.
        if (*fault.script != '\0') {
            writeScript(program, fault.script);
        }
        p.app.settings.point.sysopPreSortProgram = program;
        test::writeFile(p.importFile(), zcMessage("/T/SYSOP", "m@testbox"));
        p.queueOutgoing("Frage");
        // Speeds up the waiting so that the hanging script reaches its ten minutes quickly. The
        // other rows end without needing the limit.
        p.clock.scale = 1000;
        const std::int64_t start = p.clock.nowMs();
        startNetCall(p.app);
        EXPECT_EQ(p.app.call.callErrorText,
                  IMPORT_FAILED_TEXT + ("Programm " + program + " ") + fault.reason);
        EXPECT_EQ(p.boxTexts(), std::vector<std::string>{p.app.call.callErrorText});
        EXPECT_TRUE(fs::exists(p.importFile()));
        // The count is -1 and not 0: nothing was sorted, so there is no such board to count on.
        EXPECT_EQ(p.boardCount("/T/SYSOP"), -1);
        // Skipping the import does not hold back the export.
        EXPECT_EQ(p.outgoingCount(), 0);
        if (std::string(fault.name) == "Hangs") {
            // The virtual time that has passed must reach the limit, so a program stopped too
            // early would fail here.
            EXPECT_GE(p.clock.nowMs() - start, SYSOP_PROGRAM_LIMIT_MS);
            // The program and what it started are gone.
            const std::string pids = test::readFile(program + ".pid");
            // Reads one process id per line. For "812\n813\n" the ends are found at 3 and 7, and
            // at moves from 0 to 4 and then to 8, the size, where the loop stops. The step past
            // the line end relies on the newline that echo writes.
            for (std::size_t at = 0; at < pids.size();) {
                const std::size_t end = pids.find('\n', at);
                const int pid = std::stoi(pids.substr(at, end - at));
                EXPECT_FALSE(running(pid)) << pid;
                at = end + 1;
            }
        }
    }
}

// --- the Corvanthe mailbox program ---------------------------------------------------------

// A stand-in of the mailbox program on this machine: its atom, qtnx.ini, its directory
// with mem.dat, and the exchange directory with a sorter that records how it was run.
struct Corvanthe {
    test::TempDir root;
    // Uses root, so root must be declared first. On destruction the two variables are restored
    // before the directory they point into is removed.
    EnvironmentFor runtime{"XDG_RUNTIME_DIR", root.path() + "run"};
    EnvironmentFor config{"XDG_CONFIG_HOME", root.path() + "config"};

    // Lays out the chain an exchange follows: the atom shows that the program runs, qtnx.ini names
    // its home, mem.dat there names the exchange directory, and sort.lst in that directory lists
    // the deliveries.
    Corvanthe() {
        for (const char* sub : {"run", "config", "mailbox", "austausch/janus"}) {
            fs::create_directories(root.path() + sub);
        }
        test::writeFile(atom(), "");
        test::writeFile(root.path() + "config/qtnx.ini", home() + "\r\n");
        test::writeFile(home() + "mem.dat", exchange() + "\r\n");
        // An entry of another point is already listed, so a delivery that overwrote the list
        // instead of adding to it would be noticed.
        test::writeFile(exchange() + "sort.lst", "ANDERER\r\nanderer.puf\r\n");
        // Each run adds one line with its argument count and working directory, then copies the
        // delivered buffer. The buffer is named without a path, so this works only in the exchange
        // directory. The file it touches shows the umask the sorter was given.
        writeScript(exchange() + "janus/sorter",
                    "echo \"$# $(pwd)\" >> '" + root.path() + "sorter.txt'\ncat lorivane.puf >> '" +
                        root.path() + "geliefert.txt'\ntouch sortiert\n");
    }
    std::string atom() const { return root.path() + "run/QTNXISRUNNING"; }
    std::string home() const { return root.path() + "mailbox/"; }
    std::string exchange() const { return root.path() + "austausch/"; }
    // One line for each run; the tests expect empty text when the sorter was not started.
    std::string sorterRuns() const { return test::readFile(root.path() + "sorter.txt"); }
};

TEST_F(SysopTest, CorvantheModeDeliversListsAndRunsTheSorter) {
    // The program's own files are private; the mailbox's follow the user's umask.
    test::UmaskFor umask(022);
    keepCreatedFilesPrivate();
    Corvanthe mailboxProgram;
    app.settings.point.sysopFlags |= SYSOP_CORVANTHE_MODE;
    // This program is set on purpose although the mode must not run it: the file it would create
    // has to be absent after the exchange.
    writeScript(mailbox.path() + "nach", "touch '" + mailbox.path() + "nach-lief'\n");
    app.settings.point.sysopPostSortProgram = mailbox.path() + "nach";
    queueOutgoing("Frage 1");
    startNetCall(app);

    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    const std::string exchange = mailboxProgram.exchange();
    EXPECT_EQ(test::readFile(exchange + "sort.lst"),
              "ANDERER\r\nanderer.puf\r\nPUNKT\r\nlorivane.puf\r\n");
    // Run without arguments in the exchange directory, after the delivery.
    EXPECT_EQ(mailboxProgram.sorterRuns(), "0 " + exchange.substr(0, exchange.size() - 1) + "\n");
    EXPECT_NE(test::readFile(mailboxProgram.root.path() + "geliefert.txt").find("BET:\tFrage 1"),
              std::string::npos);
    EXPECT_EQ(outgoingCount(), 0);
    EXPECT_FALSE(fs::exists(app.box.outgoingBuffer));
    // In this mode the delivery goes to the exchange directory, and the configured export file is
    // left unused.
    EXPECT_FALSE(fs::exists(exportFile()));
    EXPECT_FALSE(fs::exists(mailbox.path() + "nach-lief"));
    // The expected mode is derived from the mask that is to apply to the user's files; with 022 it
    // is 0644. A sorter that inherited the private mask would create a stricter file.
    EXPECT_EQ(test::modeOf(exchange + "sortiert"), static_cast<int>(0666 & ~userFileMask()));
    EXPECT_EQ(test::modeOf(exchange + "lorivane.puf"), static_cast<int>(0666 & ~userFileMask()));

    // The sorter did not take the buffer: the next one is appended and listed only once.
    queueOutgoing("Frage 2");
    startNetCall(app);
    EXPECT_FALSE(app.call.callError) << app.call.callErrorText;
    const std::string delivered = test::readFile(exchange + "lorivane.puf");
    EXPECT_LT(delivered.find("BET:\tFrage 1"), delivered.find("BET:\tFrage 2"));
    EXPECT_EQ(occurrences(delivered, "BET:\tFrage 1"), 1u);
    // The list is the same as after the first exchange: the pair of lines for this point is
    // already there and must not be added again.
    EXPECT_EQ(test::readFile(exchange + "sort.lst"),
              "ANDERER\r\nanderer.puf\r\nPUNKT\r\nlorivane.puf\r\n");
    // Each run ends its line with one newline, so two newlines mean two runs.
    EXPECT_EQ(occurrences(mailboxProgram.sorterRuns(), "\n"), 2u);
}

// The mailbox program is not there, or its files do not say where to deliver.
struct MailboxFault {
    const char* name;
    void (*arrange)(Corvanthe& m);
    bool notRunning;  // told as "CORVANTHE läuft nicht!"
};

// Each row breaks one link of the chain that Corvanthe sets up. Without the atom or qtnx.ini the
// program counts as not running; trouble with mem.dat is reported with a reason of its own.
const MailboxFault MAILBOX_FAULTS[] = {
    {"NoAtom", [](Corvanthe& m) { fs::remove(m.atom()); }, true},
    {"NoQtnxIni", [](Corvanthe& m) { fs::remove(m.root.path() + "config/qtnx.ini"); }, true},
    {"NoMemDat", [](Corvanthe& m) { fs::remove(m.home() + "mem.dat"); }, false},
    {"EmptyMemDat", [](Corvanthe& m) { test::writeFile(m.home() + "mem.dat", ""); }, false},
    {"MemDatNamesMissingDirectory",
     [](Corvanthe& m) { test::writeFile(m.home() + "mem.dat", m.root.path() + "weg/\r\n"); },
     false},
};

TEST(SysopCorvanthe, MailboxProgramNotRunningKeepsTheMessagesQueued) {
    for (const MailboxFault& fault : MAILBOX_FAULTS) {
        SCOPED_TRACE(fault.name);
        // Created before the Point so that the environment already leads to this directory when
        // the exchange runs. The fault is then applied to a complete setup.
        Corvanthe mailboxProgram;
        fault.arrange(mailboxProgram);
        Point p;
        p.app.settings.point.sysopFlags |= SYSOP_CORVANTHE_MODE;
        p.queueOutgoing("Frage");
        startNetCall(p.app);
        EXPECT_TRUE(p.app.call.callError);
        const std::string& failure = p.app.call.callErrorText;
        EXPECT_EQ(failure.rfind(EXPORT_FAILED_TEXT, 0), 0u) << failure;
        if (fault.notRunning) {
            EXPECT_EQ(failure, std::string(EXPORT_FAILED_TEXT) + CORVANTHE_NOT_RUNNING_TEXT);
            // Here the box and the log differ: the box shows the short text alone, while the
            // recorded failure has the export prefix in front of it.
            EXPECT_EQ(p.boxTexts(), std::vector<std::string>{CORVANTHE_NOT_RUNNING_TEXT});
        } else {
            EXPECT_EQ(p.boxTexts(), std::vector<std::string>{failure});
        }
        EXPECT_NE(p.log().find(failure + "\r\n"), std::string::npos);
        EXPECT_EQ(p.outgoingCount(), 1);
        // A failed delivery must leave no trace in the exchange directory: no buffer, no new entry
        // in the list and no run of the sorter.
        EXPECT_FALSE(fs::exists(mailboxProgram.exchange() + "lorivane.puf"));
        EXPECT_EQ(test::readFile(mailboxProgram.exchange() + "sort.lst"),
                  "ANDERER\r\nanderer.puf\r\n");
        EXPECT_EQ(mailboxProgram.sorterRuns(), "");
    }
}

// --- killed in the middle --------------------------------------------------------------------

// A step at which the exchange is killed (kill -9) by a program it runs.
struct KillStep {
    const char* name;
    void (*arrange)(Point& p, const std::string& killer);
    bool exportedBeforeKill;
};

// The same killer script is installed as the program before sorting or the one after exporting,
// which decides how far the exchange gets before it dies.
const KillStep KILL_STEPS[] = {
    {"BeforeSorting",
     [](Point& p, const std::string& killer) { p.app.settings.point.sysopPreSortProgram = killer; },
     false},
    {"AfterExporting",
     [](Point& p, const std::string& killer) {
         p.app.settings.point.sysopPostSortProgram = killer;
     },
     true},
};

TEST(SysopCrash, KilledExchangeLosesNothingAndExportsNothingTwice) {
    for (const KillStep& step : KILL_STEPS) {
        SCOPED_TRACE(step.name);
        Point p;
        const std::string killer = p.mailbox.path() + "kill";
        // $PPID is the process that started the script, here the exchange itself. The sleep keeps
        // the script from ending, so the exchange cannot go on past it before the signal takes
        // effect.
        writeScript(killer, "kill -9 $PPID\nsleep 5\n");
        step.arrange(p, killer);
        p.queueOutgoing("Frage");
        // The exchange runs in a child so that the kill does not end the test. The parent's App
        // keeps its state from before the fork, while the files on disk show how far the child
        // got.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            startNetCall(p.app);
            // Reached only if the kill did not happen, which the status check then reports. _exit
            // skips the destructors, as the child must not remove the temporary directories the
            // parent still needs.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // The next program on the same data directory.
        ScriptedUi ui;
        ProgramClock clock;
        App next(ui, clock);
        next.dataPath = p.dir.path();
        next.templateDir = p.app.templateDir;
        activateBox(next, 0);
        // The settings were changed in memory and not saved by this test, so they are handed over
        // here. The two programs are then cleared, or the killer would strike again.
        next.settings = p.app.settings;
        next.settings.point.sysopPreSortProgram.clear();
        next.settings.point.sysopPostSortProgram.clear();
        loadBoards(next);
        MessageList list;
        loadMessageList(ui, list, next.box.messageDir, next.boards.boards[BOARD_OUTGOING]);
        // Killed before sorting, the message must still be queued. Killed after exporting, it must
        // be gone from the board, or the next exchange would send it again.
        EXPECT_EQ(recordCount(list), step.exportedBeforeKill ? 0 : 1);
        releaseMessageList(list);
        startNetCall(next);
        EXPECT_FALSE(next.call.callError) << next.call.callErrorText;
        // Once in both cases: either this second exchange sent the message, or the killed one had
        // and nothing was added.
        EXPECT_EQ(occurrences(test::readFile(p.exportFile()), "BET:\tFrage\r\n"), 1u);
    }
}

// What an exchange cut short after its sort leaves for the next one, and what a mailbox
// that hands over the same messages again does. The next exchange files nothing twice;
// a file its note names as sorted is deleted without being sorted again.
struct ResortRow {
    const char* name;
    // Turns the state after a complete sort of the import file (not deleted, the note
    // written) into the state of the row.
    void (*arrange)(Point& p);
    bool sortedAgain;
};

const ResortRow RESORT_ROWS[] = {
    {"KilledBeforeTheNote", [](Point& p) { fs::remove(p.dir.path() + SYSOP_IMPORT_NOTE); }, true},
    {"KilledAfterTheNote", [](Point&) {}, false},
    {"SentAgainByTheMailbox",
     [](Point& p) {
         // The same bytes are put into a newly created file. It is expected to be sorted again, so
         // equal content alone must not make the exchange skip it.
         const std::string bytes = test::readFile(p.importFile());
         fs::remove(p.importFile());
         test::writeFile(p.importFile(), bytes);
     },
     true},
};

TEST(SysopResort, TheNextExchangeFilesNothingTwice) {
    for (const ResortRow& row : RESORT_ROWS) {
        SCOPED_TRACE(row.name);
        Point p;
        const std::string import =
            zcMessage("/T/SYSOP", "m1@testbox") + zcMessage("/T/SYSOP", "m2@testbox");
        test::writeFile(p.importFile(), import);
        // The exchange that was cut short before it deleted the import file.
        p.app.settings.point.sysopFlags &= ~SYSOP_DELETE_BUFFER;
        // With deletion turned off, the sorted file stays together with the note. That is the
        // state left by an exchange that was stopped between the two steps.
        startNetCall(p.app);
        ASSERT_FALSE(p.app.call.callError) << p.app.call.callErrorText;
        ASSERT_TRUE(fs::exists(p.importFile()));
        ASSERT_EQ(p.boardCount("/T/SYSOP"), 2);
        row.arrange(p);

        p.app.settings.point.sysopFlags |= SYSOP_DELETE_BUFFER;
        startNetCall(p.app);
        EXPECT_FALSE(p.app.call.callError) << p.app.call.callErrorText;
        // Still two messages, even in the rows where the file is sorted again: messages already
        // filed are not filed a second time.
        EXPECT_EQ(p.boardCount("/T/SYSOP"), 2);
        EXPECT_FALSE(fs::exists(p.importFile()));
        EXPECT_FALSE(fs::exists(p.dir.path() + SYSOP_IMPORT_NOTE));
        const std::string importLine = "Import: " + std::to_string(import.size()) + "\r\n";
        // An import line is logged for each sort, so a file sorted again gives two. A skipped one
        // gives a single line, plus the notice checked next.
        EXPECT_EQ(occurrences(p.log(), importLine), row.sortedAgain ? 2u : 1u);
        EXPECT_EQ(occurrences(p.log(), p.importFile() + " ist schon einsortiert"),
                  row.sortedAgain ? 0u : 1u);
    }
}

// A mailbox that keeps the import file (no deleting set) does not get it sorted at every
// exchange, until it writes a new one.
TEST_F(SysopTest, AKeptImportFileIsSortedOnceUntilTheMailboxWritesANewOne) {
    app.settings.point.sysopFlags &= ~SYSOP_DELETE_BUFFER;
    test::writeFile(importFile(), zcMessage("/T/SYSOP", "m1@testbox"));
    startNetCall(app);
    // Nothing has changed between the two calls, so this one finds the file already sorted and
    // only logs that.
    startNetCall(app);
    EXPECT_EQ(boardCount("/T/SYSOP"), 1);
    EXPECT_EQ(occurrences(log(), importFile() + " ist schon einsortiert"), 1u);
    EXPECT_TRUE(fs::exists(importFile()));
    fs::remove(importFile());
    // The new file repeats m1 and adds m2. The board therefore grows from one message to two, not
    // to three.
    test::writeFile(importFile(),
                    zcMessage("/T/SYSOP", "m1@testbox") + zcMessage("/T/SYSOP", "m2@testbox"));
    startNetCall(app);
    EXPECT_EQ(boardCount("/T/SYSOP"), 2);
}

// --- the entry points --------------------------------------------------------------------

TEST_F(SysopTest, ExchangeRunsByItselfAtStartAndEndWithoutABox) {
    app.settings.point.sysopFlags |= SYSOP_EXCHANGE_AT_START_END;
    queueOutgoing("Frage 1");
    // Must follow both the flag and the queued message, because the App started below reads them
    // from disk.
    saveForNextProgram();
    ProgramOptions options;
    options.dataDir = dir.path();
    {
        ScriptedUi window;
        App run(window, clock);
        // startUp itself performs the first exchange, so the export can be checked right after it.
        ASSERT_EQ(startUp(run, options), StartResult::Interactive);
        EXPECT_NE(test::readFile(exportFile()).find("BET:\tFrage 1\r\n"), std::string::npos);
        // At the end the export cannot take place: logged, no box waits for the user.
        test::writeFile(importFile(), zcMessage("/T/SYSOP", "m@testbox"));
        lv::queueOutgoing(run, "Frage 2");
        // Changes just the settings of the running App, so the exchange at the end fails while the
        // one at the start has already succeeded.
        run.settings.point.sysopExportFile = mailbox.path() + "fehlt/aus.puf";
        // The second exchange takes place in here. Its import works and its export fails, which
        // leaves the error set but must not open a box.
        shutDown(run, true);
        EXPECT_TRUE(window.boxes().empty());
        EXPECT_TRUE(run.call.callError);
    }
    EXPECT_EQ(occurrences(log(), "Netzanruf im Sysopmodus - Server: TESTBOX\r\n"), 2u);
    EXPECT_NE(log().find(std::string(EXPORT_FAILED_TEXT) + "Verzeichnis "), std::string::npos);
    EXPECT_FALSE(fs::exists(importFile()));
    // The fixture's App still holds the boards as they were before the other App ran, so they are
    // read anew before counting.
    loadBoards(app);
    EXPECT_EQ(boardCount("/T/SYSOP"), 1);
    // This is Frage 2, which could not be exported; Frage 1 went out at the start.
    EXPECT_EQ(outgoingCount(), 1);
}

TEST_F(SysopTest, F2InTheWindowExchangesAndShowsWhyTheExportFailed) {
    queueOutgoing("Frage");
    app.settings.point.sysopExportFile = mailbox.path() + "fehlt/aus.puf";
    Event f2;
    f2.kind = EventKind::KeyDown;
    f2.key = KEY_F2;
    handleEvent(app, f2);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{app.call.callErrorText});
    EXPECT_EQ(app.call.callErrorText.rfind(EXPORT_FAILED_TEXT, 0), 0u);
    EXPECT_EQ(outgoingCount(), 1);
    app.settings.point.sysopExportFile = exportFile();
    // The same key press succeeds once the path is right, and it sends the message that the failed
    // attempt had kept.
    handleEvent(app, f2);
    EXPECT_FALSE(app.call.callError);
    EXPECT_EQ(outgoingCount(), 0);
}

TEST_F(SysopTest, BatchRunExchangesOnce) {
    queueOutgoing("Frage");
    saveForNextProgram();
    ProgramOptions options;
    options.dataDir = dir.path();
    options.boxName = test::TEST_BOX_NAME;
    App run(ui, clock);
    // Naming a box makes this a batch run: the result tells the caller to go straight to shutDown
    // without handling events.
    ASSERT_EQ(startUp(run, options), StartResult::ShutDownOnly);
    shutDown(run, false);
    // Counted over startUp and shutDown together, so an additional exchange at the end would be
    // noticed.
    EXPECT_EQ(occurrences(log(), "Netzanruf im Sysopmodus - Server: TESTBOX\r\n"), 1u);
    EXPECT_EQ(occurrences(test::readFile(exportFile()), "BET:\tFrage\r\n"), 1u);
}

TEST_F(SysopTest, CliCallExchangesAndItsStatusSaysWhetherTheExportTookPlace) {
    queueOutgoing("Frage 1");
    saveForNextProgram();
    // The order matters: the first pass sends Frage 1 and empties the board, so the second one can
    // fail with Frage 2 alone.
    for (const bool exportable : {true, false}) {
        SCOPED_TRACE(exportable);
        std::FILE* notices = std::tmpfile();
        std::FILE* status = std::tmpfile();
        ConsoleUi console{notices, status};
        App run(console, clock);
        run.batch = true;
        run.dataPath = dir.path();
        run.templateDir = dir.path() + "dat/";
        activateBox(run, 0);
        if (!exportable) {
            lv::queueOutgoing(run, "Frage 2");
            run.settings.point.sysopExportFile = mailbox.path() + "fehlt/aus.puf";
        }
        EXPECT_EQ(cliCall(run, ""), exportable ? 0 : 1);
        // The stream was just written to, so it must be repositioned before it can be read, and
        // reading has to start at the beginning.
        std::rewind(notices);
        std::string shown(4096, '\0');
        // The buffer is shrunk to the bytes actually read, so the search below does not run over
        // the zero filling.
        shown.resize(std::fread(shown.data(), 1, shown.size(), notices));
        // Compares two truth values: the failure text must appear when the export was impossible
        // and must be absent otherwise.
        EXPECT_EQ(shown.find(EXPORT_FAILED_TEXT) != std::string::npos, !exportable) << shown;
        std::fclose(notices);
        std::fclose(status);
    }
    // Other App objects changed the boards on disk, so the fixture reloads them. What remains is
    // Frage 2 from the failed pass.
    loadBoards(app);
    EXPECT_EQ(outgoingCount(), 1);
    EXPECT_EQ(occurrences(test::readFile(exportFile()), "BET:\tFrage 1\r\n"), 1u);
}

}  // namespace
}  // namespace lv
