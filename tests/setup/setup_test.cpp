// SPDX-License-Identifier: GPL-3.0-or-later
// setup on the scripted Ui: dialogs answered from a queue, every file it writes looked at.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <set>

#include "platform/scripted/scripted_ui.h"
#include "setup/install_list.h"
#include "setup/installer.h"
#include "setup/installer_picture.h"
#include "setup/menu_entries.h"
#include "setup/uninstaller.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// Runs setup and the uninstaller on a scripted Ui, with every directory they use redirected
// through SetupPaths into a temporary one. A test fills the staging directory, writes the copy
// list inst.dat, queues its answers in the order the dialogs ask for them, and calls run() or
// runUninstall(). It then compares the result code, the last message box and the files below the
// home directory. The file lorivane.ini, which holds the installation directory, links the runs:
// through it a later setup or uninstall finds the installation. Small tests of the command line,
// the picture's gradient and the quoting of menu entries stand at the end.
constexpr int WELCOME_NEXT = 101;
constexpr int WELCOME_CANCEL = 100;
// Control ids count within one dialog only: 100 is Cancel in the welcome and the text field here.
// What an event does therefore depends on the dialog that is open when its turn comes.
constexpr int DIR_FIELD = 100;
constexpr int DIR_CHOOSE = 103;
constexpr int DIR_CANCEL = 104;
constexpr int DIR_NEXT = 105;
// Compared as a whole with the text of a box, including the '|' characters in it.
const std::string SUCCESS =
    "Installation erfolgreich!|Lorivane kann jetzt aus dem Startmenü|heraus aufgerufen werden";

// Starts each test with a staging directory that holds all of UPDATE_FILES and the icon, and with
// an empty home directory. A test therefore adds only the files it is about, and
// filesInHome().empty() means that setup wrote nothing.
struct Setup : ::testing::Test {
    test::TempDir tmp;
    ScriptedUi ui;
    SetupPaths paths;
    std::string installDir;  // with '/'

    void SetUp() override {
        paths.sourceDir = tmp.path() + "staging/";
        paths.workingDir = tmp.path() + "cwd/";
        paths.homeDir = tmp.path() + "home/";
        // The three directories below are only named, not created: setup has to make them itself,
        // and a test that writes into one beforehand must create it first.
        paths.configDir = paths.homeDir + ".config/";
        paths.systemDir = paths.homeDir + ".local/lib/";
        paths.dataHome = paths.homeDir + ".local/share/";
        installDir = paths.homeDir + DEFAULT_INSTALL_DIR + "/";
        fs::create_directories(paths.sourceDir);
        fs::create_directories(paths.homeDir);
        // The content is "neu " and the file's name, so a copy can be told from an "alt" file and
        // from any other source.
        for (const char* f : UPDATE_FILES) {
            source(f, std::string("neu ") + f);
        }
        source("lorivane.svg", "<svg/>");
    }
    void source(const std::string& name, const std::string& bytes) {
        // Names such as "dat/vorlage.txt" need their directory before the file can be written.
        fs::create_directories(fs::path(paths.sourceDir + name).parent_path());
        writeFile(paths.sourceDir + name, bytes);
    }
    // A record takes three lines: a flag, the source below the staging directory and the target.
    // Flag 1 replaces an existing target, flag 0 keeps it.
    void installList(const std::string& text) { writeFile(paths.sourceDir + "inst.dat", text); }
    // Answers welcome, the directory dialog (with `dir` typed) and "Anlegen".
    void answerNewInstallation(const std::string& dir) {
        ui.pressButton(WELCOME_NEXT);
        ui.queueDialogText(DIR_FIELD, dir);
        ui.pressButton(DIR_NEXT);
        ui.answerChoice(0);
    }
    SetupResult run(SetupOptions options = {}) { return runSetup(ui, paths, options); }
    // Every file below the home directory, relative to it.
    std::vector<std::string> filesInHome() const {
        // Directories are listed too, so a test also notices an empty one that was left behind or
        // made needlessly.
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(paths.homeDir)) {
            out.push_back(fs::relative(e.path(), paths.homeDir).string());
        }
        // The directory iterator promises no order, and callers compare the result with fixed
        // lists.
        std::sort(out.begin(), out.end());
        return out;
    }
    bool sawBox(const std::string& text) const {
        for (const auto& b : ui.boxes()) {
            if (b.text == text) {
                return true;
            }
        }
        return false;
    }
    // Gives an empty text when no box has been shown, so it can be called after a run that was
    // cancelled early.
    std::string lastBox() const { return ui.boxes().empty() ? "" : ui.boxes().back().text; }
};

