// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "app/commands.h"
#include "app/dispatch.h"
#include "support/program_end_clock.h"
#include "support/scoped_env.h"
#include "system/frame.h"
#include "system/services.h"
#include "view/browser.h"
#include "view/message_view.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// Checks how keys, buttons, menu entries and mouse events reach commands, and what those commands
// do to the view level, clipboard, settings and files. Two key map tests look at the bindings
// alone; other tests send events through dispatch or call runCommand on a store fixture with a
// scripted UI. Popup, dialog and choice answers are queued before the event that asks for them.
// Message boxes pile up during a test, so tests compare the box count before and after or look at
// the last box. Two tests point PATH at their own directory to make program starts fail in a known
// way.
struct Commands : ::testing::Test, test::StoreFixture {
    void SetUp() override {
        ui.setEventHandler([this](const Event& e) { dispatch(app, e); });
    }
    // Goes the way a user does: open the board at the list level, refresh so that the rows exist,
    // put the caret on row 0 and enter it. The board needs at least one message, and the app ends
    // up in the message view.
    void readFirstMessageOf(int board) {
        app.viewLevel = ViewLevel::MessageList;
        openBoard(app, board);
        refreshView(app);
        ui.setListCaret(0);
        enterSelection(app);
    }
};

TEST(KeyMap, BindingsAreUniqueAndUpperCase) {
    // Ctrl is part of the key, since one letter may carry two commands: E quits and CTRL+E
    // decrypts. insert().second is false for a repeated pair.
    std::set<std::pair<int, bool>> seen;
    for (const KeyBinding& k : KEY_MAP) {
        EXPECT_TRUE(seen.insert({k.ch, k.ctrl}).second) << k.ch;
        // Characters are upper-cased before the lookup, so a lower-case binding could never be
        // hit.
        EXPECT_FALSE(k.ch >= 'a' && k.ch <= 'z') << k.ch;
    }
    std::set<int> ids;
    for (const ButtonBinding& b : BUTTON_MAP) {
        EXPECT_TRUE(ids.insert(b.id).second) << b.id;
    }
}

TEST(KeyMap, CharactersAreUpperCasedFirst) {
    struct Row {
        int ch;
        bool ctrl;
        Command command;
    } rows[] = {
        {'s', true, Command::Search},  // CTRL+S searches, whatever the PGP menu shows
        {'e', false, Command::Quit},   {'E', false, Command::Quit},
        {'l', false, Command::Read},   {'0', false, Command::MarkAllOldThenNext},
        {'\r', false, Command::Enter}, {0x1B, false, Command::Back},
        {'z', false, Command::Back},   {'y', true, Command::RequestKey},
        {'e', true, Command::Decrypt}, {'x', false, Command::None},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(commandForChar(r.ch, r.ctrl), r.command) << r.ch << (r.ctrl ? " ctrl" : "");
    }
    EXPECT_EQ(commandForKey(KEY_F4), Command::Crunch);
    EXPECT_EQ(commandForKey(KEY_DELETE), Command::Delete);
    EXPECT_EQ(commandForButton(115), Command::NextNew);
    EXPECT_EQ(commandForButton(126), Command::ToggleView);
}

TEST_F(Commands, QuitFromEveryView) {
    int b = addBoard("/A");
    addMessage(b, {"1@x", ""});
    for (ViewLevel level : {ViewLevel::BoardList, ViewLevel::MessageList, ViewLevel::Message}) {
        // Cleared in each round, or the flag from the first view would let the later ones pass.
        app.quitRequested = false;
        app.viewLevel = level;
        dispatch(app, {EventKind::Char, 0, KEY_NONE, 'e'});
        EXPECT_TRUE(app.quitRequested);
    }
}

TEST_F(Commands, PopupMenuRunsTheChosenItem) {
    int b = addBoard("/A");
    addMessage(b, {"1@x", ""});
    refreshView(app);
    ui.answerPopup(9);  // "Zurück"
    ui.setListCaret(3);
    enterSelection(app);
    ASSERT_EQ(app.viewLevel, ViewLevel::MessageList);
    dispatch(app, {EventKind::RightClick, 0, KEY_NONE, 0, false, 10, 20});
    EXPECT_EQ(app.viewLevel, ViewLevel::BoardList);
    ui.answerPopup(8);  // the separator does nothing
    dispatch(app, {EventKind::RightClick});
    EXPECT_EQ(app.viewLevel, ViewLevel::BoardList);
}

