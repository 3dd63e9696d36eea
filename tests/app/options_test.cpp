#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lv {
namespace {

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
}

TEST(ProgramOptions, DataPathChoice) {
    EXPECT_EQ(resolveDataPath("/tmp/lv"), "/tmp/lv/");
    setenv("LORIVANE_DATA", "/tmp/from-env", 1);
    EXPECT_EQ(resolveDataPath(""), "/tmp/from-env/");
    unsetenv("LORIVANE_DATA");
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(resolveDataPath(""), "/tmp/xdg/lorivane/");
}

}  // namespace
}  // namespace lv
