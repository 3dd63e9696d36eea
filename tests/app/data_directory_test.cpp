// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a data directory as every program does it (the window, a batch call,
// lorivane-cli): refused when others may write there, the default files created by the
// programs that change it and by no reader, and write-aside files never opened through a
// link planted in their place.

#include "app/data_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "app/program.h"
#include "compose/writer.h"
#include "netcall/call_note.h"
#include "platform/scripted/scripted_ui.h"
#include "store/store_files.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

const std::string CLI = std::string(LV_BINARY_DIR) + "/src/cli/lorivane-cli";

// Runs lorivane-cli with `args` (stdin /dev/null); its exit status, its stderr in `err`.
int runCli(const std::vector<std::string>& args, std::string& err) {
    const std::string errPath =
        fs::temp_directory_path() / ("lv-cli-err-" + std::to_string(getpid()));
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(e, 1);
        ::dup2(e, 2);
        std::vector<char*> argv{const_cast<char*>(CLI.c_str())};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(CLI.c_str(), argv.data());
        _exit(127);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    err = readFile(errPath);
    fs::remove(errPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Everything below `root` as it is now: files with their bytes, directories with their
// mode, links with what they name (never followed).
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    if (!fs::exists(fs::symlink_status(root))) {
        return out;
    }
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string p = e.path().string();
        if (e.is_symlink()) {
            out[p] = "link " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            out[p] = "dir " + std::to_string(test::modeOf(p));
        } else {
            out[p] = readFile(p);
        }
    }
    return out;
}

struct DataDirectory : ::testing::Test {
    test::TempDir tmp;
    VirtualClock clock;

    ProgramOptions window(const std::string& data, const std::string& box = {}) {
        ProgramOptions o;
        o.dataDir = data;
        o.boxName = box;
        return o;
    }
    // A buffer with one message for the board /T.
    std::string buffer() {
        const std::string path = tmp.path() + "puffer";
        writeFile(path, test::zconnectBuffer({{"/T", "m1@box.zer"}}));
        return path;
    }
};

// --- refused when others may write there ------------------------------------------------

struct Planted {
    const char* name;
    std::string where;  // below the data directory, "" = the data directory itself
    mode_t mode;
    // A link instead of the directory, to a directory outside of this mode.
    bool throughLink;
};

TEST_F(DataDirectory, OneThatOthersMayWriteToIsRefusedByEveryProgramBeforeAnythingHappens) {
    const Planted rows[] = {
        {"data directory group-writable", "", 0770, false},
        {"data directory writable by all", "", 0707, false},
        {"temp writable by all", "temp", 0777, false},
        {"temp2 group-writable", "temp2", 0775, false},
        {"dat group-writable", "dat", 0770, false},
        {"kopien/rein writable by others", "kopien/rein", 0722, false},
        {"msgs0 group-writable", "msgs0", 0770, false},
        {"resume3 writable by all", "resume3", 0777, false},
        {"janus2 group-writable", "janus2", 0775, false},
        {"werbung group-writable", "werbung", 0770, false},
        {"decoded writable by all", "decoded", 0777, false},
        {"temp/unsortiert group-writable", "temp/unsortiert", 0770, false},
        {"temp a link to a sticky directory for all", "temp", 01777, true},
    };
    int k = 0;
    for (const Planted& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string data = tmp.path() + "data" + std::to_string(++k) + "/";
        test::makeDirectory(data, 0700);
        writeFile(data + "lv.bat", "touch " + data + "ran\r\n");
        std::string planted = data + r.where;
        if (r.throughLink) {
            const std::string outside = tmp.path() + "draussen" + std::to_string(k) + "/";
            test::makeDirectory(outside, 0700);
            ::chmod(outside.c_str(), r.mode);
            fs::create_symlink(outside, data + r.where);
            planted = data + r.where;
        } else if (!r.where.empty()) {
            fs::create_directories(planted);
        }
        ASSERT_EQ(::chmod(planted.c_str(), r.mode), 0);
        // The message names the directory by its resolved path.
        const std::string shown =
            fs::canonical(data).string() + "/" + r.where + (r.where.empty() ? "" : "/");
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(r.mode));
        const std::string reason = "Lorivane arbeitet nicht im Verzeichnis " + shown +
                                   ": andere Benutzer dürfen dort schreiben (Modus " + mode +
                                   "); Abhilfe: chmod go-w " + shown;
        const auto before = snapshot(data);

        for (const char* box : {"", "BOX"}) {
            SCOPED_TRACE(*box ? "batch call" : "window");
            ScriptedUi ui;
            App app(ui, clock);
            EXPECT_EQ(runProgram(app, window(data, box)), 1);
            ASSERT_EQ(ui.boxes().size(), 1u);
            EXPECT_EQ(ui.boxes()[0].title, "Fehler");
            EXPECT_EQ(ui.boxes()[0].text, reason);
        }
        const std::vector<std::vector<std::string>> commands = {
            {"boards"},
            {"info"},
            {"settings"},
            {"import", buffer()},
            {"newboard", "/NEU"},
            {"compose", "--to", "a@b.de", "--subject", "x", "--text", data + "lv.bat"},
        };
        for (const auto& command : commands) {
            SCOPED_TRACE("lorivane-cli " + command[0]);
            std::vector<std::string> args = {"--data", data};
            args.insert(args.end(), command.begin(), command.end());
            std::string err;
            EXPECT_EQ(runCli(args, err), 1);
            EXPECT_NE(err.find(reason), std::string::npos) << err;
        }
        EXPECT_EQ(snapshot(data), before);
    }
}

