// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/maps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/commands_compose.h"
#include "app/dispatch.h"
#include "cli/maps_commands.h"
#include "compose/compose_dialog.h"
#include "compose_fixture.h"
#include "platform/process.h"
#include "system/services.h"

namespace lv::test {
namespace {

// Checks the commands to the MAPS service, from the menu and from the command line, by the
// messages they put on the outgoing board. The subject carries the command and the body the board
// names, or a bare line break when there are none. Ordering reads its choices from the list file
// app.box.mapsList, cancelling from the board table in memory. Answers for the chooser and for the
// question about creating boards are queued before the command is dispatched.
class MapsTest : public ComposeTest {
  protected:
    MapsTest() { setMapsDefaults(app.settings.point); }
    void menu(int id) { dispatch(app, Event{EventKind::Menu, id}); }
    std::string lastBox() { return ui.boxes().empty() ? "" : ui.boxes().back().text; }
    std::string outgoingBody(std::size_t i) {
        // The at call throws when the record is missing, so the test fails instead of reading past
        // the end.
        return bodyOf(std::string(OUTGOING_BOARD_NAME), outgoingRecords().at(i));
    }
    // The rows of the last dialog's list.
    std::vector<std::string> chooserRows() {
        for (const Control& c : ui.dialogs().back().form.controls)
            if (c.id == CH_LIST)
                return c.rows;
        return {};
    }
};

TEST_F(MapsTest, SimpleCommandsSendALineBreak) {
    struct Row {
        int menu;
        const char* subject;
        const char* notice;
    };
    const Row rows[] = {
        {MENU_MAPS_BOARD_LIST, "LIST OTHER BRETTER", "Brettlistenanforderung wurde verschickt"},
        {MENU_MAPS_HELP, "HILFE *", "Hilfe wurde angefordert"},
        {MENU_MAPS_CLEAR_PM, "CLEARPM", "Löschen der lokalen PM wurde veranlaßt"},
        {MENU_MAPS_HOLD_ON, "HOLD ON", "Einfrieren der Bretter wurde veranlaßt."},
        {MENU_MAPS_HOLD_OFF, "HOLD OFF", "Freigabe der eingefrorenen Bretter wurde veranlaßt"},
    };
    // The outgoing board keeps the earlier messages, so row i adds record i, and the count of i +
    // 1 shows that each command sent exactly one.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_TRUE(commandAvailable(app, rows[i].menu));
        menu(rows[i].menu);
        ASSERT_EQ(outgoingRecords().size(), i + 1);
        const IndexRecord r = outgoingRecords()[i];
        EXPECT_EQ(r.recipients, (std::vector<std::string>{"MAPS@BOX.de"}));
        EXPECT_EQ(r.subject, rows[i].subject);
        // The body is just CR and LF: no signature or other text may be added.
        EXPECT_EQ(r.bodyLength, 2u);
        EXPECT_EQ(outgoingBody(i), "\r\n");
        EXPECT_EQ(lastBox(), rows[i].notice);
    }
}

TEST_F(MapsTest, OrderingWithoutAListShowsTheHintAndSendsNothing) {
    // No list file was written here, which is the case the hint is for.
    menu(MENU_MAPS_ORDER);
    EXPECT_EQ(lastBox(),
              "Bitte fordern Sie erst eine Brettliste an!\r\nWenn Sie das bereits getan haben,\r\n"
              "liegt Einstellungsfehler vor\r\n\r\nUnter Einstellungen/Maps/Antwort darauf\r\n"
              "muß der richtige Antwortbetreff angegeben sein!");
    EXPECT_TRUE(ui.dialogs().empty());
    EXPECT_TRUE(outgoingRecords().empty());
}

TEST_F(MapsTest, ListedLinesAndTheirNames) {
    // Kept are the entries that name a board, also behind blanks or an asterisk, and without the
    // blanks around them. The heading, the empty line and "kein Brett" are dropped, while a lone
    // slash counts as an entry.
    EXPECT_EQ(listedBoardLines("Brettliste der Box\r\n/A/B\r\n   /C/D   Linux und mehr  \r\n"
                               "* /E/F\tmit Tab\r\n\r\nkein Brett\r\n /\r\n"),
              (std::vector<std::string>{"/A/B", "/C/D   Linux und mehr", "/E/F\tmit Tab", "/"}));
    struct Row {
        const char* line;
        const char* name;
    };
    // The name ends at the first blank or tab, whichever comes first: "/G/H x\ty" stops at the
    // blank and "/I/J\tTab dann Blank" at the tab.
    const Row rows[] = {{"/A/B", "/A/B"},
                        {"/C/D   Linux und mehr", "/C/D"},
                        {"/E/F\tmit Tab", "/E/F"},
                        {"/G/H x\ty", "/G/H"},
                        {"/I/J\tTab dann Blank", "/I/J"}};
    for (const Row& r : rows) EXPECT_EQ(listedBoardName(r.line), r.name) << r.line;
}

TEST_F(MapsTest, OrderedByTheNameAloneAndNoBoardWithNo) {
    // The heading is not offered, so row 0 is /A/B and rows 0 and 2 are /A/B and /E/F. The
    // description appears in the chooser but must not reach the message.
    writeFile(app.box.mapsList, "Liste\r\n  /A/B   die Beschreibung\r\n/C/D\r\n/E/F\r\n");
    ui.queueDialogSelection(CH_LIST, {0, 2});
    ui.pressButton(CH_OK);
    ui.answerYesNo(false);
    const int boards = app.boards.boardLast();
    menu(MENU_MAPS_ORDER);
    EXPECT_EQ(ui.dialogs().back().form.title,
              "Bretter bestellen (Mehrfachanwahl mit STRG oder SHIFT)");
    EXPECT_EQ(chooserRows(), (std::vector<std::string>{"/A/B   die Beschreibung", "/C/D", "/E/F"}));
    ASSERT_EQ(outgoingRecords().size(), 1u);
    EXPECT_EQ(outgoingRecords()[0].subject, "ADD");
    EXPECT_EQ(outgoingBody(0), "/A/B\r\n/E/F\r\n");
    // The file result.lst must not be left in the data directory once the order is sent.
    EXPECT_FALSE(fileExistsLong(file("result.lst")));
    EXPECT_EQ(app.boards.boardLast(), boards);
    EXPECT_EQ(lastBox(), "Brettbestellungen wurden verschickt");
    // The question is recorded among the boxes too, and the closing notice follows it, so it is
    // the last but one.
    EXPECT_EQ(ui.boxes()[ui.boxes().size() - 2].text, "Sollen die Bretter direkt angelegt werden?");
}

TEST_F(MapsTest, JaCreatesTheMissingBoardsAndSavesTheList) {
    // One board that is missing, one that exists already and a slash without a name: all three are
    // ordered, but only the first may be created.
    writeFile(app.box.mapsList, "/NEU/EINS Beschreibung\r\n/T/TEST\r\n/\r\n");
    // A value set just for this test, so that the check of holdDays below shows where a new board
    // gets its hold time.
    app.defaultHoldDays = 21;
    ui.queueDialogSelection(CH_LIST, {0, 1, 2});
    ui.pressButton(CH_OK);
    ui.answerYesNo(true);
    const int boards = app.boards.boardLast();
    menu(MENU_MAPS_ORDER);
    ASSERT_EQ(outgoingRecords().size(), 1u);
    EXPECT_EQ(outgoingBody(0), "/NEU/EINS\r\n/T/TEST\r\n/\r\n");
    EXPECT_EQ(app.boards.boardLast(), boards + 1) << "one new board; \"/\" names none";
    // Read from the file into a table of its own: app.boards would show the new board even if it
    // had never been saved.
    BoardTable saved;
    loadBoardList(ui, app.box.boardList, saved);
    const std::optional<int> created = boardIndexByName(saved, "/NEU/EINS");
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(saved.boards[static_cast<std::size_t>(*created)].holdDays, 21);

    // From the command line, --create answers Ja; without it nothing is created.
    ASSERT_EQ(cliMaps(app, {"order", "/NEU/ZWEI"}, stdout, stderr), 0);
    EXPECT_FALSE(boardIndexByName(app.boards, "/NEU/ZWEI").has_value());
    ASSERT_EQ(cliMaps(app, {"order", "/NEU/DREI", "--create"}, stdout, stderr), 0);
    // A fresh table again, so that the result comes from the file as the command left it.
    BoardTable again;
    loadBoardList(ui, app.box.boardList, again);
    EXPECT_TRUE(boardIndexByName(again, "/NEU/DREI").has_value());
}

TEST_F(MapsTest, CancellingChoosesAmongTheOwnBoards) {
    // The first run is cancelled in the chooser and must send nothing; that leaves the outgoing
    // board empty for the second run.
    ui.pressButton(CH_CANCEL);
    menu(MENU_MAPS_CANCEL);
    EXPECT_TRUE(outgoingRecords().empty());

    ui.queueDialogSelection(CH_LIST, {1});
    ui.pressButton(CH_OK);
    menu(MENU_MAPS_CANCEL);
    // Only the two user boards are offered, not the special ones, so row 1 is /T/ZWEI.
    EXPECT_EQ(chooserRows(), (std::vector<std::string>{"/T/TEST", "/T/ZWEI"}));
    ASSERT_EQ(outgoingRecords().size(), 1u);
    EXPECT_EQ(outgoingRecords()[0].subject, "DEL");
    EXPECT_EQ(outgoingBody(0), "/T/ZWEI\r\n");
    EXPECT_EQ(lastBox(), "Brettabbestellungen wurden verschickt");
    EXPECT_FALSE(fileExistsLong(file("result.lst")));
}

TEST_F(MapsTest, HugeBoardListIsOffered) {
    std::string list;
    for (int i = 0; i < 100000; ++i) list += "/GROSS/B" + std::to_string(i) + " Beschreibung\r\n";
    writeFile(app.box.mapsList, list);
    // The last row is chosen because its index does not fit into 16 bits; a narrower index would
    // order another board.
    ui.queueDialogSelection(CH_LIST, {99999});
    ui.pressButton(CH_OK);
    ui.answerYesNo(false);
    menu(MENU_MAPS_ORDER);
    EXPECT_EQ(chooserRows().size(), 100000u);
    ASSERT_EQ(outgoingRecords().size(), 1u);
    EXPECT_EQ(outgoingBody(0), "/GROSS/B99999\r\n");
}

TEST_F(MapsTest, OtherMessageGoesToTheServiceWithoutSignature) {
    // A signature has to exist, or its absence from the text would prove nothing.
    ensureDirectory(ui, app.templateDir);
    writeFile(app.templateDir + "signatur.txt", "Anna\r\n");
    menu(MENU_MAPS_OTHER);
    EXPECT_EQ(app.compose.recipient, (std::vector<std::string>{"MAPS@BOX.de"}));
    ASSERT_FALSE(ui.dialogs().empty());
    // The mode applies to this one message and must be off again afterwards, or later messages
    // would be treated as messages to the service.
    EXPECT_FALSE(app.compose.mapsMessageMode);
    // The text file may be gone after the dialog; an empty text passes the check as well.
    const std::string text = fileExistsLong(file("text.txt")) ? readFile(file("text.txt")) : "";
    EXPECT_EQ(text.find("Anna"), std::string::npos);
}

TEST_F(MapsTest, CommandLine) {
    // A null subject marks the calls that must be refused: status 2 and nothing sent. These are an
    // order without names, --create with cancel, an extra word after list and an unknown command.
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* subject;
        const char* body;
    };
    const Row rows[] = {
        {{"list"}, 0, "LIST OTHER BRETTER", "\r\n"},
        {{"holdoff"}, 0, "HOLD OFF", "\r\n"},
        {{"order", "/A/B", "/C/D"}, 0, "ADD", "/A/B\r\n/C/D\r\n"},
        {{"cancel", "/T/TEST"}, 0, "DEL", "/T/TEST\r\n"},
        {{"order"}, 2, nullptr, nullptr},
        {{"cancel", "/T/TEST", "--create"}, 2, nullptr, nullptr},
        {{"list", "x"}, 2, nullptr, nullptr},
        {{"bogus"}, 2, nullptr, nullptr},
    };
    // Counts the messages accepted so far, so a refused row can be checked against an unchanged
    // total and an accepted one for exactly one more.
    std::size_t sent = 0;
    for (const Row& r : rows) {
        // Takes up the error output of the refused calls, to keep it out of the test log.
        std::FILE* err = std::tmpfile();
        EXPECT_EQ(cliMaps(app, r.args, stdout, err), r.status) << r.args[0];
        std::fclose(err);
        if (r.subject == nullptr) {
            EXPECT_EQ(outgoingRecords().size(), sent);
            continue;
        }
        ASSERT_EQ(outgoingRecords().size(), ++sent);
        EXPECT_EQ(outgoingRecords().back().subject, r.subject);
        EXPECT_EQ(outgoingBody(sent - 1), r.body);
    }
    EXPECT_FALSE(fileExistsLong(app.box.mapsList)) << "names given need no board list";
}

