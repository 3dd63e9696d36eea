// SPDX-License-Identifier: GPL-3.0-or-later
// The main window of the running program, driven by keys, clicks and its menu: what the
// list, the message area and the location line show, and what the commands then do.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>

#include "app/app.h"
#include "app/commands_compose.h"
#include "compose/compose_dialog.h"
#include "platform/qt/main_window.h"
#include "platform/qt/message_area.h"
#include "qt/window_harness.h"
#include "store/boards.h"
#include "store/messages.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Runs the whole program against a message store written beforehand and checks what a user would
// then see. A test builds the window harness, puts boards and messages into its data directory
// with writeStore where it needs them, and hands run a list of steps. A step usually checks what
// the previous one led to, then sends the next key, click or menu command, so the order of the
// steps is the order of the user's actions. Small helpers read the window back as plain text. The
// store has to be complete before run is called.
struct StoredMessage {
    std::string id;
    std::string subject = "Betreff";
    std::string body = "Hallo\r\n";
    // With no flag set a message counts as new: a board of two such messages reads "(2 Einträge, 2
    // neue)" in the location line.
    MessageFlags flags = 0;
};

// The name decides how writeStore gets the board: OUTGOING_BOARD_NAME stands for the one already
// in the table, while another name has a board created for it.
struct StoredBoard {
    std::string name;
    std::vector<StoredMessage> messages;
};

// Box 0's board list and messages, written before the program starts.
void writeStore(const std::string& dataDir, const std::vector<StoredBoard>& boards) {
    BoardTable table;
    // Has to come before the loop, because BOARD_OUTGOING is used there as an index into the
    // boards this call puts into the table.
    makeSpecialBoards(table);
    const std::string messageDir = dataDir + messageDirName(0);
    std::filesystem::create_directories(messageDir);
    // One fixed arrival time for all boards and messages keeps the store independent of the clock.
    // It agrees with the date text given to each record below, 20261210093000.
    const PackedTimestamp arrival = packTimestamp(2026, 12, 10, 9, 30, 0);
    for (const StoredBoard& b : boards) {
        // The outgoing board is one of the three the table always has.
        const std::optional<int> index = b.name == OUTGOING_BOARD_NAME
                                             ? std::optional<int>(BOARD_OUTGOING)
                                             : createBoard(table, b.name, 0, arrival);
        // A fatal assertion returns from this function only; the calling test goes on after it and
        // is marked as failed.
        ASSERT_TRUE(index.has_value());
        for (const StoredMessage& m : b.messages) {
            IndexRecord r;
            r.arrival = arrival;
            r.flags = m.flags;
            r.recipients = {b.name};
            r.sender = "hans@box.zer (Hans Meier)";
            r.messageId = m.id;
            r.subject = m.subject;
            r.date = "20261210093000W+1";
            r.route = "box.zer";
            ASSERT_TRUE(appendMessage(messageDir, table.boards[static_cast<std::size_t>(*index)], r,
                                      m.body));
        }
    }
    // Saved after the loop, so that the file lists the boards created there. Saved any earlier, it
    // would lack them and their messages could not be reached from the board list.
    ASSERT_TRUE(saveBoardList(dataDir + boardListFileName(0), table));
}

// Gives an empty string when the control is missing or is not a line edit, since qobject_cast
// yields null for both. A comparison with the expected text then fails instead of crashing the
// test program.
std::string locationLine(test::WindowHarness& h) {
    auto* location = qobject_cast<QLineEdit*>(h.mainWindow().control(CTRL_LOCATION));
    return location != nullptr ? location->text().toStdString() : std::string();
}

// The texts of the lines the message area draws now.
std::vector<std::string> shownLines(test::WindowHarness& h) {
    std::vector<std::string> out;
    // A drawn line is made of segments. They are joined without a separator, so a word that is
    // spread over two segments can still be found in the result.
    for (const AreaLine& line : h.mainWindow().messageArea()->area().lines) {
        std::string text;
        for (const AreaSegment& s : line.segments) {
            text += s.text;
        }
        out.push_back(text);
    }
    return out;
}