TEST_F(Commands, ClipboardFromMarkedLines) {
    int b = addBoard("/A");
    addMessage(b, {"1@x", "", "Betreff", "a@x", test::AFTER, 0, "Zeile eins\r\nZeile zwei\r\n"});
    readFirstMessageOf(b);
    // The old text makes the emptying visible: without it an untouched clipboard could also read
    // as empty.
    ui.setClipboardText("alt");
    // No marked line: the clipboard is emptied and no message appears.
    const std::size_t boxes = ui.boxes().size();
    runCommand(app, Command::CopyToClipboard);
    EXPECT_EQ(ui.clipboard(), "");
    EXPECT_EQ(ui.boxes().size(), boxes);
    // A click on the first text line marks the subject header line.
    dispatch(app, {EventKind::LeftDown, 0, KEY_NONE, 0, false, 100, 60});
    EXPECT_TRUE(app.browser.lineMark[0]);
    EXPECT_EQ(ui.messageArea().lines[0].background, MARKED_LINE_BACKGROUND);
    // The same height at x 10 lies outside the text, so the mark set by the first click must
    // survive.
    dispatch(app, {EventKind::LeftDown, 0, KEY_NONE, 0, false, 10, 60});  // outside
    // Counted from the end of the display lines, where the last body line Zeile zwei stands,
    // because the header lines in front shift the numbers.
    const int last = static_cast<int>(app.browser.displayLine.size()) - 1;
    app.browser.lineMark[static_cast<std::size_t>(last)] = true;
    dispatch(app, {EventKind::KeyDown, 0, KEY_F5});
    // The two marked lines come out top to bottom, each with a leading blank and closed by CR LF;
    // Zeile eins between them was not marked.
    EXPECT_EQ(ui.clipboard(), " Betreff:      Betreff\r\n Zeile zwei\r\n");
    // Copying takes the marks away, so a second copy starts afresh.
    EXPECT_FALSE(app.browser.lineMark[0]);
}

TEST_F(Commands, ClipboardFromListRows) {
    addBoard("/A");
    refreshView(app);
    runCommand(app, Command::CopyToClipboard);
    EXPECT_TRUE(sawBox("Keine Zeilen aktiviert"));
    // Selected in the order 3, 0 but copied in list order, row 0 first.
    ui.setListSelection({3, 0});
    runCommand(app, Command::CopyToClipboard);
    EXPECT_EQ(ui.clipboard(), ui.listRows()[0] + "\r\n" + ui.listRows()[3] + "\r\n");
}

TEST_F(Commands, ServerChoiceShowsTenSlotsAndSwitches) {
    // Slot 3 gets its settings file by hand; a slot without one, such as 1, shows as free.
    test::writeFile(app.dataPath + "lori3.dat", "BOX3\r\n");
    app.settings.point.boxName = "BOX0";
    saveSettings(app.settings, app.dataPath);
    int b = addBoard("/NUR/IN/BOX0");
    addMessage(b, {"1@x", ""});
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, b);
    // Button ids run from 300 to 309, one per slot, so 303 picks slot 3.
    ui.pressButton(303);
    dispatch(app, {EventKind::KeyDown, 0, KEY_F7});
    ASSERT_FALSE(ui.dialogs().empty());
    const DialogForm& form = ui.dialogs().back().form;
    EXPECT_EQ(form.title, "Server wählen");
    ASSERT_EQ(form.controls.size(), 10u);
    EXPECT_EQ(form.controls[0].text, "BOX0");
    EXPECT_EQ(form.controls[1].text, "- frei -");
    EXPECT_EQ(form.controls[3].text, "BOX3");
    EXPECT_EQ(form.controls[9].id, 309);
    EXPECT_EQ(form.controls[9].y - form.controls[8].y, 25);
    EXPECT_EQ(app.settings.activeBox, 3);
    EXPECT_EQ(app.viewLevel, ViewLevel::BoardList);
    EXPECT_EQ(ui.location(), "Hauptmenü");
    // The three rows are the special boards of the fresh box; /NUR/IN/BOX0 is not among them.
    EXPECT_EQ(ui.listRows().size(), 3u);
    EXPECT_EQ(app.box.messageDir, app.dataPath + "msgs3/");
    // The old box's board list was kept.
    EXPECT_TRUE(fileExistsLong(app.dataPath + "lorb0.dat"));
}

TEST_F(Commands, ServerChoiceClosedChangesNothing) {
    ui.queueDialogEvent({DialogEventKind::Close});
    runCommand(app, Command::ServerChoice);
    EXPECT_EQ(app.settings.activeBox, 0);
}

