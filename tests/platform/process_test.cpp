// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/file_mask.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

TEST(SplitCommandLine, BlanksSeparateQuotesGroup) {
    struct Row {
        const char* name;
        const char* line;
        std::vector<std::string> words;
    } rows[] = {
        {"empty", "", {}},
        {"blanks only", "   ", {}},
        {"plain", "unzip -o a.zip", {"unzip", "-o", "a.zip"}},
        {"runs of blanks", "  a   b ", {"a", "b"}},
        {"quoted blank", "zip \"my file.zip\" x", {"zip", "my file.zip", "x"}},
        {"empty quotes are a word", "a \"\" b", {"a", "", "b"}},
        {"shell characters are plain", "a;b |c $X", {"a;b", "|c", "$X"}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(splitCommandLine(r.line), r.words) << r.name;
    }
}

int waitFor(int pid) {
    int status = -2;
    while (processRunning(pid, status)) {
    }
    return status;
}

TEST(StartProgram, ReportsExitStatusAndMissingProgram) {
    int pid = startProgram({"sh", "-c", "exit 3"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitFor(pid), 3);
    EXPECT_EQ(startProgram({"/nonexistent/program"}), -1);
    EXPECT_EQ(startProgram({}), -1);
}

TEST(StartProgram, RunsInWorkDirWithoutInput) {
    // `cat` with /dev/null as input ends at once; `test -f` sees the work directory.
    EXPECT_EQ(waitFor(startProgram({"cat"})), 0);
    EXPECT_EQ(waitFor(startProgram({"test", "-d", "bin"}, "/usr")), 0);
    EXPECT_EQ(startProgram({"true"}, "/nonexistent-dir"), -1);
}

TEST(StartProgram, DetachedNeedsNoReaping) {
    EXPECT_EQ(startProgram({"true"}, {}, true), 0);
    EXPECT_EQ(startProgram({"/nonexistent/program"}, {}, true), -1);
}

TEST(StartProgram, StreamsAndAddedEnvironment) {
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(write(in[1], "eingabe\n", 8), 8);
    close(in[1]);
    char name[] = "/tmp/lv-process-XXXXXX";
    const int out = mkstemp(name);
    ASSERT_GE(out, 0);
    setenv("LV_PROCESS_TEST", "alt", 1);
    ProgramStreams streams;
    streams.input = in[0];
    streams.output = out;
    // An added entry replaces the inherited one of that name, not only shadows it.
    streams.environment = {"LV_PROCESS_TEST=neu", "LV_PROCESS_MORE=x"};
    const int pid = startProgram(
        {"sh", "-c",
         "read l; echo \"$l $LV_PROCESS_TEST $LV_PROCESS_MORE\"; env | grep -c LV_PROCESS_TEST"},
        {}, false, streams);
    close(in[0]);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitFor(pid), 0);
    close(out);
    std::ifstream f(name);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    unlink(name);
    unsetenv("LV_PROCESS_TEST");
    EXPECT_EQ(text, "eingabe neu x\n1\n");
}

// A program waited for works on the data directory and keeps the private umask; a
// detached one works for the user and gets the user's own back.
TEST(StartProgram, OnlyADetachedProgramGetsTheUsersUmask) {
    test::UmaskFor userMask(022);
    keepCreatedFilesPrivate();
    EXPECT_EQ(userFileMask(), 022u);
    test::TempDir dir;
    const std::string waited = dir.path() + "gewartet";
    EXPECT_EQ(waitFor(startProgram({"touch", waited})), 0);
    EXPECT_EQ(test::modeOf(waited), 0600);

    // The detached program reports through a pipe, so nothing has to poll for it.
    const std::string pipe = dir.path() + "umask";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(startProgram({"sh", "-c", "umask > \"$0\"", pipe}, {}, true), 0);
    EXPECT_EQ(test::readFile(pipe), "0022\n");
}

}  // namespace
}  // namespace lv