// The text has to lie within a single drawn line: a phrase wrapped onto the next line is not
// found. Upper and lower case count as different.
bool anyLineHolds(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines) {
        if (l.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The caret onto the board list row of `name` (the list's own cursor keys), then Return.
void enterBoard(test::WindowHarness& h, const std::string& name) {
    const ListRows& rows = h.app().browser.rows;
    int row = -1;
    // A row matches when the name occurs anywhere in its text, and as the loop runs to the end,
    // the last match wins. A test therefore needs a name that no later row of the board list
    // contains.
    for (int i = 0; i < rows.count; ++i) {
        if (rows.text(i).find(name) != std::string::npos) {
            row = i;
        }
    }
    ASSERT_GE(row, 0) << name << " is not listed";
    // The keys below are meant for the list; with the focus elsewhere they would not move its
    // caret.
    ASSERT_EQ(QApplication::focusWidget(), h.mainWindow().list());
    // Home gives a known start at row 0, so the number of Down keys equals the row number: for row
    // 3, three of them. The check after the loop confirms it before Return opens whatever row the
    // caret is on.
    h.key(Qt::Key_Home);
    for (int i = 0; i < row; ++i) {
        h.key(Qt::Key_Down);
    }
    ASSERT_EQ(h.mainWindow().list()->currentIndex().row(), row);
    h.key(Qt::Key_Return);
}

// The message box's text, and the box answered with Return. Not fatal: the rows of a
// table run on after a row without the box.
void expectBox(test::WindowHarness& h, const QString& text) {
    QMessageBox* box = h.messageBox();
    if (box == nullptr) {
        ADD_FAILURE() << "no message box for " << text.toStdString();
        return;
    }
    EXPECT_EQ(box->text().toStdString(), text.toStdString());
    // Return presses the box's default button, so for a question this gives the default answer.
    h.key(Qt::Key_Return);
}

// Opens the first menu of the bar with a click and closes it with Escape.
void openAndEscapeTheFirstMenu(test::WindowHarness& h,
                               std::vector<test::WindowHarness::Step>& steps) {
    // The click and the Escape are separate steps because the second one looks for the active
    // popup, which the click must have opened by then. The steps keep a reference to the harness,
    // so it has to live until run has finished.
    steps.push_back([&h] {
        QMenuBar* bar = h.mainWindow().menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
    });
    steps.push_back([] {
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(qobject_cast<QMenu*>(menu), nullptr);
        // The key goes straight to the popup found above, not to the main window behind it.
        QTest::keyClick(menu, Qt::Key_Escape);
    });
}

TEST(MainWindowFlow, KeysActAfterAMenuWasClosedWithEscape) {
    test::WindowHarness h;
    std::vector<test::WindowHarness::Step> steps;
    openAndEscapeTheFirstMenu(h, steps);
    steps.push_back([&] {
        // An open menu would take the L itself, so the menu must be gone before the key can say
        // anything about the window.
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        h.key(Qt::Key_L);  // "Lesen" in the board list
    });
    // "Lesen" is refused at the board list with this text. The box is thus the proof that the key
    // arrived and was acted on.
    steps.push_back([&] { expectBox(h, "Sie müssen im Inhaltsmodus sein!"); });
    h.run(std::move(steps));
}

// CTRL+Y and CTRL+E, which the PGP menu shows beside its entries, act as those entries,
// and say why where the entries are greyed.
struct PgpKeyRow {
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores
    // only, and no two rows may share one.
    const char* name;
    bool pgpDirectory;
    Qt::Key key;
    const char* box;  // the message shown, or nullptr: the entry's dialog opens
};

class PgpKeys : public testing::TestWithParam<PgpKeyRow> {};

TEST_P(PgpKeys, ActAsTheirMenuEntries) {
    const PgpKeyRow& row = GetParam();
    test::WindowHarness h;
    if (row.pgpDirectory) {
        // Stored before run, so the setting is in place when the key is handled. Without it both
        // keys are answered with the message about the missing PGP directory.
        h.storeSettings([&](SettingsFiles& f) { f.settings.pgpDirectory = h.dataDir() + "pgp/"; });
    }
    std::vector<test::WindowHarness::Step> steps;
    steps.push_back([&] { h.key(row.key, Qt::ControlModifier); });
    steps.push_back([&] {
        if (row.box != nullptr) {
            expectBox(h, QString::fromUtf8(row.box));
            return;
        }
        // The key request asks whom to ask from the EMail-Liste.
        ASSERT_NE(h.dialog(), nullptr) << "no dialog";
        h.key(Qt::Key_Escape);
    });
    h.run(std::move(steps));
}

// The first two rows show that the missing directory is reported for both keys. With a directory
// set, the keys differ at the board list: CTRL+E still needs an open message, while CTRL+Y needs
// none and opens its dialog.
INSTANTIATE_TEST_SUITE_P(
    Rows, PgpKeys,
    testing::Values(
        PgpKeyRow{"RequestWithoutPgp", false, Qt::Key_Y, "Kein PGP-Verzeichnis eingestellt"},
        PgpKeyRow{"DecryptWithoutPgp", false, Qt::Key_E, "Kein PGP-Verzeichnis eingestellt"},
        PgpKeyRow{"DecryptAtTheBoardList", true, Qt::Key_E, "Sie müssen eine Nachricht lesen!"},
        PgpKeyRow{"RequestAtTheBoardList", true, Qt::Key_Y, nullptr}),
    [](const testing::TestParamInfo<PgpKeyRow>& info) { return std::string(info.param.name); });

TEST(MainWindowFlow, CursorKeysScrollTheMessageAfterAMenuWasClosedWithEscape) {
    test::WindowHarness h;
    std::string body;
    // A hundred lines are more than the message area can show at once. A text that fitted would
    // leave nothing to scroll, and Down could not move the top line.
    for (int i = 0; i < 100; ++i) {
        body += "Zeile " + std::to_string(i) + "\r\n";
    }
    writeStore(h.dataDir(), {{"/T", {{"a@x", "Lang", body}}}});
    std::vector<test::WindowHarness::Step> steps;
    // Two Returns lead to the text: the one inside enterBoard opens the message list, the next one
    // opens the message under the caret.
    steps.push_back([&] { enterBoard(h, "/T"); });
    steps.push_back([&] { h.key(Qt::Key_Return); });
    steps.push_back([&] { ASSERT_EQ(h.app().viewLevel, ViewLevel::Message); });
    openAndEscapeTheFirstMenu(h, steps);
    steps.push_back([&] {
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(h.app().browser.viewTop, 0);
        h.key(Qt::Key_Down);
    });
    steps.push_back([&] {
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // The browser's own top line and the position the message area draws from are checked
        // separately, as the first could move without the second following.
        EXPECT_EQ(h.app().browser.viewTop, 1);
        EXPECT_EQ(h.mainWindow().messageArea()->area().scrollPos, 1);
    });
    h.run(std::move(steps));
}

// A desktop whose PNG viewer is named only by the cache of its data directory, and whose
// entry runs an interpreter with a recorder; the recorder writes its arguments into a
// named pipe. The received "picture" is a shell script that must never run.
TEST(MainWindowFlow, DarstellenOpensAPngWithTheViewerTheDesktopCacheNames) {
    test::TempDir desktop;
    const std::string share = desktop.path() + "share/";
    std::filesystem::create_directories(share + "mime");
    std::filesystem::create_directories(share + "applications");
    std::filesystem::create_directories(desktop.path() + "config");
    const std::string fifo = desktop.path() + "seen";
    // Opening a named pipe for reading waits until somebody opens it for writing. The test can
    // therefore wait for the viewer itself and needs no polling of a file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string recorder = desktop.path() + "recorder.sh";
    // Writes one argument per line, and the quoted "$@" keeps a path with spaces in one piece. The
    // redirection stands behind the whole loop, so the pipe is opened once and the reader meets
    // its end only after the last argument.
    test::writeFile(recorder, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + fifo + "\n");
    // The fields are weight, type and file name pattern: a name ending in .png is image/png with
    // weight 50.
    test::writeFile(share + "mime/globs2", "50:image/png:*.png\n");
    // The entry has no MimeType key, so it does not claim image/png itself; the link between the
    // two comes from the cache file written next. %f stands for the path of one file.
    test::writeFile(share + "applications/bild.desktop",
                    "[Desktop Entry]\nType=Application\nName=Bild\nExec=sh " + recorder + " %f\n");
    test::writeFile(share + "applications/mimeinfo.cache",
                    "[MIME Cache]\nimage/png=bild.desktop;\n");
    // The per-user and the system-wide variables all point into the temporary directory, so
    // viewers installed on the machine running the test play no part. The config directory stays
    // empty and holds no default application that could override the cache.
    const test::ScopedEnv dataHome("XDG_DATA_HOME", share.c_str());
    const test::ScopedEnv dataDirs("XDG_DATA_DIRS", share.c_str());
    const test::ScopedEnv configHome("XDG_CONFIG_HOME", (desktop.path() + "config").c_str());
    const test::ScopedEnv configDirs("XDG_CONFIG_DIRS", (desktop.path() + "config").c_str());
    // This file appears if the message's body is ever executed, as the script in it does nothing
    // but touch this path.
    const std::string ran = desktop.path() + "ran";
    // Built after the variables are set, so that the program sees them. Locals are destroyed in
    // reverse order, so it is also gone before they are restored and the directory is removed.
    test::WindowHarness h;
    writeStore(h.dataDir(),
               {{"/T", {{"p@x", "bild.png", "#!/bin/sh\ntouch " + ran + "\n", FLAG_BINARY}}}});
    h.run({
        [&] { enterBoard(h, "/T"); },
        [&] { h.key(Qt::Key_Return); },
        [&] {
            ASSERT_EQ(h.app().viewLevel, ViewLevel::Message);
            h.type("n");
        },
        [&] {
            // The text after << is evaluated only when the check fails, that is, when there is a
            // box to ask; with a null pointer the check passes and nothing is dereferenced.
            EXPECT_EQ(h.messageBox(), nullptr) << h.messageBox()->text().toStdString();
            // The read blocks until the recorder opens the pipe, so it runs on a thread of its own
            // and the wait can be limited to 20 seconds.
            auto seen = std::async(std::launch::async, [&] { return test::readFile(fifo); });
            if (seen.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
                // Without a writer the reading thread would hang, and seen.get() with it. Opening
                // the other end for a moment lets it go on, and closing it gives the end of file,
                // so get() returns an empty string. O_NONBLOCK makes this open fail at once if no
                // reader is there, hence the test of fd.
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // the reader goes
                if (fd >= 0) {
                    ::close(fd);
                }
                ADD_FAILURE() << "no viewer was started";
            }
            // Exactly one line is expected: the viewer got a single argument, the path of the file
            // written for the message.
            EXPECT_EQ(seen.get(), h.app().shownFile + "\n");
            EXPECT_NE(h.app().shownFile.find("bild.png"), std::string::npos);
        },
    });
    EXPECT_FALSE(std::filesystem::exists(ran));
}

// The desktop's opener finds no handler for the manual and ends at once, saying why on
// standard error: the window shows it instead of nothing happening.
TEST(MainWindowFlow, AManualOpenerThatFailsAtOnceSaysWhyInTheWindow) {
    test::TempDir desktop;
    const std::string opener = desktop.path() + "xdg-open";
    test::writeFile(opener, "#!/bin/sh\necho 'xdg-open: no method available' >&2\nexit 3\n");
    ASSERT_EQ(::chmod(opener.c_str(), 0700), 0);
    // Only this directory is searched for programs, so the script above is the one xdg-open that
    // can be found. It runs without a useful PATH, because /bin/sh is given in full and echo is
    // built into the shell.
    const test::ScopedEnv path("PATH", desktop.path().c_str());
    // Each variable is restored when its object dies, so the objects are kept in a vector that
    // outlives the harness; made inside the loop alone they would end with each round.
    std::vector<std::unique_ptr<test::ScopedEnv>> empty;
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
        empty.push_back(std::make_unique<test::ScopedEnv>(name, desktop.path().c_str()));
    }
    test::WindowHarness h;
    h.watchProgramEnds = true;
    h.run({
        [&] { h.menu(68); },
        [&] {
            ASSERT_NE(h.messageBox(), nullptr) << "nothing said";
            // The box joins the program's name with the line the script wrote to standard error,
            // without its line break.
            EXPECT_EQ(h.messageBox()->text().toStdString(),
                      "Programm xdg-open konnte nicht gestartet werden: "
                      "xdg-open: no method available");
            EXPECT_EQ(h.messageBox()->icon(), QMessageBox::Critical);
        },
    });
}

TEST(MainWindowFlow, HoldAndAllOldAtTheMessageRedrawTheMessageAndTheLocation) {
    test::WindowHarness h;
    writeStore(h.dataDir(), {{"/T", {{"a@x", "Eins"}, {"b@x", "Zwei"}}}});
    h.run({
        [&] { enterBoard(h, "/T"); },
        [&] {
            // The count goes from two new messages to one when the first is opened, and to none
            // after CTRL+R, while the message stays on screen throughout.
            EXPECT_EQ(locationLine(h), "/T (2 Einträge, 2 neue)");
            h.key(Qt::Key_Return);  // the first message
        },
        [&] {
            ASSERT_EQ(h.app().viewLevel, ViewLevel::Message);
            EXPECT_EQ(locationLine(h), "/T (2 Einträge, 1 neuer)");
            EXPECT_FALSE(anyLineHolds(shownLines(h), "archiviert"));
            h.type(",");
        },
        [&] {
            // The comma works as a switch: the first one holds the message and its line
            // "archiviert" appears, the second one at the end takes both back.
            EXPECT_TRUE(anyLineHolds(shownLines(h), "archiviert"));
            h.key(Qt::Key_R, Qt::ControlModifier);
        },
        [&] {
            EXPECT_EQ(h.app().viewLevel, ViewLevel::Message);
            EXPECT_EQ(locationLine(h), "/T (2 Einträge, keine neuen)");
            h.type(",");
        },
        [&] { EXPECT_FALSE(anyLineHolds(shownLines(h), "archiviert")); },
    });
}

TEST(MainWindowFlow, AMessageFiledIntoTheShownBoardIsCountedInTheLocation) {
    test::WindowHarness h;
    const std::string outgoing(OUTGOING_BOARD_NAME);
    writeStore(h.dataDir(), {{outgoing, {{"a@x", "Eins"}, {"b@x", "Zwei"}}}});
    h.run({
        [&] { enterBoard(h, outgoing); },
        [&] { h.key(Qt::Key_Return); },
        [&] {
            ASSERT_EQ(h.app().viewLevel, ViewLevel::Message);
            EXPECT_EQ(locationLine(h), outgoing + " (2 Einträge, 1 neuer)");
            h.menu(MENU_MAPS_BOARD_LIST);  // a request to the list service, queued here
        },
        [&] { expectBox(h, "Brettlistenanforderung wurde verschickt"); },
        [&] {
            EXPECT_EQ(h.app().viewLevel, ViewLevel::Message);
            // The queued request is itself a message in the outgoing board, and a new one: 2
            // entries become 3, and 1 new becomes 2. The message on screen has to remain the same
            // one.
            EXPECT_EQ(locationLine(h), outgoing + " (3 Einträge, 2 neue)");
            EXPECT_TRUE(anyLineHolds(shownLines(h), "Eins"));
        },
    });
}

TEST(MainWindowFlow, CommandsOnSelectedRowsSaySoWhenOnlyTheCaretIsThere) {
    struct Row {
        const char* name;
        bool inBoard;  // in the message list of /T, else in the board list
        Qt::Key key;
    };
    const Row rows[] = {
        {"Löschen (Delete) in the board list", false, Qt::Key_Delete},
        {"Löschen (C) in the board list", false, Qt::Key_C},
        {"Brettedit (R) in the board list", false, Qt::Key_R},
        {"Löschen (Delete) in a message list", true, Qt::Key_Delete},
        {"hold (,) in a message list", true, Qt::Key_Comma},
        {"archive (V) in a message list", true, Qt::Key_V},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A harness and a store for each row, so that nothing one command did can reach the next.
        // The steps refer to r and h and are run before this round of the loop ends.
        test::WindowHarness h;
        writeStore(h.dataDir(), {{"/T", {{"a@x", "Eins"}, {"b@x", "Zwei"}}}});
        std::vector<test::WindowHarness::Step> steps;
        if (r.inBoard) {
            steps.push_back([&] { enterBoard(h, "/T"); });
        } else {
            // Going into the board and back with Escape leaves the caret on the row of /T, with no
            // row selected.
            steps.push_back([&] {
                enterBoard(h, "/T");
                h.key(Qt::Key_Escape);
            });
        }
        steps.push_back([&] {
            ASSERT_EQ(h.app().viewLevel, r.inBoard ? ViewLevel::MessageList : ViewLevel::BoardList);
            // The caret stands on a row of /T; nothing is selected.
            QListView* list = h.mainWindow().list();
            ASSERT_TRUE(list->currentIndex().isValid());
            ASSERT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
            h.key(r.key);
        });
        steps.push_back([&] { expectBox(h, "Keine Zeilen aktiviert"); });
        steps.push_back([&] {
            EXPECT_EQ(h.messageBox(), nullptr);
            EXPECT_EQ(h.dialog(), nullptr);
            const std::optional<int> board = boardIndexByName(h.app().boards, "/T");
            ASSERT_TRUE(board.has_value());
            // Read again from the store instead of taken from the window, so that a message
            // deleted on disk would be noticed even if the list on screen still showed it.
            MessageList list;
            loadMessageList(h.app().ui, list, h.app().box.messageDir,
                            h.app().boards.boards[static_cast<std::size_t>(*board)]);
            ASSERT_EQ(recordCount(list), 2);
            if (r.inBoard) {
                // Records are numbered from 1, so two messages are 1 and 2.
                for (int n = 1; n <= 2; ++n) {
                    EXPECT_EQ(recordFlags(h.app().messageList, n) & FLAG_HELD, 0);
                }
            }
        });
        h.run(std::move(steps));
    }
}

TEST(MainWindowFlow, BoardsOrderedFromAMessageListLeaveItsBoardCurrent) {
    test::WindowHarness h;
    writeStore(h.dataDir(), {{"/T", {{"a@x", "Eins"}}}});
    // The box's list of boards: "/A" sorts before "/T", so saving the list moves /T.
    {
        // The inner block closes the stream, which writes the line out before the program is
        // started.
        std::ofstream list(h.dataDir() + mapsListFileName(0), std::ios::binary);
        list << "/A/NEU          Neues Brett\r\n";
    }
    h.run({
        [&] { enterBoard(h, "/T"); },
        [&] {
            ASSERT_EQ(h.app().viewLevel, ViewLevel::MessageList);
            h.menu(MENU_MAPS_ORDER);
        },
        [&] {
            auto* rows = h.control<QListWidget>(CH_LIST);
            ASSERT_NE(rows, nullptr);
            ASSERT_EQ(rows->count(), 1);
            // An item's rectangle is given in coordinates of the viewport, so the click has to go
            // there and not to the list widget around it.
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                              rows->visualItemRect(rows->item(0)).center());
            ASSERT_EQ(rows->selectedItems().size(), 1);
            h.key(Qt::Key_Return);  // OK
        },
        [&] { expectBox(h, "Sollen die Bretter direkt angelegt werden?"); },  // Ja
        [&] { expectBox(h, "Brettbestellungen wurden verschickt"); },
        [&] {
            const BoardTable& boards = h.app().boards;
            ASSERT_TRUE(boardIndexByName(boards, "/A/NEU").has_value());
            ASSERT_EQ(boards.boards[FIRST_USER_BOARD].name, "/A/NEU");  // the list was sorted
            // /T stood at FIRST_USER_BOARD until /A/NEU took that place and moved it one further.
            // If currentBoard had kept its old number, it would now name /A/NEU.
            EXPECT_EQ(boards.boards[static_cast<std::size_t>(h.app().currentBoard)].name, "/T");
            EXPECT_EQ(h.app().viewLevel, ViewLevel::MessageList);
            EXPECT_EQ(locationLine(h), "/T (1 Eintrag, 1 neuer)");
        },
    });
}

// Returns standard output only. If the program cannot be started the result is empty, and after 30
// seconds it is whatever has arrived by then.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(MainWindowFlow, PrintedLongLinesWrapAndStayOnThePage) {
    test::WindowHarness h;
    // 270 characters of numbered words, on one line.
    std::string longLine;
    // Each word takes 8 characters with its blank, as the numbers from 100 on keep three digits.
    // The loop stops at 33 words or 264 characters, since 264 + 8 is more than 270; six x then
    // fill the line up and are not counted as a word.
    for (int i = 0; longLine.size() + 8 <= 270; ++i) {
        longLine += "Wort" + std::to_string(100 + i) + " ";
    }
    const int words = static_cast<int>(longLine.size()) / 8;
    longLine.append(270 - longLine.size(), 'x');
    writeStore(h.dataDir(), {{"/T", {{"a@x", "Drucktest", "Anfang\r\n" + longLine + "\r\n"}}}});
    const QString pdf = QString::fromStdString(h.dataDir() + "druck.pdf");
    h.run({
        [&] { enterBoard(h, "/T"); },
        [&] { h.key(Qt::Key_Return); },
        [&] {
            ASSERT_EQ(h.app().viewLevel, ViewLevel::Message);
            h.key(Qt::Key_D);  // Drucken
        },
        [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Qt's own print dialog gives the field for the output file this object name. With a
            // path in it, accepting the dialog prints into that file and no printer is needed.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(name, nullptr);
            name->setText(pdf);
            dialog->accept();
        },
        [&] { EXPECT_EQ(h.messageBox(), nullptr) << "printing failed"; },
    });

    // Every word of the page with its box, in points.
    const QString boxes = run("pdftotext", {"-bbox", pdf, "-"});
    const QRegularExpression pageSize(R"re(<page width="([0-9.]+)")re");
    const QRegularExpressionMatch page = pageSize.match(boxes);
    // If pdftotext gave nothing, the test ends here and shows the start of what it did return.
    ASSERT_TRUE(page.hasMatch()) << boxes.left(300).toStdString();
    const double pageWidth = page.captured(1).toDouble();
    // The three groups are the word's top edge, its right edge and its text.
    const QRegularExpression word(
        R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    int printedWords = 0;
    // Words on one printed line share their top edge, so the number of different tops is the
    // number of lines. At some 70 characters a line, 270 characters need four; the check below
    // asks for at least three.
    std::set<QString> lineTops;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch w = it.next();
        // Checked for all words on the page, the headings and the run of x included: a line that
        // was not wrapped would have a right edge beyond the paper.
        EXPECT_LE(w.captured(2).toDouble(), pageWidth) << w.captured(3).toStdString();
        if (w.captured(3).startsWith(QStringLiteral("Wort"))) {
            ++printedWords;
            lineTops.insert(w.captured(1));
        }
    }
    EXPECT_EQ(printedWords, words);
    // Wrapped as on the 640-pixel screen: a line of some 70 characters.
    EXPECT_GE(lineTops.size(), 3u);
}

}  // namespace
}  // namespace lv