TEST_F(Commands, FilterSender) {
    int b = addBoard("/A");
    addMessage(b, {"1@x", "", "x", "Hans@Box.ZER (Hans Meier)"});
    // Still at the board list, so there is no sender to take and the command asks for an open
    // message.
    runCommand(app, Command::FilterSender);
    EXPECT_TRUE(sawBox("Sie müssen eine Nachricht lesen"));
    readFirstMessageOf(b);
    // Answer 0 agrees to the question and 1 declines it.
    ui.answerChoice(0);
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'F', true});
    EXPECT_EQ(ui.boxes().back().text,
              "Wirklich <Hans@Box.ZER> ab jetzt filtern?|Nachrichten von diesem Absender "
              "werden|dann in Zukunft nicht mehr einsortiert!");
    ASSERT_EQ(app.settings.settings.filterCount, 1);
    EXPECT_EQ(app.settings.settings.filterEntry[0], "hans@box.zer");
    ui.answerChoice(0);
    runCommand(app, Command::FilterSender);
    EXPECT_TRUE(sawBox("Absender wird schon gefiltert"));
    EXPECT_EQ(app.settings.settings.filterCount, 1);
    ui.answerChoice(1);
    // Emptying the list gets past the already-filtered check, so the 0 afterwards comes from the
    // declined question.
    app.settings.settings.filterCount = 0;
    runCommand(app, Command::FilterSender);
    EXPECT_EQ(app.settings.settings.filterCount, 0);
}

TEST_F(Commands, FilteredSenderLosesItsControlBytes) {
    int b = addBoard("/A");
    addMessage(b, {"1@x", "", "x", "Ha\rns@box.zer"});
    readFirstMessageOf(b);
    ui.answerChoice(0);
    runCommand(app, Command::FilterSender);
    ASSERT_EQ(app.settings.settings.filterCount, 1);
    // The CR inside the address becomes a space rather than being dropped, so the entry stays on
    // one line.
    EXPECT_EQ(app.settings.settings.filterEntry[0], "ha ns@box.zer");
}

TEST_F(Commands, ProtocolLog) {
    dispatch(app, {EventKind::Menu, 55});
    EXPECT_TRUE(sawBox("Kein Protokoll vorhanden"));
    logProtocol(app.dataPath, "Test");
    ASSERT_TRUE(fileExistsLong(app.dataPath + PROTOCOL_FILE));
    dispatch(app, {EventKind::Menu, 56});
    EXPECT_FALSE(fileExistsLong(app.dataPath + PROTOCOL_FILE));
}

TEST_F(Commands, CursorKeysScrollTheMessage) {
    int b = addBoard("/A");
    std::string body;
    for (int i = 0; i < 60; ++i) {
        body += "Zeile\r\n";
    }
    addMessage(b, {"1@x", "", "x", "a@x", test::AFTER, 0, body});
    readFirstMessageOf(b);
    dispatch(app, {EventKind::KeyDown, 0, KEY_DOWN});
    EXPECT_EQ(app.browser.viewTop, 1);
    dispatch(app, {EventKind::KeyDown, 0, KEY_PAGE_DOWN});
    // A page is the number of visible lines, counted from the line already reached: with 20
    // visible, the top would go from 1 to 21.
    EXPECT_EQ(app.browser.viewTop, 1 + visibleLines(app));
    dispatch(app, {EventKind::KeyDown, 0, KEY_HOME});
    EXPECT_EQ(app.browser.viewTop, 0);
    dispatch(app, {EventKind::Scroll, CTRL_SCROLLBAR, KEY_NONE, 0, false, 7});
    EXPECT_EQ(app.browser.viewTop, 7);
}

TEST_F(Commands, StopReadingReturnsToTheList) {
    int b = addBoard("/A");
    addMessage(b, {"1@x", ""});
    readFirstMessageOf(b);
    dispatch(app, {EventKind::Button, 107});
    EXPECT_EQ(app.viewLevel, ViewLevel::MessageList);
    // A second press in the message list has nothing to stop and must not go on up to the board
    // list.
    dispatch(app, {EventKind::Button, 107});
    EXPECT_EQ(app.viewLevel, ViewLevel::MessageList);
}

struct EntryRow {
    const char* name;
    Event event;
};

// Every key and button has its command now; a character bound to nothing stays silent.
TEST_F(Commands, ACharacterBoundToNothingStaysSilent) {
    int b = addBoard("/A");
    addMessage(b, {"1@x", ""});
    readFirstMessageOf(b);
    const std::size_t before = ui.boxes().size();
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'x'});
    EXPECT_EQ(ui.boxes().size(), before);
}

