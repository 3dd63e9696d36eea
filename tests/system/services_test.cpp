// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "platform/scripted/scripted_ui.h"
#include "support/program_end_clock.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

// Exercises the system services against the real file system and real child processes, with a
// scripted Ui that records message boxes and hands queued events to a handler. The tests put their
// files below a fresh temporary directory and compare return values, changed strings and recorded
// boxes. Programs run through sh or by name, so marker files, exit statuses and named pipes show
// how far a child got. Where the outcome depends on the environment, PATH, VISUAL and EDITOR are
// replaced for the scope of the test or row.
TEST(EnsureDirectory, CreatesMissingLevelsAndAddsSlash) {
    test::TempDir tmp;
    ScriptedUi ui;
    std::string path = tmp.path() + "a/b/c";
    // The path is changed in place, so the caller goes on with the form that ends in a slash.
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
    // A relative path counts as success although nothing was created for it.
    EXPECT_FALSE(fs::exists("not-created-here"));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST(EnsureDirectory, ReportsFailure) {
    test::TempDir tmp;
    ScriptedUi ui;
    // A plain file stands where a directory is needed, so the level below it cannot be made.
    test::writeFile(tmp.path() + "file", "x");
    std::string path = tmp.path() + "file/sub";
    EXPECT_FALSE(ensureDirectory(ui, path));
    ASSERT_EQ(ui.boxes().size(), 1u);
    // The slash is already added when the message is worded, hence "file/sub/".
    EXPECT_EQ(ui.boxes()[0].text, "Pfad " + tmp.path() + "file/sub/ konnte nicht angelegt werden");
}

TEST(SanitizeFileName, ReplacesAllButSafeCharacters) {
    // Replacement goes byte by byte: ü and ß take two bytes each in UTF-8, so the pair becomes
    // four underscores. The blanks and the dot become one each.
    EXPECT_EQ(sanitizeFileName("Grüße an alle.txt"), "Gr____e_an_alle_txt");
    EXPECT_EQ(sanitizeFileName("../etc/passwd"), "___etc_passwd");
    EXPECT_EQ(sanitizeFileName("A-z_09"), "A-z_09");
    EXPECT_EQ(sanitizeFileName(""), "");
}

TEST(FileLength, MissingEmptyAndFilled) {
    test::TempDir tmp;
    // Zero stands for a missing file as well as an empty one, so the result cannot tell the two
    // apart.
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
    // An empty command counts as success.
    EXPECT_EQ(runAndWait(ui, clock, "", true), 0);
    // The marker file exists only after the child ran to its end.
    std::string marker = tmp.path() + "done";
    // The child sleeps first, so a call that came back early would find no marker. Its exit status
    // 4 is handed through as the result.
    EXPECT_EQ(runAndWait(ui, clock, "sh -c \"sleep 0.2; echo > '" + marker + "'; exit 4\"", true),
              4);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_EQ(events, 1);
    // A program that cannot be started gives -1, apart from the exit statuses 0 and 4 above.
    EXPECT_EQ(runAndWait(ui, clock, "/no/such/program", true), -1);
}

// A writer that never ends on its own is stopped once it has written too much.
TEST(RunWhile, StopsTheProgramWhenItIsNotToGoOn) {
    test::TempDir tmp;
    ScriptedUi ui;
    SteadyClock clock;
    const std::string out = tmp.path() + "out";
    int asked = 0;
    // The condition is asked while the program runs and turns false once the output holds 1 << 20
    // = 1048576 bytes.
    auto small = [&] {
        ++asked;
        return fileLength(out) < (1 << 20);
    };
    EXPECT_EQ(runWhile(ui, clock, "sh -c \"yes > '" + out + "'\"", small), RUN_STOPPED);
    // The writer goes on between two questions, so the file may be larger than the limit, but not
    // smaller.
    EXPECT_GE(fileLength(out), 1 << 20);
    EXPECT_GT(asked, 0);
    // With a condition that stays true the program ends by itself and its own status 3 comes back,
    // not RUN_STOPPED.
    EXPECT_EQ(runWhile(ui, clock, "sh -c \"exit 3\"", [] { return true; }), 3);
}

TEST(RunAndWait, AProgramThatCannotStartSaysSo) {
    ScriptedUi ui;
    VirtualClock clock;
    EXPECT_EQ(runAndWait(ui, clock, "/no/such/program \"a b\"", false), -1);
    ASSERT_EQ(ui.boxes().size(), 1u);
    // The box names just the program; the quoted argument "a b" is left out.
    EXPECT_EQ(ui.boxes()[0].text, "Programm /no/such/program konnte nicht gestartet werden");
    // A waited-for program belongs to a flow (packer, PGP) that words the failure itself.
    EXPECT_EQ(runAndWait(ui, clock, "/no/such/program", true), -1);
    const std::size_t boxes = ui.boxes().size();
    EXPECT_EQ(boxes, 1u);
    EXPECT_EQ(runAndWait(ui, clock, "true", true), 0);
    EXPECT_EQ(runAndWait(ui, clock, "false", true), 1);  // started: its status is no message
    EXPECT_EQ(ui.boxes().size(), boxes);

    test::TempDir empty;
    // PATH leads to an empty directory alone, so an xdg-open installed on the machine cannot be
    // found.
    test::ScopedEnv path("PATH", empty.path().c_str());
    EXPECT_FALSE(openWithShell(ui, clock, "open", "https://example.org/", empty.path()));
    EXPECT_EQ(ui.boxes().back().text, "Programm xdg-open konnte nicht gestartet werden");
}

// An opener that leaves its viewer behind and ends well: the viewer may write to its error
// output later (here only once the test lets it) and lives on.
TEST(StartForUser, WhatTheProgramStartedMayWriteErrorsAfterItEnded) {
    test::TempDir tmp;
    ScriptedUi ui;
    test::ProgramEndClock clock;
    const std::string go = tmp.path() + "go";
    const std::string done = tmp.path() + "done";
    // Opening a named pipe waits for the other end, which lets the test fix the order of steps
    // without sleeping.
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(done.c_str(), 0600), 0);
    // The part in parentheses runs in the background while the outer sh exits with 0 at once. The
    // subshell then hangs in cat until something is written to the first pipe.
    const std::string viewer =
        "(cat '" + go + "' > /dev/null; echo spaet >&2; echo lebt > '" + done + "') & exit 0";
    ASSERT_TRUE(startForUser(ui, clock, {"sh", "-c", viewer}));
    EXPECT_TRUE(ui.boxes().empty());
    // Reading needs a thread of its own, because opening the pipe blocks until the viewer opens it
    // for writing.
    auto seen = std::async(std::launch::async, [&] { return test::readFile(done); });
    // The temporary stream is closed at the end of the statement; that end of file lets cat finish
    // and the viewer go on.
    std::ofstream(go) << "los\n";
    if (seen.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Opening and closing the write end gives a waiting reader its end of file, so the get()
        // below can return. O_NONBLOCK makes the open fail instead of wait when nobody reads.
        const int fd = ::open(done.c_str(), O_WRONLY | O_NONBLOCK);  // the reader goes
        if (fd >= 0) {
            ::close(fd);
        }
        ADD_FAILURE() << "the viewer died";
    }
    // "lebt" is written after the line to the error output, so its arrival shows that the earlier
    // write did not end the viewer.
    EXPECT_EQ(seen.get(), "lebt\n");
}

