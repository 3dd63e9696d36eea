// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options.h"

#include "app/demo_box.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/scoped_env.h"

namespace lv {
namespace {

// A bare argument is taken as the box name. An option lacking its value, as in b, sets the error
// text, as an unknown option does.
TEST(ProgramOptions, CommandLine) {
    const char* a[] = {"lorivane", "--data", "/x/y", "Meine Box"};
    ProgramOptions o = parseProgramOptions(4, a);
    EXPECT_EQ(o.dataDir, "/x/y");
    EXPECT_EQ(o.boxName, "Meine Box");
    EXPECT_TRUE(o.error.empty());

    const char* b[] = {"lorivane", "--data"};
    EXPECT_FALSE(parseProgramOptions(2, b).error.empty());
    const char* c[] = {"lorivane", "--bogus"};
    EXPECT_FALSE(parseProgramOptions(2, c).error.empty());
    const char* d[] = {"lorivane", "--help"};
    EXPECT_TRUE(parseProgramOptions(2, d).help);
    const char* e[] = {"lorivane", "--demo"};
    EXPECT_TRUE(parseProgramOptions(2, e).demo);
    EXPECT_FALSE(parseProgramOptions(4, a).demo);
}

TEST(ProgramOptions, DataPathChoice) {
    EXPECT_EQ(resolveDataPath("/tmp/lv"), "/tmp/lv/");
    setenv("LORIVANE_DATA", "/tmp/from-env", 1);
    EXPECT_EQ(resolveDataPath(""), "/tmp/from-env/");
    // While set, this variable would win over XDG_DATA_HOME. It names the data directory itself,
    // whereas the XDG path gets "lorivane/" appended.
    unsetenv("LORIVANE_DATA");
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(resolveDataPath(""), "/tmp/xdg/lorivane/");
}

// The demo's directory: --data, else under $XDG_RUNTIME_DIR, else /tmp; its test box's
// spool beside it, never inside.
TEST(ProgramOptions, DemoPathChoice) {
    EXPECT_EQ(demoDataPath("/tmp/mein-demo"), "/tmp/mein-demo/");
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(demoDataPath(""), "/run/user/1000/lorivane-demo/");
    unsetenv("XDG_RUNTIME_DIR");
    // The shared temporary directory: a name of this user's own.
    const std::string uid = std::to_string(geteuid());
    {
        const test::ScopedEnv tmp("TMPDIR", nullptr);
        EXPECT_EQ(demoDataPath(""), "/tmp/lorivane-demo-" + uid + "/");
    }
    {
        const test::ScopedEnv tmp("TMPDIR", "/var/tmp");
        EXPECT_EQ(demoDataPath(""), "/var/tmp/lorivane-demo-" + uid + "/");
    }
    EXPECT_EQ(demoSpoolPath("/tmp/lorivane-demo-0/"), "/tmp/lorivane-demo-0.spool/");
}

// An empty directory is no directory: it would fall back to the default data directory.
TEST(ProgramOptions, EmptyDataDirectoryIsRefused) {
    const char* a[] = {"lorivane", "--data", ""};
    EXPECT_FALSE(parseProgramOptions(3, a).error.empty());
    const char* b[] = {"lorivane", "--data="};
    EXPECT_FALSE(parseProgramOptions(2, b).error.empty());
    const char* c[] = {"lorivane", "--data=/x"};
    EXPECT_EQ(parseProgramOptions(2, c).dataDir, "/x");
}

}  // namespace
}  // namespace lv
