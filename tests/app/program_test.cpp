// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/box.h"
#include "app/menu.h"
#include "platform/scripted/scripted_ui.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

// These tests start, run and end the whole program against a scripted UI, a virtual clock and a
// temporary data directory, then check the files on disk and what the UI recorded. Answers and
// events have to be queued before the call that uses them, and startUp has to succeed before
// handleEvent, eventLoop or shutDown is called. Where something must last from one run to the
// next, a first App is shut down in an inner scope and a second one starts on the same directory.
// The second App gets its own ScriptedUi, so that the boxes, dialogs and trace of the two runs do
// not mix.
struct ProgramRun : ::testing::Test {
    test::TempDir tmp;
    ScriptedUi ui;
    VirtualClock clock;

    // The directory is passed without a trailing slash, while data() has one for building file
    // names. A box name that is not empty makes it a batch run.
    ProgramOptions options(std::string box = {}) {
        ProgramOptions o;
        o.dataDir = tmp.path() + "data";
        o.boxName = std::move(box);
        return o;
    }
    std::string data() const { return tmp.path() + "data/"; }

    // Must be called before runProgram, whose event loop ends on this event.
    void quitSoon() { ui.queueEvent({EventKind::Menu, MENU_QUIT}); }
};

TEST_F(ProgramRun, FreshDataDirectoryGetsItsLayoutAndSettingsFiles) {
    App app(ui, clock);
    quitSoon();
    EXPECT_EQ(runProgram(app, options()), 0);
    for (const char* dir : {"dat", "werbung", "kopien", "kopien/rein", "kopien/raus", "temp",
                            "temp2", "janus2", "msgs0", "resume0"}) {
        EXPECT_TRUE(fs::is_directory(data() + dir)) << dir;
    }
    for (const char* file : {"glori.dat", "lori0.dat", "lorivane.lpo", "lorivane.env"}) {
        EXPECT_TRUE(fs::is_regular_file(data() + file)) << file;
    }
    struct stat st;
    ASSERT_EQ(stat((data() + "glori.dat").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, so that only the permissions are compared
    // with 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(test::readFile(data() + "dat/empb.txt"), DEFAULT_RECEIPT_TEMPLATE);
    EXPECT_EQ(ui.title(), "Lorivane V1.94 Beta für Janus&Janus2 - Server:  User: ");
    EXPECT_FALSE(ui.menu().empty());
    EXPECT_TRUE(ui.menuEnabled(MENU_QUIT));
    EXPECT_TRUE(ui.menuEnabled(MENU_NET_CALL));
    EXPECT_TRUE(ui.mainWindowOpen());
    EXPECT_EQ(ui.mainControls().size(), 26u);
    EXPECT_FALSE(ui.timerRunning());
    EXPECT_FALSE(ui.aboutOpen());
}

// With a umask of 022 a file created with mode 0666 ends up as 0644, which others can read. The
// entries are private only if the program itself asks for narrower modes.
TEST_F(ProgramRun, WhatTheProgramCreatesInAnOpenDataDirectoryIsPrivate) {
    // The user's umask lets others read; the data directory was made beforehand 0755.
    test::UmaskFor userMask(022);
    test::makeDirectory(data(), 0755);
    // lv.bat is the user's; the file its line creates is the program's doing.
    test::writeFile(data() + "lv.bat", "touch " + data() + "batch.txt\r\n");
    // The scan below covers this file too, so the test's own file must not be what it reports.
    chmod((data() + "lv.bat").c_str(), 0600);
    // The second message has no MID: the first is filed, the defect goes to the protocol.
    const std::string buffer = tmp.path() + "puffer";
    // LEN counts the body bytes: after the five of "Hallo" the next header starts at once, without
    // a separator.
    test::writeFile(buffer,
                    "EMP: /T/TEST\r\nABS: a@b.de\r\nMID: m1@b.de\r\nLEN: 5\r\n\r\nHallo"
                    "EMP: /T/TEST\r\nABS: a@b.de\r\nLEN: 0\r\n\r\n");
    App app(ui, clock);
    ASSERT_EQ(startUp(app, options()), StartResult::Interactive);
    // Both answers must be waiting before F3 is handled, because the sort runs inside that
    // handleEvent call.
    ui.answerFile(buffer);
    ui.answerYesNo(false);
    handleEvent(app, {EventKind::KeyDown, 0, KEY_F3});
    shutDown(app, true);

    // Shows that the batch line really ran; otherwise the scan would pass without having seen a
    // file made by it.
    ASSERT_TRUE(fs::exists(data() + "batch.txt"));
    EXPECT_NE(test::readFile(data() + "lvlog.txt").find("fehlerhaft"), std::string::npos);
    BoardTable saved;
    loadBoardList(ui, data() + "lorb0.dat", saved);
    EXPECT_TRUE(boardIndexByName(saved, "/T/TEST").has_value());
    int entries = 0;
    EXPECT_EQ(test::notPrivateBelow(data(), entries), std::vector<std::string>{});
    // The scan also counts what it visited. An empty or half-built tree would give an empty list
    // of offenders as well, so a minimum count is required.
    EXPECT_GT(entries, 20);
    // The user's own directory keeps the mode the user gave it.
    EXPECT_EQ(test::modeOf(data()), 0755);
}

// A named pipe chosen as buffer would block the sort for ever; it is refused at once.
TEST_F(ProgramRun, BufferThatIsNoRegularFileIsRefused) {
    const std::string fifo = tmp.path() + "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    App app(ui, clock);
    ASSERT_EQ(startUp(app, options()), StartResult::Interactive);
    ui.answerFile(fifo);
    handleEvent(app, {EventKind::KeyDown, 0, KEY_F3});
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.boxes().back().text, fifo + " ist keine reguläre Datei");
    EXPECT_TRUE(fs::exists(fifo));
    shutDown(app, true);
}

TEST_F(ProgramRun, ExistingReceiptTemplateIsKept) {
    // The program has not run yet, so the test has to make both the data directory and "dat"
    // itself.
    fs::create_directories(data() + "dat");
    test::writeFile(data() + "dat/empb.txt", "eigener Text\r\n");
    App app(ui, clock);
    quitSoon();
    runProgram(app, options());
    EXPECT_EQ(test::readFile(data() + "dat/empb.txt"), "eigener Text\r\n");
}

TEST_F(ProgramRun, SplashStaysOneSecond) {
    App app(ui, clock);
    std::int64_t before = clock.nowMs();
    ASSERT_EQ(startUp(app, options()), StartResult::Interactive);
    // The time is taken from the virtual clock handed to App, so the splash has to do its waiting
    // on that clock.
    EXPECT_GE(clock.nowMs() - before, 1000);
    ASSERT_FALSE(ui.trace().empty());
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the
    // first trace entry starts with "splash: ".
    EXPECT_EQ(ui.trace().front().rfind("splash: ", 0), 0u);
}

TEST_F(ProgramRun, QuitQuestionDecides) {
    {
        App app(ui, clock);
        ASSERT_EQ(startUp(app, options()), StartResult::Interactive);
        // Set after startUp, which reads the stored settings.
        app.settings.settings.generalFlags |= GENERAL_QUIT_QUESTION;
        ui.queueEvent({EventKind::KeyDown, 0, KEY_F8});
        ui.answerYesNo(false);  // stays
        ui.queueEvent({EventKind::Char, 0, KEY_NONE, 'E'});
        ui.answerYesNo(true);
        // F8 is answered with no and the loop goes on; 'E' is answered with yes and sets
        // quitRequested, so the loop ends with this event still queued.
        ui.queueEvent({EventKind::Repaint});  // never reached
        eventLoop(app);
        EXPECT_TRUE(app.quitRequested);
    }
    int questions = 0;
    for (const auto& b : ui.boxes()) {
        if (b.title == "Lorivane verlassen...") {
            EXPECT_EQ(b.text, "Wirklich beenden?");
            ++questions;
        }
    }
    // One question for F8 and one for 'E'. The boxes can still be read here because ui belongs to
    // the fixture and outlives the App.
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(ui.unanswered(), 0);
}

TEST_F(ProgramRun, WithoutQuitQuestionF8EndsAtOnce) {
    App app(ui, clock);
    ASSERT_EQ(startUp(app, options()), StartResult::Interactive);
    app.settings.settings.generalFlags &= ~GENERAL_QUIT_QUESTION;
    ui.queueEvent({EventKind::KeyDown, 0, KEY_F8});
    eventLoop(app);
    EXPECT_TRUE(app.quitRequested);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(ProgramRun, WrongPasswordSkipsTheEventLoopButSaves) {
    {
        App app(ui, clock);
        ASSERT_EQ(startUp(app, options()), StartResult::Interactive);
        setProgramPassword(app.settings.settings, "GEHEIM");
        // Writes the password to disk for the next start. The scope then ends this App, since a
        // second one on the same directory is refused while the first is running.
        shutDown(app, true);
    }
    ScriptedUi second;
    App app(second, clock);
    second.queueDialogText(10, "falsch");
    second.pressButton(1);
    second.queueEvent({EventKind::Repaint});
    EXPECT_EQ(startUp(app, options()), StartResult::ShutDownOnly);
    ASSERT_FALSE(second.boxes().empty());
    EXPECT_EQ(second.boxes().back().text, "Paßwort ist falsch!");
    // A single dialog: a wrong entry gets no second try.
    ASSERT_EQ(second.dialogs().size(), 1u);
    EXPECT_EQ(second.dialogs()[0].form.title, "Paßwort eingeben");
}

TEST_F(ProgramRun, RightPasswordInAnyCase) {
    {
        App app(ui, clock);
        ASSERT_EQ(startUp(app, options()), StartResult::Interactive);
        setProgramPassword(app.settings.settings, "GEHEIM");
        shutDown(app, true);
    }
    ScriptedUi second;
    App app(second, clock);
    // Stored as "GEHEIM" and entered as "geheim": the comparison ignores case.
    second.queueDialogText(10, "geheim");
    second.pressButton(1);
    EXPECT_EQ(startUp(app, options()), StartResult::Interactive);
    EXPECT_TRUE(second.boxes().empty());
}

TEST_F(ProgramRun, SecondInstanceIsRefusedAndTouchesNothing) {
    App first(ui, clock);
    ASSERT_EQ(startUp(first, options()), StartResult::Interactive);
    // Removed while the first instance runs, because a start that gets through would write the
    // template again and so give itself away.
    fs::remove(data() + "dat/empb.txt");
    ScriptedUi ui2;
    App second(ui2, clock);
    EXPECT_EQ(runProgram(second, options()), 1);
    EXPECT_FALSE(fs::exists(data() + "dat/empb.txt"));
    // The first instance has only started and not yet saved its settings, so a file here could
    // only come from the second.
    EXPECT_FALSE(fs::exists(data() + "glori.dat"));
    ASSERT_EQ(ui2.boxes().size(), 1u);
    EXPECT_EQ(ui2.boxes()[0].title, "Fehler");
}

TEST_F(ProgramRun, BatchRunChoosesTheNamedBoxAndEnds) {
    fs::create_directories(data());
    // The digit in the file name is the slot and the first line is the box name. "SÜMPFE" finds
    // "Sümpfe" without regard to case, umlaut included, and slot 3 leads to the directory msgs3.
    test::writeFile(data() + "lori3.dat", "Sümpfe\r\n");
    App app(ui, clock);
    ui.queueEvent({EventKind::Repaint});
    EXPECT_EQ(startUp(app, options("SÜMPFE")), StartResult::ShutDownOnly);
    EXPECT_EQ(app.settings.activeBox, 3);
    EXPECT_EQ(app.box.messageDir, data() + "msgs3/");
    EXPECT_TRUE(app.batch);
    // Nothing of the event loop ran.
    EXPECT_FALSE(ui.timerRunning());
}

TEST_F(ProgramRun, UnknownBatchBoxUsesSlotZero) {
    App app(ui, clock);
    // An unknown name does not turn the batch run into an interactive one; it still ends after
    // startUp, with slot 0 active.
    EXPECT_EQ(startUp(app, options("NIRGENDWO")), StartResult::ShutDownOnly);
    EXPECT_EQ(app.settings.activeBox, 0);
}

TEST_F(ProgramRun, WindowPlacementIsKeptAcrossRuns) {
    {
        App app(ui, clock);
        ASSERT_EQ(startUp(app, options()), StartResult::Interactive);
        app.settings.window = {30, 40, 800, 600, false};
        shutDown(app, true);
    }
    ScriptedUi second;
    App app(second, clock);
    ASSERT_EQ(startUp(app, options()), StartResult::Interactive);
    ASSERT_FALSE(second.trace().empty());
    bool found = false;
    for (const std::string& t : second.trace()) {
        // The trace line is built from the stored position and size: {30, 40, 800, 600} gives
        // "30,40 800x600".
        found = found || t == "main window 30,40 800x600";
    }
    EXPECT_TRUE(found);
}

TEST_F(ProgramRun, TooltipFollowsThePointer) {
    App app(ui, clock);
    ASSERT_EQ(startUp(app, options()), StartResult::Interactive);
    ui.setPointer({100, 50, CTRL_TOOLBAR_FIRST, false});
    // The tooltip is updated by the timer event, not by moving the pointer, so each setPointer
    // needs a Timer event after it.
    handleEvent(app, {EventKind::Timer});
    EXPECT_TRUE(ui.tooltipShown());
    EXPECT_EQ(ui.tooltipText(), "Netzanruf");
    ui.setPointer({100, 50, CTRL_TOOLBAR_FIRST + 6, false});
    handleEvent(app, {EventKind::Timer});
    EXPECT_EQ(ui.tooltipText(), "Ansicht wechseln Baum/Kopf");
    ui.setPointer({300, 300, CTRL_LIST, false});
    handleEvent(app, {EventKind::Timer});
    EXPECT_FALSE(ui.tooltipShown());
}

}  // namespace
}  // namespace lv