// One case for editorCommand: the stored setting, the two environment variables, whether a
// terminal can be found on PATH, and the command expected from them.
struct EditorRow {
    const char* name;
    const char* setting;
    const char* visual;  // nullptr = unset
    const char* editor;
    bool terminal;
    const char* command;
};

TEST(EditorCommand, SettingElseEnvironmentInATerminalElseXdgOpen) {
    test::TempDir withTerminal;
    test::TempDir without;
    const std::string terminal = withTerminal.path() + "x-terminal-emulator";
    test::writeFile(terminal, "#!/bin/sh\n");
    // The stub must be executable to be found as a program. It is not run here, since the test
    // compares command texts.
    ASSERT_EQ(chmod(terminal.c_str(), 0755), 0);
    // A stored notepad.exe, in small letters or capitals, counts as no setting. With "emacs -nw"
    // in VISUAL and a terminal present, the result is therefore "x-terminal-emulator -e emacs
    // -nw"; without a terminal it is xdg-open.
    const EditorRow rows[] = {
        {"OwnSetting", "gedit --new-window", "vim", "nano", true, "gedit --new-window"},
        {"NothingSet", "", nullptr, nullptr, true, "xdg-open"},
        {"Visual", "", "vim", "nano", true, "x-terminal-emulator -e vim"},
        {"EditorWithoutVisual", "", nullptr, "nano", true, "x-terminal-emulator -e nano"},
        {"EmptyVisualCountsAsUnset", "", "", "nano", true, "x-terminal-emulator -e nano"},
        {"StoredNotepad", "notepad.exe", "emacs -nw", nullptr, true,
         "x-terminal-emulator -e emacs -nw"},
        {"NotepadInCapitals", "NOTEPAD.EXE", nullptr, "nano", true, "x-terminal-emulator -e nano"},
        {"NoTerminal", "", "vim", "nano", false, "xdg-open"},
        {"NotepadNoTerminal", "notepad.exe", nullptr, "nano", false, "xdg-open"},
    };
    for (const EditorRow& r : rows) {
        SCOPED_TRACE(r.name);
        test::ScopedEnv visual("VISUAL", r.visual);
        test::ScopedEnv editor("EDITOR", r.editor);
        // PATH holds a single directory, so terminals installed on the machine do not change the
        // result.
        test::ScopedEnv path("PATH", (r.terminal ? withTerminal : without).path().c_str());
        EXPECT_EQ(editorCommand(r.setting), r.command);
    }
}

