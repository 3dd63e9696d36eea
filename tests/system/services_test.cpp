#include "system/services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/scripted/scripted_ui.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

TEST(EnsureDirectory, CreatesMissingLevelsAndAddsSlash) {
    test::TempDir tmp;
    ScriptedUi ui;
    std::string path = tmp.path() + "a/b/c";
    EXPECT_TRUE(ensureDirectory(ui, path));
    EXPECT_EQ(path, tmp.path() + "a/b/c/");
    EXPECT_TRUE(fs::is_directory(tmp.path() + "a/b/c"));

    // Existing: only the slash changes.
    std::string again = tmp.path() + "a";
    EXPECT_TRUE(ensureDirectory(ui, again));
    EXPECT_EQ(again, tmp.path() + "a/");

    // Relative: only the slash.
    std::string relative = "not-created-here";
    EXPECT_TRUE(ensureDirectory(ui, relative));
    EXPECT_EQ(relative, "not-created-here/");
    EXPECT_FALSE(fs::exists("not-created-here"));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST(EnsureDirectory, ReportsFailure) {
    test::TempDir tmp;
    ScriptedUi ui;
    test::writeFile(tmp.path() + "file", "x");
    std::string path = tmp.path() + "file/sub";
    EXPECT_FALSE(ensureDirectory(ui, path));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, "Pfad " + tmp.path() + "file/sub/ konnte nicht angelegt werden");
}

TEST(SanitizeFileName, ReplacesAllButSafeCharacters) {
    EXPECT_EQ(sanitizeFileName("Grüße an alle.txt"), "Gr____e_an_alle_txt");
    EXPECT_EQ(sanitizeFileName("../etc/passwd"), "___etc_passwd");
    EXPECT_EQ(sanitizeFileName("A-z_09"), "A-z_09");
    EXPECT_EQ(sanitizeFileName(""), "");
}

TEST(FileLength, MissingEmptyAndFilled) {
    test::TempDir tmp;
    EXPECT_EQ(fileLength(tmp.path() + "missing"), 0);
    test::writeFile(tmp.path() + "empty", "");
    EXPECT_EQ(fileLength(tmp.path() + "empty"), 0);
    test::writeFile(tmp.path() + "five", "12345");
    EXPECT_EQ(fileLength(tmp.path() + "five"), 5);
    EXPECT_EQ(fileLength(tmp.path()), 0);  // a directory has no length
}

TEST(EnsureTrailingNewline, AppendsOnlyWhenMissing) {
    test::TempDir tmp;
    struct Row {
        const char* before;
        const char* after;
    } rows[] = {{"", ""}, {"a", "a\r\n"}, {"a\r\n", "a\r\n"}, {"a\n", "a\n"}};
    for (const Row& r : rows) {
        test::writeFile(tmp.path() + "f", r.before);
        ensureTrailingNewline(tmp.path() + "f");
        EXPECT_EQ(test::readFile(tmp.path() + "f"), r.after) << r.before;
    }
}

TEST(RunAndWait, WaitsForTheProgramAndKeepsTheUiAlive) {
    test::TempDir tmp;
    ScriptedUi ui;
    SteadyClock clock;
    int events = 0;
    ui.setEventHandler([&](const Event&) { ++events; });
    ui.queueEvent({EventKind::Repaint});
    EXPECT_EQ(runAndWait(ui, clock, "", true), 0);
    // The marker file exists only after the child ran to its end.
    std::string marker = tmp.path() + "done";
    EXPECT_EQ(runAndWait(ui, clock, "sh -c \"sleep 0.2; echo > '" + marker + "'; exit 4\"", true),
              4);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(runAndWait(ui, clock, "/no/such/program", true), -1);
}

TEST(RunAndWait, WithoutWaitingReturnsAtOnce) {
    test::TempDir tmp;
    ScriptedUi ui;
    VirtualClock clock;
    std::string marker = tmp.path() + "late";
    std::int64_t before = clock.nowMs();
    EXPECT_EQ(runAndWait(ui, clock,
                         "sh -c \"exec 2>/dev/null; sleep 0.3; echo > '" + marker + "'\"", false),
              0);
    EXPECT_EQ(clock.nowMs(), before);
    EXPECT_FALSE(fs::exists(marker));
}

TEST(RunAndWait, SubstitutedTextStaysOneWord) {
    test::TempDir tmp;
    ScriptedUi ui;
    SteadyClock clock;
    // A file name with blanks and shell characters reaches the program as one argument.
    std::string name = tmp.path() + "a b;c";
    EXPECT_EQ(runAndWait(ui, clock, "touch \"" + name + "\"", true), 0);
    EXPECT_TRUE(fs::exists(name));
}

}  // namespace
}  // namespace lv