// Another owner can be planted only by root (the tests run as root in CI).
TEST_F(DataDirectory, OneThatAnotherUserOwnsIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a directory to another user";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    for (const char* where : {"", "temp", "msgs0"}) {
        SCOPED_TRACE(*where ? where : "data directory");
        const std::string data = tmp.path() + "data-" + (*where ? where : "self") + "/";
        test::makeDirectory(data, 0700);
        const std::string planted = data + where;
        fs::create_directories(planted);
        ::chmod(planted.c_str(), 0700);
        ASSERT_EQ(::chown(planted.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        const std::string shown = fs::canonical(data).string() + "/" + where + (*where ? "/" : "");
        const std::string reason = "Lorivane arbeitet nicht im Verzeichnis " + shown +
                                   ": es gehört einem anderen Benutzer (Modus 0700)";
        const auto before = snapshot(data);
        ScriptedUi ui;
        App app(ui, clock);
        EXPECT_EQ(runProgram(app, window(data)), 1);
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].text, reason);
        std::string err;
        EXPECT_EQ(runCli({"--data", data, "import", buffer()}, err), 1);
        EXPECT_NE(err.find(reason), std::string::npos) << err;
        EXPECT_EQ(snapshot(data), before);
    }
}

// A private data directory reached through a link, and links in it to private
// directories elsewhere (a temp on another disk): the user's own choice, used.
TEST_F(DataDirectory, LinksOfTheUsersOwnAreFollowed) {
    const std::string real = tmp.path() + "echt/";
    test::makeDirectory(real, 0700);
    const std::string elsewhere = tmp.path() + "andere-platte/";
    test::makeDirectory(elsewhere, 0700);
    fs::create_symlink(elsewhere, real + "temp");
    const std::string link = tmp.path() + "verweis";
    fs::create_symlink(real, link);

    {
        ScriptedUi ui;
        App app(ui, clock);
        ASSERT_EQ(startUp(app, window(link)), StartResult::Interactive);
        EXPECT_TRUE(ui.boxes().empty());
        shutDown(app, true);
    }
    EXPECT_TRUE(fs::is_regular_file(real + "dat/empb.txt"));
    EXPECT_TRUE(fs::is_symlink(real + "temp"));

    std::string err;
    EXPECT_EQ(runCli({"--data", link, "import", buffer()}, err), 0) << err;
    EXPECT_EQ(runCli({"--data", link, "boards"}, err), 0) << err;
}

// --- the default files ----------------------------------------------------------------