TEST_F(Commands, SignatureAndBeforeSortBatchOpenInTheEditor) {
    // An editor path that does not exist keeps a real editor from opening; the files are still
    // made before the start fails.
    app.settings.settings.editorProgram = "/no/such/editor";
    app.settings.activeBox = 3;
    ASSERT_TRUE(commandAvailable(app, 27));
    ASSERT_TRUE(commandAvailable(app, 57));
    std::string dat = app.templateDir;
    ASSERT_TRUE(ensureDirectory(ui, dat));
    dispatch(app, {EventKind::Menu, 27});
    EXPECT_TRUE(fileExistsLong(app.templateDir + "signatu3.txt"));
    EXPECT_EQ(fileLength(app.templateDir + "signatu3.txt"), 0);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, "Programm /no/such/editor konnte nicht gestartet werden");

    dispatch(app, {EventKind::Menu, 57});
    const std::string batch = test::readFile(app.dataPath + "lv.bat");
    // 66 is the length of the first line with its CR LF, so the rest of the template is not
    // checked here.
    EXPECT_EQ(batch.substr(0, 66),
              "; Diese Batchdatei wird nach dem Entpacken und VOR dem Sortieren\r\n");
    EXPECT_EQ(ui.boxes().size(), 2u);
    // An existing batch file is opened as it is.
    test::writeFile(app.dataPath + "lv.bat", "echo $PU\r\n");
    dispatch(app, {EventKind::Menu, 57});
    EXPECT_EQ(test::readFile(app.dataPath + "lv.bat"), "echo $PU\r\n");
    EXPECT_EQ(ui.boxes().size(), 3u);
}

TEST_F(Commands, ProgramsThatCannotStartSaySo) {
    // An empty directory as PATH means no program is found by name; with VISUAL and EDITOR unset,
    // the protocol goes to xdg-open like the manual.
    test::TempDir noPrograms;
    test::ScopedEnv path("PATH", noPrograms.path().c_str());
    test::ScopedEnv visual("VISUAL", nullptr);
    test::ScopedEnv editor("EDITOR", nullptr);
    // A desktop without default applications: the manual goes to the opener.
    const std::string none = noPrograms.path();
    test::ScopedEnv dataHome("XDG_DATA_HOME", none.c_str());
    test::ScopedEnv dataDirs("XDG_DATA_DIRS", none.c_str());
    test::ScopedEnv configHome("XDG_CONFIG_HOME", none.c_str());
    test::ScopedEnv configDirs("XDG_CONFIG_DIRS", none.c_str());
    // Without a protocol file, entry 55 would say that there is none instead of starting a
    // program.
    logProtocol(app.dataPath, "Test");
    const EntryRow rows[] = {
        {"Anleitung", {EventKind::Menu, 68}},     {"Geschichte", {EventKind::Menu, 69}},
        {"Windows-Hilfe", {EventKind::Menu, 70}}, {"F1", {EventKind::KeyDown, 0, KEY_F1}},
        {"Homepage", {EventKind::Menu, 71}},      {"Protokoll lesen", {EventKind::Menu, 55}},
    };
    for (const EntryRow& r : rows) {
        SCOPED_TRACE(r.name);
        const std::size_t before = ui.boxes().size();
        dispatch(app, r.event);
        ASSERT_EQ(ui.boxes().size(), before + 1);
        EXPECT_EQ(ui.boxes().back().text, "Programm xdg-open konnte nicht gestartet werden");
    }
}