TEST_F(MapsTest, TheCommandLineProgramSendsMapsCommands) {
    // The program runs as a process of its own and knows only the data directory, so settings and
    // boards have to be on disk before it starts.
    ASSERT_TRUE(saveSettings(app.settings, app.dataPath));
    ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"maps", "holdon"}, {"maps", "order", "/A/B", "--create"}}) {
        std::vector<std::string> argv{std::string(LV_BINARY_DIR) + "/src/cli/lorivane-cli",
                                      "--data", dir.path()};
        argv.insert(argv.end(), words.begin(), words.end());
        const int pid = startProgram(argv);
        // Stays -1 when the program cannot be started, so the check below fails in that case too.
        int status = -1;
        while (pid > 0 && processRunning(pid, status)) usleep(1000);
        EXPECT_EQ(status, 0) << words[1];
    }
    // The table in memory dates from before the child process ran; /A/B, which the child created,
    // is only in the file.
    loadBoardList(ui, app.box.boardList, app.boards);
    ASSERT_EQ(outgoingRecords().size(), 2u);
    EXPECT_EQ(outgoingRecords()[0].subject, "HOLD ON");
    EXPECT_EQ(outgoingRecords()[1].subject, "ADD");
    EXPECT_TRUE(boardIndexByName(app.boards, "/A/B").has_value());
}

}  // namespace
}  // namespace lv::test