// A reader creates nothing: not the data directory, not a box's directories.
TEST_F(DataDirectory, ReadersCreateNothing) {
    const std::vector<std::vector<std::string>> readers = {
        {"boards"}, {"info"}, {"settings"}, {"settings", "boxName"}, {"list", "/POST"},
    };
    const std::string empty = tmp.path() + "leer/";
    test::makeDirectory(empty, 0700);
    for (const auto& command : readers) {
        SCOPED_TRACE("lorivane-cli " + command[0]);
        for (const std::string& data : {tmp.path() + "fehlt/", empty}) {
            std::vector<std::string> args = {"--data", data};
            args.insert(args.end(), command.begin(), command.end());
            std::string err;
            runCli(args, err);
            EXPECT_EQ(snapshot(data), (std::map<std::string, std::string>{})) << data;
        }
        EXPECT_FALSE(fs::exists(tmp.path() + "fehlt"));
    }
}

// A writing command of lorivane-cli on a fresh directory leaves the same default files and
// directories as the window's start.
TEST_F(DataDirectory, WritersCreateTheDefaultsTheWindowCreates) {
    const std::string byWindow = tmp.path() + "fenster/";
    {
        ScriptedUi ui;
        App app(ui, clock);
        ASSERT_EQ(startUp(app, window(byWindow)), StartResult::Interactive);
        shutDown(app, true);
    }
    const std::string byCli = tmp.path() + "cli/";
    std::string err;
    ASSERT_EQ(runCli({"--data", byCli, "newboard", "/NEU"}, err), 0) << err;
    EXPECT_EQ(readFile(byCli + "dat/empb.txt"), DEFAULT_RECEIPT_TEMPLATE);
    for (const auto& e : fs::recursive_directory_iterator(byWindow)) {
        if (e.is_directory()) {
            const std::string rel = fs::relative(e.path(), byWindow).string();
            EXPECT_TRUE(fs::is_directory(byCli + rel)) << rel;
        }
    }
}

// --- write-aside files --------------------------------------------------------------------

struct WriteAside : ::testing::Test, test::StoreFixture {};

// Each file written aside before it is renamed into place, planted beforehand as a link to
// a file outside: the outside file stays as it was, and the write succeeds.
TEST_F(WriteAside, APlantedLinkIsNeverWrittenThrough) {
    const int board = addBoard("/T");
    addMessage(board, {"a@x", "", "eins"});
    addMessage(board, {"b@x", "", "zwei"});
    const std::uint32_t id = app.boards.boards[static_cast<std::size_t>(board)].boardId;
    // One message more, and the first of the board deleted.
    const auto compact = [&] {
        addMessage(board, {"c@x", "", "drei"});
        Board& b = app.boards.boards[static_cast<std::size_t>(board)];
        MessageList list;
        loadMessageList(ui, list, app.box.messageDir, b);
        list.deleteMark = {1};
        return compactCurrentBoard(ui, list, b) == CompactionResult::Compacted;
    };
    struct Row {
        const char* name;
        std::string aside;
        std::function<bool()> write;
    };
    const Row rows[] = {
        {"settings", app.dataPath + GLOBAL_SETTINGS_FILE + ".tmp",
         [&] { return saveSettings(app.settings, app.dataPath); }},
        {"board list", app.box.boardList + ".tmp",
         [&] { return saveBoardList(app.box.boardList, app.boards); }},
        {"call note", app.dataPath + CALL_NOTE_NAME + ".neu",
         [&] {
             return writeCallNote(app.dataPath, CallNote{false, "resume0/", {}});
         }},
        {"text converted for the box", app.dataPath + "temp.tmp",
         [&] {
             writeFile(app.dataPath + "text.txt", "Grüße\n");
             return convertFileToOem(app.dataPath, app.dataPath + "text.txt") &&
                    readFile(app.dataPath + "text.txt") ==
                        "Gr\x81\xe1"
                        "e\r\n";
         }},
        {"compacted body", store::pendingBodyPath(app.box.messageDir, id), compact},
        {"compacted index", store::pendingIndexPath(app.box.messageDir, id) + ".part", compact},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string outside = tmp.path() + "draussen.txt";
        writeFile(outside, "nicht anfassen");
        fs::remove(r.aside);
        fs::create_symlink(outside, r.aside);
        EXPECT_TRUE(r.write());
        EXPECT_EQ(readFile(outside), "nicht anfassen");
        EXPECT_FALSE(fs::exists(fs::symlink_status(r.aside)));
    }
}

}  // namespace
}  // namespace lv