TEST_F(Setup, CancellingWritesNothing) {
    installList("1\nlorivane\nlorivane\n");
    struct Row {
        const char* name;
        std::function<void(ScriptedUi&)> answers;
    };
    const Row rows[] = {
        {"Abbruch in the welcome", [](ScriptedUi& u) { u.pressButton(WELCOME_CANCEL); }},
        {"welcome closed", [](ScriptedUi& u) { u.queueDialogEvent({DialogEventKind::Close}); }},
        {"Abbruch in the directory dialog",
         [](ScriptedUi& u) {
             u.pressButton(WELCOME_NEXT);
             u.pressButton(DIR_CANCEL);
         }},
        {"Abbruch for a directory that does not exist",
         [](ScriptedUi& u) {
             u.pressButton(WELCOME_NEXT);
             // Nothing is typed, so the suggested directory is used. It does not exist in the
             // empty home directory, which leads to the question that choice 1 declines.
             u.pressButton(DIR_NEXT);
             u.answerChoice(1);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // All rows share one Ui, so each must queue exactly the answers its run uses; any left
        // over would go to the next row.
        r.answers(ui);
        EXPECT_EQ(run(), SetupResult::Cancelled);
        EXPECT_TRUE(filesInHome().empty());
        EXPECT_NE(lastBox(), SUCCESS);
    }
}

TEST_F(Setup, NewInstallationCopiesByRecords) {
    source("capi.so", "sys");
    source("qtnx.ini", "win");
    source("x.dat", "x");
    // An unusual mode, to show that the copy takes over the permissions of its source.
    chmod((paths.sourceDir + "lorivane").c_str(), 0750);
    // One record for each kind of target: a plain name below the installation, @SYS for systemDir,
    // @WIN for configDir, and a path with backslashes that turn into '/'. Lines ending in CR LF
    // and an empty line at the end are accepted.
    installList(
        "1\r\nlorivane\r\nlorivane\r\n"
        "1\r\ncapi.so\r\n@SYScapi.so\r\n"
        "1\r\nqtnx.ini\r\n@WINqtnx.ini\r\n"
        "1\r\nx.dat\r\ndat\\sub\\x.dat\r\n\r\n");
    // The directory through "Auswahl", which gives it with a trailing '/'.
    const std::string chosen = tmp.path() + "home/Programme/Lori/";
    const std::string dir = chosen;
    ui.pressButton(WELCOME_NEXT);
    // The chooser's answer has to be waiting before DIR_CHOOSE opens the chooser.
    ui.answerFile(chosen);
    ui.pressButton(DIR_CHOOSE);
    ui.pressButton(DIR_NEXT);
    ui.answerChoice(0);  // "Anlegen"
    ui.answerChoice(0);  // "OK" to the closing message
    ASSERT_EQ(run(), SetupResult::Installed);

    EXPECT_EQ(readFile(dir + "lorivane"), "neu lorivane");
    EXPECT_EQ(test::modeOf(dir + "lorivane"), 0750);
    EXPECT_EQ(readFile(paths.systemDir + "capi.so"), "sys");
    EXPECT_EQ(readFile(paths.configDir + "qtnx.ini"), "win");
    EXPECT_EQ(readFile(dir + "dat/sub/x.dat"), "x");
    // The record ends in exactly one '/' and CR LF.
    EXPECT_EQ(readFile(paths.configDir + "lorivane.ini"),
              chosen.substr(0, chosen.size() - 1) + "/\r\n");
    const std::string apps = paths.dataHome + "applications/";
    for (const char* f :
         {"lorivane.desktop", "lorivane-anleitung.desktop", "lorivane-history.desktop"}) {
        EXPECT_NE(readFile(apps + f).find("Categories="), std::string::npos) << f;
    }
    // The path stands in double quotes, so that a blank in the directory would not split the
    // command.
    EXPECT_NE(readFile(apps + "lorivane.desktop").find("Exec=\"" + dir + "lorivane\"\n"),
              std::string::npos);
    EXPECT_NE(
        readFile(paths.dataHome + "desktop-directories/lorivane.directory").find("Name=Lorivane"),
        std::string::npos);
    // The menu picks up its entries by this category.
    EXPECT_NE(readFile(paths.configDir + "menus/applications-merged/lorivane.menu")
                  .find("<Category>X-Lorivane</Category>"),
              std::string::npos);
    EXPECT_EQ(lastBox(), SUCCESS);
    // The progress display "Kopiere" counts as a dialog too, the third after the welcome and the
    // directory.
    EXPECT_TRUE(ui.dialogs().size() == 3 && ui.dialogs()[2].form.title == "Kopiere");
    // Every answer queued above was asked for, so no question was skipped on the way.
    EXPECT_EQ(ui.unanswered(), 0);
}

TEST_F(Setup, AbsoluteTargetInsideTheInstallationAndTypedDirectory) {
    const std::string dir = tmp.path() + "ziel";
    // An absolute target is accepted here because it lies below the chosen directory; the one in
    // MalformedListCopiesNothing that points elsewhere is refused.
    installList("1\nlorivane\n" + dir + "/bin/lorivane\n");
    answerNewInstallation(dir + "/");
    ASSERT_EQ(run(), SetupResult::Installed);
    EXPECT_EQ(readFile(dir + "/bin/lorivane"), "neu lorivane");
    // The directory was typed with its '/' and the record still has only one.
    EXPECT_EQ(readFile(paths.configDir + "lorivane.ini"), dir + "/\r\n");
}

// --dir as typed on the command line: a relative directory lies in the current directory,
// not in the staging directory setup reads from.
TEST_F(Setup, DirOptionRelativeToTheCurrentDirectory) {
    installList("1\nlorivane\nlorivane\n");
    struct Row {
        const char* dir;
        std::string expected;  // the installation directory, with '/'
    };
    // A relative name is put below workingDir and "~/" below homeDir, while an absolute path stays
    // as it is. "/drei" is only worked out here; nothing is installed there.
    const Row rows[] = {
        {"Programme/Lorivane", tmp.path() + "cwd/Programme/Lorivane/"},
        {"eins/", tmp.path() + "cwd/eins/"},
        {"~/zwei", tmp.path() + "home/zwei/"},
        {"/drei", "/drei/"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dir);
        // typedDirectory gives no closing '/', not even for "eins/", so one is added for the
        // comparison.
        EXPECT_EQ(typedDirectory(r.dir, paths) + "/", r.expected);
    }
    SetupOptions yes;
    yes.yes = true;
    yes.dir = rows[0].dir;
    ASSERT_EQ(run(yes), SetupResult::Installed);
    EXPECT_EQ(readFile(rows[0].expected + "lorivane"), "neu lorivane");
    EXPECT_EQ(readFile(paths.configDir + "lorivane.ini"), rows[0].expected + "\r\n");
    // The same relative name must not have appeared below the directory setup reads from.
    EXPECT_FALSE(fs::exists(paths.sourceDir + rows[0].dir));
}

// --uninstall after an installation: what setup wrote goes, files changed or added since
// stay, and with nothing changed the home directory is as it was before.
TEST_F(Setup, UninstallRemovesWhatSetupInstalledAndNothingElse) {
    source("dat/vorlage.txt", "vorlage");
    source("capi.so", "sys");
    // The list covers a program, the manual, a template with flag 0 and a library that goes to
    // systemDir, outside the installation directory.
    installList(
        "1\nlorivane\nlorivane\n1\nlorivane-cli\nlorivane-cli\n"
        "1\nlorivane-anleitung.html\nlorivane-anleitung.html\n"
        "0\ndat/vorlage.txt\ndat/vorlage.txt\n1\ncapi.so\n@SYScapi.so\n");
    const std::string apps = paths.dataHome + "applications/";
    struct Row {
        const char* name;
        std::function<void(const std::string& dir)> change;  // after the installation
        // Compared with filesInHome() as a whole, so it must be sorted and must name the
        // directories that hold the kept files as well.
        std::vector<std::string> kept;                       // below the home directory
        std::vector<std::string> named;                      // of those, changed since and said so
    };
    // No row keeps .local/lib or .config, so the library, the record and the directories they
    // leave empty go each time. The last row shows two more rules: the user's own files stay
    // without being mentioned, and a file that is already gone does not make the uninstall fail.
    const Row rows[] = {
        {"unchanged", [](const std::string&) {}, {}, {}},
        {"a changed manual and a changed menu entry are kept",
         [&](const std::string& dir) {
             // The content now differs from the staging copy, which marks the manual as the user's
             // own.
             writeFile(dir + "lorivane-anleitung.html", "meine Notizen");
             writeFile(apps + "lorivane.desktop", "[Desktop Entry]\nName=Meins\n");
         },
         {".local", ".local/opt", ".local/opt/lorivane",
          ".local/opt/lorivane/lorivane-anleitung.html", ".local/share",
          ".local/share/applications", ".local/share/applications/lorivane.desktop"},
         {".local/opt/lorivane/lorivane-anleitung.html",
          ".local/share/applications/lorivane.desktop"}},
        {"the user's data and a removed file",
         [](const std::string& dir) {
             fs::create_directories(dir + "dat/boards");
             writeFile(dir + "dat/boards/brett.dat", "post");
             fs::remove(dir + "lorivane-cli");
         },
         {".local", ".local/opt", ".local/opt/lorivane", ".local/opt/lorivane/dat",
          ".local/opt/lorivane/dat/boards", ".local/opt/lorivane/dat/boards/brett.dat"},
         {}},
    };
    SetupOptions yes;
    yes.yes = true;
    SetupOptions uninstall;
    uninstall.uninstall = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row needs a fresh home directory; files kept by the row before would otherwise show
        // up in its result.
        fs::remove_all(paths.homeDir);
        fs::create_directories(paths.homeDir);
        ASSERT_EQ(run(yes), SetupResult::Installed);
        ASSERT_TRUE(fs::exists(installDir + "dat/vorlage.txt"));
        r.change(installDir);
        ASSERT_EQ(runUninstall(ui, paths, uninstall), SetupResult::Removed);
        EXPECT_EQ(filesInHome(), r.kept);
        for (const std::string& k : r.kept) {
            // Searching with the closing '|' makes the whole path match. Without it ".local/opt"
            // would be found inside the longer path of the manual. The '|' added to the box text
            // gives its last line the same ending.
            const bool named =
                (lastBox() + "|").find("behalten: " + paths.homeDir + k + "|") != std::string::npos;
            // Checks both directions: a changed file must be named, and a kept directory or a file
            // of the user must not be.
            EXPECT_EQ(named, std::count(r.named.begin(), r.named.end(), k) == 1) << k << lastBox();
        }
    }
}

TEST_F(Setup, UninstallTouchesNothingWithoutAnInstallationOrAList) {
    installList("1\nlorivane\nlorivane\n");
    SetupOptions uninstall;
    uninstall.uninstall = true;
    // No record and no --dir: nothing is known to be installed.
    EXPECT_EQ(runUninstall(ui, paths, uninstall), SetupResult::Failed);
    SetupOptions yes;
    yes.yes = true;
    ASSERT_EQ(run(yes), SetupResult::Installed);
    // Taken after the installation; both refused attempts below must leave exactly this.
    const auto installed = filesInHome();
    // --dir naming a directory without the program, and a staging directory without a list.
    uninstall.dir = tmp.path() + "leer";
    fs::create_directories(uninstall.dir);
    EXPECT_EQ(runUninstall(ui, paths, uninstall), SetupResult::Failed);
    // With --dir empty again the recorded installation is found, and the missing list is the only
    // reason left to fail.
    uninstall.dir.clear();
    fs::remove(paths.sourceDir + "inst.dat");
    EXPECT_EQ(runUninstall(ui, paths, uninstall), SetupResult::Failed);
    EXPECT_NE(lastBox().find("inst.dat"), std::string::npos) << lastBox();
    EXPECT_EQ(filesInHome(), installed);
}

TEST_F(Setup, FlagZeroKeepsAnExistingTargetFlagOneReplacesIt) {
    source("a.txt", "neu a");
    source("b.txt", "neu b");
    // Three cases: flag 0 with an existing target, flag 1 with an existing target, and flag 0 with
    // no target yet.
    installList("0\na.txt\na.txt\n1\nb.txt\nb.txt\n0\nlorivane\nlorivane\n");
    fs::create_directories(installDir);
    writeFile(installDir + "a.txt", "alt a");
    writeFile(installDir + "b.txt", "alt b");
    answerNewInstallation(installDir);
    ASSERT_EQ(run(), SetupResult::Installed);
    EXPECT_EQ(readFile(installDir + "a.txt"), "alt a");
    EXPECT_EQ(readFile(installDir + "b.txt"), "neu b");
    EXPECT_EQ(readFile(installDir + "lorivane"), "neu lorivane");  // absent before: copied
}

TEST_F(Setup, UpdateReplacesOnlyTheUpdateSet) {
    // The list names only the icon, with flag 1. An update still leaves the existing icon alone
    // and replaces UPDATE_FILES, which the list does not mention.
    installList("1\nlorivane.svg\nlorivane.svg\n");
    fs::create_directories(installDir);
    for (const char* f : UPDATE_FILES) {
        writeFile(installDir + f, "alt");
    }
    writeFile(installDir + "lorivane.svg", "alt");
    writeFile(installDir + "notizen.txt", "meins");
    fs::create_directories(paths.configDir);
    // This record, together with the program files in place, makes setup offer the update.
    writeFile(paths.configDir + "lorivane.ini", installDir + "\r\n");
    const auto before = filesInHome();
    ui.pressButton(WELCOME_NEXT);
    ui.answerChoice(0);  // "Update installieren"
    ASSERT_EQ(run(), SetupResult::Updated);
    for (const char* f : UPDATE_FILES) {
        EXPECT_EQ(readFile(installDir + f), std::string("neu ") + f);
    }
    EXPECT_EQ(readFile(installDir + "lorivane.svg"), "alt");
    EXPECT_EQ(readFile(installDir + "notizen.txt"), "meins");
    EXPECT_EQ(readFile(paths.configDir + "lorivane.ini"), installDir + "\r\n");
    // Nothing else new but the menu entries this installation lacked.
    std::set<std::string> expected(before.begin(), before.end());
    // These are the directories and files the menu entries need. ".config" is not among them
    // because it was made above and is already in the snapshot.
    for (const char* made :
         {".config/menus", ".config/menus/applications-merged",
          ".config/menus/applications-merged/lorivane.menu", ".local", ".local/share",
          ".local/share/applications", ".local/share/applications/lorivane-anleitung.desktop",
          ".local/share/applications/lorivane-history.desktop",
          ".local/share/applications/lorivane.desktop", ".local/share/desktop-directories",
          ".local/share/desktop-directories/lorivane.directory"}) {
        expected.insert(made);
    }
    // A std::set gives its elements in sorted order, which matches the sorting in filesInHome().
    // Comparing whole lists also catches a file that should not have been created.
    EXPECT_EQ(filesInHome(), std::vector<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(ui.boxes()[0].buttons, "Update installieren|Neuinstallation");
    EXPECT_EQ(lastBox(), SUCCESS);
}

TEST_F(Setup, MalformedListCopiesNothing) {
    using namespace std::string_literals;
    struct Row {
        const char* name;
        // A std::string rather than a char pointer, because two rows contain a NUL byte. With the
        // s suffix their literals keep what follows it.
        std::string list;
    };
    // Each list starts with a sound record for lorivane, so an empty home directory proves that
    // the whole list is checked before the first file is copied. In "dat/../../pgp" the first ".."
    // only leads back to the installation directory; the second one leaves it.
    const Row rows[] = {
        {"record cut short", "1\nlorivane\nlorivane\n1\nlorivane-cli\n"},
        {"flag is not a number", "1\nlorivane\nlorivane\nja\npgp\npgp\n"},
        {"target climbs out", "1\nlorivane\nlorivane\n1\npgp\n../pgp\n"},
        {"target climbs out inside", "1\nlorivane\nlorivane\n1\npgp\ndat/../../pgp\n"},
        {"absolute target elsewhere", "1\nlorivane\nlorivane\n1\npgp\n/tmp/pgp\n"},
        {"system name climbs out", "1\nlorivane\nlorivane\n1\npgp\n@SYS../pgp\n"},
        {"source outside the staging directory", "1\nlorivane\nlorivane\n1\n../x\npgp\n"},
        {"empty target", "1\nlorivane\nlorivane\n1\npgp\n \n"},
        // The system would end the path at the NUL byte, after the ".." level.
        {"target climbs out at a NUL byte", "1\nlorivane\nlorivane\n1\npgp\n@SYS..\0x\n"s},
        {"source ends at a NUL byte", "1\nlorivane\nlorivane\n1\npgp/..\0x\npgp\n"s},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        installList(r.list);
        answerNewInstallation(installDir);
        EXPECT_EQ(run(), SetupResult::Failed);
        EXPECT_TRUE(filesInHome().empty());
        // An ASSERT, because back() must not be called on an empty vector.
        ASSERT_FALSE(ui.boxes().empty());
        EXPECT_EQ(ui.boxes().back().title, "Fehler");
        EXPECT_NE(lastBox().find("inst.dat"), std::string::npos);
    }
    // A missing list ends like a malformed one, with nothing copied.
    fs::remove(paths.sourceDir + "inst.dat");
    answerNewInstallation(installDir);
    EXPECT_EQ(run(), SetupResult::Failed);
    EXPECT_TRUE(filesInHome().empty());
}

TEST_F(Setup, MissingSourceIsAFailureListed) {
    // The second source does not exist in the staging directory, although its record is well
    // formed.
    installList("1\nlorivane\nlorivane\n1\nfehlt.txt\nfehlt.txt\n");
    answerNewInstallation(installDir);
    EXPECT_EQ(run(), SetupResult::Failed);
    EXPECT_FALSE(sawBox(SUCCESS));
    EXPECT_NE(lastBox().find("fehlt.txt"), std::string::npos);
    // Neither the record nor the menu entries follow a failed copy, so the next run does not take
    // this for a finished installation.
    EXPECT_FALSE(fs::exists(paths.configDir + "lorivane.ini"));
    EXPECT_FALSE(fs::exists(paths.dataHome + "applications"));
}

TEST_F(Setup, NoWritableMenuSaysSoAndKeepsTheFiles) {
    installList("1\nlorivane\nlorivane\n");
    fs::create_directories(paths.homeDir + ".local");
    // A regular file takes the place of the directory .local/share, so nothing can be created
    // below it. The closing '/' is cut off because the path has to name a file here.
    writeFile(paths.dataHome.substr(0, paths.dataHome.size() - 1), "kein Verzeichnis");
    answerNewInstallation(installDir);
    EXPECT_EQ(run(), SetupResult::Failed);
    EXPECT_EQ(lastBox(), "Kann den Progman nicht finden");
    // The program files were copied before the menu step failed and they are not taken back.
    EXPECT_EQ(readFile(installDir + "lorivane"), "neu lorivane");
}

TEST_F(Setup, DirOptionWinsOverTheRecordedInstallationWithoutDialogs) {
    installList("1\nlorivane\nlorivane\n");
    const std::string recorded = tmp.path() + "alt/";
    fs::create_directories(recorded);
    // The recorded directory really holds a program, so it would be a valid installation to update
    // if --dir did not come first.
    writeFile(recorded + "lorivane", "alt");
    fs::create_directories(paths.configDir);
    writeFile(paths.configDir + "lorivane.ini", recorded + "\r\n");
    SetupOptions yes;
    yes.yes = true;
    yes.dir = tmp.path() + "neu";
    ASSERT_EQ(run(yes), SetupResult::Installed);
    EXPECT_EQ(readFile(tmp.path() + "neu/lorivane"), "neu lorivane");
    EXPECT_EQ(readFile(recorded + "lorivane"), "alt");
    EXPECT_EQ(readFile(paths.configDir + "lorivane.ini"), tmp.path() + "neu/\r\n");
    // With --yes the welcome and the directory dialog are left out; only the progress display
    // remains.
    EXPECT_TRUE(ui.dialogs().size() == 1 && ui.dialogs()[0].form.title == "Kopiere");
    // Found installed there now: the same command updates.
    ASSERT_EQ(run(yes), SetupResult::Updated);
}

// setup --yes killed (kill -9) at each moment between two files: just before it writes
// each file of the installation. Run again, it completes the installation and says so.
TEST_F(Setup, KilledBeforeEachFileARerunCompletesTheInstallation) {
    installList(
        "1\nlorivane\nlorivane\n1\nlorivane.svg\nlorivane.svg\n"
        "0\nlorivane-cli\nlorivane-cli\n");
    SetupOptions yes;
    yes.yes = true;
    yes.dir = installDir;
    const std::string apps = paths.dataHome + "applications/";
    // Every file of the installation, in the order setup writes them.
    const std::vector<std::string> files = {
        installDir + "lorivane",
        installDir + "lorivane.svg",
        installDir + "lorivane-cli",
        apps + "lorivane.desktop",
        apps + "lorivane-anleitung.desktop",
        apps + "lorivane-history.desktop",
        paths.dataHome + "desktop-directories/lorivane.directory",
        paths.configDir + "menus/applications-merged/lorivane.menu",
        paths.configDir + "lorivane.ini",
    };
    for (const std::string& killedBefore : files) {
        SCOPED_TRACE("killed before " + killedBefore);
        fs::remove_all(paths.homeDir);
        fs::create_directories(paths.homeDir);
        // A real process is needed, since SIGKILL ends it without any clean-up. The parent then
        // sees the files just as a killed setup leaves them.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The "Kopiere" dialog (the only one with --yes) names each file before it is
            // written, and lets events through then.
            ScriptedUi killed;
            // Runs when the copy step lets events through. Control 101 of the first dialog holds
            // the path about to be written, so the process dies before that file and after all
            // those listed ahead of it.
            killed.setEventHandler([&](const Event&) {
                if (killed.controlText(0, 101) == killedBefore) {
                    ::raise(SIGKILL);
                }
            });
            // Queues 10 events for the 9 files, one for each and one to spare. The handler only
            // runs when there is an event to deliver.
            for (std::size_t i = 0; i <= files.size(); ++i) {
                killed.queueEvent({EventKind::Timer});
            }
            runSetup(killed, paths, yes);
            // Reached only if the kill never happened; the status check in the parent then fails.
            // _exit leaves without running the destructors of the copied test, which would
            // otherwise delete the parent's temporary directory.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // Confirms that the process really died before this file was written.
        EXPECT_FALSE(fs::exists(killedBefore));

        ScriptedUi again;
        // Installed and not Updated at every one of the 9 points. The record lorivane.ini is
        // written last, so a run that was cut short has not left one behind.
        EXPECT_EQ(runSetup(again, paths, yes), SetupResult::Installed);
        for (const std::string& f : files) {
            EXPECT_TRUE(fs::is_regular_file(f)) << f;
        }
        // The icon is compared by content, so a partial file would be noticed as well.
        EXPECT_EQ(readFile(installDir + "lorivane.svg"), "<svg/>");
        EXPECT_EQ(again.boxes().back().text, SUCCESS);
    }
}

// An installation an earlier setup left without its menu entries and icon: the update
// puts them back.
TEST_F(Setup, UpdateCompletesWhatAnEarlierRunLeftOut) {
    installList("1\nlorivane\nlorivane\n1\nlorivane.svg\nlorivane.svg\n");
    fs::create_directories(installDir);
    writeFile(installDir + "lorivane", "alt");
    fs::create_directories(paths.configDir);
    // The record and the program are there but the icon and menu entries are not, so setup takes
    // this for an installation to update.
    writeFile(paths.configDir + "lorivane.ini", installDir + "\r\n");
    SetupOptions yes;
    yes.yes = true;
    ASSERT_EQ(run(yes), SetupResult::Updated);
    EXPECT_EQ(readFile(installDir + "lorivane"), "neu lorivane");
    // An update copies a listed file when its target is missing; UpdateReplacesOnlyTheUpdateSet
    // shows that an existing one is left alone.
    EXPECT_EQ(readFile(installDir + "lorivane.svg"), "<svg/>");
    EXPECT_TRUE(fs::is_regular_file(paths.dataHome + "applications/lorivane.desktop"));
    EXPECT_TRUE(fs::is_regular_file(paths.configDir + "menus/applications-merged/lorivane.menu"));
    EXPECT_EQ(lastBox(), SUCCESS);
}

TEST(SetupOptions, CommandLine) {
    struct Row {
        std::vector<const char*> argv;
        std::string dir;
        bool yes;
        bool error;
        // Has a default, so that only the row that uses --uninstall needs to state it.
        bool uninstall = false;
    };
    // Two of the rows are errors: --dir as the last word with no directory after it, and a bare
    // path without an option. In both the directory stays empty.
    const Row rows[] = {
        {{"setup"}, "", false, false},
        {{"setup", "--dir", "/x", "--yes"}, "/x", true, false},
        {{"setup", "--uninstall", "--dir", "rel"}, "rel", false, false, true},
        {{"setup", "--yes"}, "", true, false},
        {{"setup", "--dir"}, "", false, true},
        {{"setup", "/x"}, "", false, true},
    };
    for (const Row& r : rows) {
        SetupOptions o = parseSetupOptions(static_cast<int>(r.argv.size()), r.argv.data());
        EXPECT_EQ(o.dir, r.dir);
        EXPECT_EQ(o.yes, r.yes);
        EXPECT_EQ(!o.error.empty(), r.error);
        EXPECT_EQ(o.uninstall, r.uninstall);
    }
}

TEST(InstallerPicture, GradientBands) {
    struct Row {
        int y, height;
        std::uint32_t colour;
    };
    // The colour is the number of the band that row y falls in, shifted up by 16 bits. At height
    // 500 a band is 2 rows, so row 499 gives 499 / 2 = 249; at height 750 it is 3 rows, so row 374
    // gives 374 / 3 = 124, both rounded down. The cap of 255 keeps the number within its 8 bits.
    const Row rows[] = {
        {0, 500, 0},
        {1, 500, 0},
        {2, 500, 1u << 16},
        {499, 500, 249u << 16},
        {300, 100, 255u << 16},  // bands of 1 row, capped at 255
        {374, 750, 124u << 16},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(gradientColour(r.y, r.height), r.colour) << r.y << " of " << r.height;
    }
}

TEST(MenuEntries, ExecArgumentStaysOneWord) {
    // The quotes hold a path with a blank together as one word.
    EXPECT_EQ(desktopExecArgument("/opt/lori vane/lorivane"), "\"/opt/lori vane/lorivane\"");
    // Two layers of escaping add up. Quoting puts a backslash before the quote, the dollar sign
    // and the backslash; the desktop file then needs every backslash doubled. So a quote gets two
    // backslashes in front, and a single backslash becomes four. The percent sign is doubled
    // because it would otherwise begin a field code.
    EXPECT_EQ(desktopExecArgument("/a\"b$c%d\\e"), "\"/a\\\\\"b\\\\$c%%d\\\\\\\\e\"");
}

}  // namespace
}  // namespace lv