TEST(ProgramInstalled, PathsAndNamesOnPath) {
    test::TempDir dir;
    const std::string tool = dir.path() + "tool";
    const std::string plain = dir.path() + "plain";
    test::writeFile(tool, "#!/bin/sh\n");
    test::writeFile(plain, "not executable\n");
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    // The first entry does not exist; the search has to pass over it and go on to the second.
    test::ScopedEnv path("PATH", ("/no/such/dir:" + dir.path()).c_str());
    EXPECT_TRUE(programInstalled("tool"));
    EXPECT_TRUE(programInstalled(tool));
    // The file is on PATH but was written without the execute bit.
    EXPECT_FALSE(programInstalled("plain"));
    EXPECT_FALSE(programInstalled("missing"));
    EXPECT_FALSE(programInstalled(dir.path()));  // a directory is no program
    EXPECT_FALSE(programInstalled(""));
}

TEST(RunAndWait, WithoutWaitingLeavesARunningProgramAfterTheCheck) {
    test::TempDir tmp;
    ScriptedUi ui;
    VirtualClock clock;
    std::string marker = tmp.path() + "late";
    std::int64_t before = clock.nowMs();
    // The result 0 means here that the program was started, not that it ended; it still sleeps.
    EXPECT_EQ(runAndWait(ui, clock,
                         "sh -c \"exec 2>/dev/null; sleep 0.3; echo > '" + marker + "'\"", false),
              0);
    EXPECT_GE(clock.nowMs(), before + START_CHECK_MS);
    // The clock must have moved by at least one check period but less than two.
    EXPECT_LT(clock.nowMs(), before + 2 * START_CHECK_MS);
    // The missing marker shows that the call returned before the child was done.
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST(RunAndWait, SubstitutedTextStaysOneWord) {
    test::TempDir tmp;
    ScriptedUi ui;
    SteadyClock clock;
    // A file name with blanks and shell characters reaches the program as one argument.
    std::string name = tmp.path() + "a b;c";
    // Split at the blank or the semicolon, the text would name other files or commands, and the
    // file checked below would not appear.
    EXPECT_EQ(runAndWait(ui, clock, "touch \"" + name + "\"", true), 0);
    EXPECT_TRUE(fs::exists(name));
}

}  // namespace
}  // namespace lv
