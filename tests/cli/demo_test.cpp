// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's directories, through `lorivane --demo` and `lorivane-cli demo`: the demo
// never takes over another store, and never uses a directory of the shared temporary
// directory that is not this user's alone.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/demo_directory.h"
#include "cli_process.h"
#include "platform/scripted/scripted_ui.h"
#include "support/temp_dir.h"

namespace lv::test {
namespace {

namespace fs = std::filesystem;

class Demo : public ::testing::Test {
  protected:
    // `lorivane --demo ARGS KEINEBOX`: a box name makes it a batch run without a window,
    // which ends after the demo's set-up when that refuses.
    CliOutcome windowDemo(std::vector<std::string> args) {
        CliProcess p;
        p.program = LORIVANE;
        p.args = {"--demo"};
        p.args.insert(p.args.end(), args.begin(), args.end());
        p.args.push_back("KEINEBOX");
        return run(p);
    }
    CliOutcome cli(const std::string& data, std::vector<std::string> args) {
        CliProcess p;
        p.args = {"--data", data};
        p.args.insert(p.args.end(), args.begin(), args.end());
        return run(p);
    }
    CliOutcome run(CliProcess& p) {
        p.env = {{"HOME", home.path()},
                 {"XDG_DATA_HOME", home.path()},
                 {"XDG_RUNTIME_DIR", ""},
                 {"TMPDIR", tmp.path()}};
        return runCli(p);
    }
    // A store of the user's own, set up as a user would.
    void makeStore(const std::string& data) {
        ASSERT_EQ(cli(data, {"box", "--name", "MEINEBOX", "--number", "030-1234"}).status, 0);
        ASSERT_EQ(cli(data, {"newboard", "/MEIN/BRETT"}).status, 0);
    }
    TempDir tmp;
    TempDir home;
};

TEST_F(Demo, RefusesAStoreItDidNotMake) {
    const std::string store = tmp.path() + "post/";
    makeStore(store);
    const std::string before = directorySnapshot(tmp.path());

    const CliOutcome window = windowDemo({"--data", store});
    EXPECT_EQ(window.status, 1) << window.err;
    EXPECT_NE(window.err.find("das nicht die Demo angelegt hat"), std::string::npos) << window.err;
    const CliOutcome cliDemo = cli(store, {"demo"});
    EXPECT_EQ(cliDemo.status, 2) << cliDemo.err;
    EXPECT_NE(cliDemo.err.find("das nicht die Demo angelegt hat"), std::string::npos);

    EXPECT_EQ(directorySnapshot(tmp.path()), before);
    EXPECT_NE(cli(store, {"box"}).out.find("Box:\tMEINEBOX\n"), std::string::npos);
}

// A directory given with --data that others may write to gets nothing, not even the mark.
TEST_F(Demo, GivenDirectoryOthersMayWriteToGetsNothing) {
    const std::string data = tmp.path() + "offen/";
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(chmod(data.c_str(), 0770), 0);
    const std::string before = directorySnapshot(tmp.path());

    const CliOutcome window = windowDemo({"--data", data});
    EXPECT_EQ(window.status, 1) << window.err;
    EXPECT_NE(window.err.find("andere Benutzer dürfen dort schreiben"), std::string::npos)
        << window.err;
    EXPECT_EQ(directorySnapshot(tmp.path()), before);
}

TEST_F(Demo, TakesItsOwnDirectoryAgain) {
    const std::string data = tmp.path() + "demo/";
    ASSERT_EQ(cli(data, {"demo"}).status, 0);
    EXPECT_TRUE(fs::is_regular_file(data + DEMO_MARK_FILE));
    const CliOutcome again = cli(data, {"demo", "--port", "4711"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(cli(data, {"box"}).out.find("Nummer:\t127.0.0.1:4711\n"), std::string::npos);
}

// What another user (or this one, carelessly) left where the demo's default directory
// or its test box's spool goes.
struct Planted {
    const char* name;
    const char* path;  // below TMPDIR; <uid> is this user's id
    std::function<void(const std::string& path, const std::string& elsewhere)> plant;
    const char* said;
};

class DemoPlanted : public Demo, public ::testing::WithParamInterface<Planted> {};

TEST_P(DemoPlanted, IsRefusedAndLeftAlone) {
    const Planted& r = GetParam();
    std::string path = tmp.path() + r.path;
    path.replace(path.find("<uid>"), 5, std::to_string(geteuid()));
    // A directory the demo's files would land in if it followed the plant.
    const std::string elsewhere = home.path() + "fremd/";
    fs::create_directory(elsewhere);
    r.plant(path, elsewhere);

    const CliOutcome o = windowDemo({});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find(r.said), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(path), std::string::npos) << o.err;
    EXPECT_EQ(directorySnapshot(elsewhere), "");
}

void directory(const std::string& path, mode_t mode) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void anotherUsersDirectory(const std::string& path, const std::string&) {
    directory(path, 0700);
    // As root the test can make one.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to make another user's directory";
    }
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
}

void linkElsewhere(const std::string& path, const std::string& elsewhere) {
    fs::create_directory_symlink(elsewhere, path);
}

INSTANTIATE_TEST_SUITE_P(
    Default, DemoPlanted,
    ::testing::Values(Planted{"ByAnotherUser", "lorivane-demo-<uid>", anotherUsersDirectory,
                              "gehört einem anderen Benutzer"},
                      Planted{"OpenToOthers", "lorivane-demo-<uid>",
                              [](const std::string& path, const std::string&) {
                                  directory(path, 0777);
                              },
                              "hat den Modus 0777"},
                      Planted{"LinkToAnotherDirectory", "lorivane-demo-<uid>", linkElsewhere,
                              "symbolischer Link"},
                      Planted{"SpoolLinkedElsewhere", "lorivane-demo-<uid>.spool", linkElsewhere,
                              "symbolischer Link"},
                      Planted{"SpoolOfAnotherUser", "lorivane-demo-<uid>.spool",
                              anotherUsersDirectory, "gehört einem anderen Benutzer"}),
    [](const ::testing::TestParamInfo<Planted>& info) { return std::string(info.param.name); });

// The refusal is an error, not a notice; a directory the demo makes is private.
TEST(DemoDirectory, MadePrivateAndRefusedAsAnError) {
    TempDir tmp;
    ScriptedUi ui;
    const std::string made = tmp.path() + "neu/";
    ASSERT_TRUE(claimPrivateDirectory(ui, made));
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(claimPrivateDirectory(ui, made));
    EXPECT_TRUE(ui.boxes().empty());

    const std::string open = tmp.path() + "offen/";
    directory(open, 0755);
    EXPECT_FALSE(claimPrivateDirectory(ui, open));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].icon, Icon::Error);
    EXPECT_EQ(ui.boxes()[0].title, "Fehler");
}

}  // namespace
}  // namespace lv::test
