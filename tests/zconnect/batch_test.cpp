// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/batch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/scripted/scripted_ui.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Tests how the lines of a batch file are filled in and run for an unpacked buffer. A table of
// lines goes through substitution and is split into words again, so what counts is the arguments a
// program would get. The fixture then writes an lv.bat into a fresh directory and runs it with
// real programs such as cp and touch, and the tests read the results back from the file system.
// The last test covers creating the default file.
struct BatchRow {
    const char* name;
    std::string line;
    std::vector<std::string> words;
};

class BatchLine : public testing::TestWithParam<BatchRow> {};

TEST_P(BatchLine, Substitutes) {
    const BatchValues values{"/daten/temp2/lora0.prv", "Meine Box", "anna"};
    std::string command;
    ASSERT_TRUE(substituteBatchLine(GetParam().line, values, command));
    EXPECT_EQ(splitCommandLine(command), GetParam().words) << command;
}

// Names are two letters in either case. The unknown $XY vanishes from a$XYb and leaves ab, while
// $P at the end of the line is too short for a name and adds no word.
INSTANTIATE_TEST_SUITE_P(
    Rows, BatchLine,
    testing::Values(
        BatchRow{
            "All", "prog $PU $BO $US", {"prog", "/daten/temp2/lora0.prv", "Meine Box", "anna"}},
        BatchRow{
            "AnyCase", "prog $pu $Bo $uS", {"prog", "/daten/temp2/lora0.prv", "Meine Box", "anna"}},
        BatchRow{"OtherDropped", "prog a$XYb", {"prog", "ab"}},
        BatchRow{"ShortAtEnd", "prog $P", {"prog"}},
        BatchRow{"GluedToText", "prog --puffer=$PU", {"prog", "--puffer=/daten/temp2/lora0.prv"}},
        BatchRow{"NoVariables", "prog \"a b\"", {"prog", "a b"}}),
    [](const auto& info) { return std::string(info.param.name); });

class BeforeSortBatch : public testing::Test {
  protected:
    // Only sets the path behind $PU and does not create the buffer itself; a test whose batch
    // reads it must write puffer first.
    void run(const std::string& bat) {
        test::writeFile(dir.path() + "lv.bat", bat);
        runBeforeSortBatch(ui, clock, dir.path(), {dir.path() + "puffer", "box", "user"});
    }
    test::TempDir dir;
    ScriptedUi ui;
    VirtualClock clock;
};

// The second cp reads what the first one wrote, so zwei exists only if the lines run in order and
// each program is waited for.
TEST_F(BeforeSortBatch, RunsEveryLineButCommentsInOrder) {
    test::writeFile(dir.path() + "puffer", "inhalt");
    run("; touch " + dir.path() + "kommentar\r\n\r\ncp $PU " + dir.path() + "eins\r\ncp " +
        dir.path() + "eins " + dir.path() + "zwei");  // no line end after the last line
    EXPECT_EQ(test::readFile(dir.path() + "eins"), "inhalt");
    EXPECT_EQ(test::readFile(dir.path() + "zwei"), "inhalt");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "kommentar"));
    // The text was written without a final line end, so this CR LF was added to the file during
    // the run.
    EXPECT_EQ(test::readFile(dir.path() + "lv.bat")
                  .substr(test::readFile(dir.path() + "lv.bat").size() - 2),
              "\r\n");
}

// One program cannot be found and one ends with an error code; touch must run after both.
TEST_F(BeforeSortBatch, FailingProgramDoesNotStopTheRest) {
    run("kein-solches-programm\r\nfalse\r\ntouch " + dir.path() + "danach\r\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "danach"));
}

TEST_F(BeforeSortBatch, MissingFileDoesNothing) {
    runBeforeSortBatch(ui, clock, dir.path(), {});
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "lv.bat"));
}

TEST(CreateBeforeSortBatch, WritesTheSevenLinesOnce) {
    test::TempDir dir;
    ASSERT_TRUE(createBeforeSortBatch(dir.path()));
    // The literal is split after \x9c because a hex escape takes in every hex digit that follows,
    // and the b would become part of it.
    const std::string expected =
        "; Diese Batchdatei wird nach dem Entpacken und VOR dem Sortieren\r\n"
        "; eines entpackten Puffers aufgerufen\r\n"
        "; Alle Programme werden synchron gestartet. \xc3\x9c"
        "bergabeparameter:\r\n"
        "; $PU - Pfad+Name des Puffers\r\n"
        "; $BO - Boxname, von der der Puffer stammt\r\n"
        "; $US - eigener Username in der Box\r\n"
        "; ======================================================================\r\n";
    EXPECT_EQ(test::readFile(dir.path() + "lv.bat"), expected);
    // A file that already exists counts as success and keeps its content.
    test::writeFile(dir.path() + "lv.bat", "eigenes\r\n");
    ASSERT_TRUE(createBeforeSortBatch(dir.path()));
    EXPECT_EQ(test::readFile(dir.path() + "lv.bat"), "eigenes\r\n");
}

}  // namespace
}  // namespace lv