// The programs of the desktop that fail at once, each with its reason on standard error.
struct FailingPrograms : ::testing::Test, test::StoreFixtureOn<test::ProgramEndClock> {
    // Declared first so that it outlives the environment settings that point into it, as members
    // are destroyed in reverse order.
    test::TempDir bin;
    std::optional<test::ScopedEnv> path;
    std::optional<test::ScopedEnv> visual;
    std::optional<test::ScopedEnv> terminal;
    std::vector<std::unique_ptr<test::ScopedEnv>> desktop;
    void SetUp() override {
        ui.setEventHandler([this](const Event& e) { dispatch(app, e); });
        // What the script prints to standard error is what the box must show after the colon.
        program("xdg-open", "echo 'xdg-open: no method available' >&2; exit 3");
        program("x-terminal-emulator", "echo 'x-terminal-emulator: no display' >&2; exit 1");
        // PATH holds this directory alone, so the two scripts are the only programs found by name;
        // they get by with echo and exit, which the shell has built in.
        path.emplace("PATH", bin.path().c_str());
        // vi needs a terminal, so editing and reading the protocol go through x-terminal-emulator
        // here, not through xdg-open.
        visual.emplace("VISUAL", "vi");
        terminal.emplace("LORIVANE_TERMINAL", nullptr);
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
            desktop.push_back(std::make_unique<test::ScopedEnv>(name, bin.path().c_str()));
        }
        app.settings.settings.pgpDirectory = std::string(LV_BINARY_DIR) + "/tools/pgp/";
        logProtocol(app.dataPath, "Test");
    }
    // Writes a shell script into the PATH directory and makes it executable for its owner. A
    // second call with the same name replaces the script, which the end of the test uses to turn
    // the failing opener into a working one.
    void program(const std::string& name, const std::string& body) {
        test::writeFile(bin.path() + name, "#!/bin/sh\n" + body + "\n");
        ::chmod((bin.path() + name).c_str(), 0700);
    }
};

TEST_F(FailingPrograms, EveryEntryThatStartsOneSaysWhy) {
    const std::string pgp = std::string(LV_BINARY_DIR) + "/tools/pgp/pgp";
    const std::string noHandler =
        "Programm xdg-open konnte nicht gestartet werden: "
        "xdg-open: no method available";
    const std::string noDisplay = ": x-terminal-emulator: no display";
    struct Row {
        const char* name;
        Event event;
        std::string box;
    };
    // The box names the program the app started itself: the terminal for the editor, but pgp for
    // the keys, which starts the terminal in turn and passes on its reason.
    const Row rows[] = {
        {"Anleitung", {EventKind::Menu, 68}, noHandler},
        {"Geschichte", {EventKind::Menu, 69}, noHandler},
        {"Windows-Hilfe", {EventKind::Menu, 70}, noHandler},
        {"F1", {EventKind::KeyDown, 0, KEY_F1}, noHandler},
        {"Homepage", {EventKind::Menu, 71}, noHandler},
        {"Protokoll lesen",
         {EventKind::Menu, 55},
         "Programm x-terminal-emulator konnte nicht gestartet werden" + noDisplay},
        {"Signatur",
         {EventKind::Menu, 27},
         "Programm x-terminal-emulator konnte nicht gestartet werden" + noDisplay},
        {"Schlüssel erzeugen",
         {EventKind::Menu, 61},
         "Programm " + pgp + " konnte nicht gestartet werden" + noDisplay},
        {"Schlüssel zeigen",
         {EventKind::Menu, 62},
         "Programm " + pgp + " konnte nicht gestartet werden" + noDisplay},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::size_t before = ui.boxes().size();
        const std::int64_t start = clock.nowMs();
        dispatch(app, r.event);
        ASSERT_EQ(ui.boxes().size(), before + 1);
        EXPECT_EQ(ui.boxes().back().text, r.box);
        // The failure has to be noticed when the program ends; waiting out the whole check time
        // would reach START_CHECK_MS.
        EXPECT_LT(clock.nowMs() - start, START_CHECK_MS) << "seen when it ended";
    }

    // Without any terminal the PGP adapter names what is missing.
    std::filesystem::remove(bin.path() + "x-terminal-emulator");
    dispatch(app, {EventKind::Menu, 61});
    EXPECT_EQ(ui.boxes().back().text,
              "Programm " + pgp +
                  " konnte nicht gestartet werden: pgp: Terminal x-terminal-emulator konnte "
                  "nicht gestartet werden");

    // An opener that hands the file on and ends well says nothing.
    program("xdg-open", "exit 0");
    const std::size_t before = ui.boxes().size();
    dispatch(app, {EventKind::Menu, 68});
    EXPECT_EQ(ui.boxes().size(), before);
}

TEST_F(Commands, BrowserMenuEntriesAreAvailableAndMenuTitlesAreNot) {
    for (int id :
         {3, 4, 5, 7, 27, 34, 35, 36, 37, 39, 42, 44, 45, 46, 54, 55, 56, 57, 68, 69, 70, 71}) {
        // The id is printed on failure and the loop goes on, so one run shows each wrong entry.
        EXPECT_TRUE(commandAvailable(app, id)) << id;
    }
    for (int id : {0, 10, 11, 20, 21, 32, 33, 47}) {
        EXPECT_FALSE(commandAvailable(app, id)) << id;
    }
}

}  // namespace
}  // namespace lv
