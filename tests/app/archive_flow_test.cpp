// SPDX-License-Identifier: GPL-3.0-or-later
// Archiving, resending, extracting and "Darstellen" as the user reaches them: keys,
// buttons, pop-up items and the menu, through the dispatcher.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "app/commands_extract.h"
#include "app/dispatch.h"
#include "compose/uucode.h"
#include "support/file_modes.h"
#include "system/services.h"
#include "view/browser.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// The number of entries of a directory.
std::size_t entriesIn(const std::string& dir) {
    std::size_t n = 0;
    // The iterator skips "." and ".." and does not descend, but it does return hidden files, so a
    // temporary file with a leading dot would be counted too.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

// Dispatching an event runs the command to its end, so a test queues the answers (dialog
// selections, pop-up items, file names) first, then dispatches, then looks at the recorded boxes
// and at the stored records. Record numbers start at 1, list rows and board indices at 0.
struct ArchiveFlow : ::testing::Test, test::StoreFixture {
    int board = -1;

    void SetUp() override {
        ui.setEventHandler([this](const Event& e) { dispatch(app, e); });
        board = addBoard("/T");
        PointData& p = app.settings.point;
        p.userName = "ANNA";
        p.boxName = "BOX";
        p.domain = ".de";
    }
    void openList(int index) {
        refreshCounts(app);
        app.viewLevel = ViewLevel::MessageList;
        openBoard(app, index);
        refreshView(app);
    }
    // The list row of record n of the shown board.
    int rowOf(int n) {
        // rowMessage holds the record number shown in each row, so the list must have been opened
        // before. A record that is not shown gives -1.
        const std::vector<int>& rows = app.browser.rowMessage;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == n) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Opens record n of board `index` at level 2.
    void read(int index, int n) {
        openList(index);
        // enterSelection acts on the row under the caret, so the caret is placed between opening
        // the list and entering the message.
        ui.setListCaret(rowOf(n));
        enterSelection(app);
        // A failed ASSERT in a helper returns from the helper alone; the calling test goes on, and
        // its later failures may only follow from this one.
        ASSERT_EQ(app.viewLevel, ViewLevel::Message);
        ASSERT_EQ(app.currentMessage, n);
    }
    void selectRows(const std::vector<int>& records) {
        std::vector<int> rows;
        for (int n : records) {
            rows.push_back(rowOf(n));
        }
        ui.setListSelection(rows);
    }
    // The body is the comment with the data right behind it, and commentLength marks the border:
    // with "Urlaub" it is 6, so the data starts at byte 6. Every message made here has the same
    // id, so tests tell them apart by record number.
    void addBinary(int index, const std::string& fileName, const std::string& comment,
                   const std::string& data) {
        IndexRecord r;
        r.arrival = test::AFTER;
        r.flags = FLAG_BINARY;
        r.recipients = {app.boards.boards[static_cast<std::size_t>(index)].name};
        r.sender = "hans@box.zer";
        r.messageId = "bin@x";
        r.subject = fileName;
        r.commentLength = static_cast<std::uint32_t>(comment.size());
        appendMessage(app.box.messageDir, app.boards.boards[static_cast<std::size_t>(index)], r,
                      comment + data);
    }
    // Loads a list of its own instead of looking at app.messageList, so the result is what the
    // store holds and not what the open view has changed in memory. Record 1 ends up at index 0.
    std::vector<IndexRecord> recordsOf(int index) {
        MessageList l;
        loadMessageList(ui, l, app.box.messageDir,
                        app.boards.boards[static_cast<std::size_t>(index)]);
        std::vector<IndexRecord> out;
        for (int n = 1; n <= recordCount(l); ++n) {
            IndexRecord r;
            decodeIndexRecord(recordBytes(l, n), r);
            out.push_back(r);
        }
        return out;
    }
    Event ch(int c, bool ctrl = false) { return {EventKind::Char, 0, KEY_NONE, c, ctrl}; }
    // The chooser's list rows, and the answer that picks row `k` by Return.
    void chooseByReturn(int k) {
        // Must be called before the dispatch that opens the chooser. Row 0 is the main archive, so
        // with one further archive board k = 1 picks that board.
        ui.queueDialogSelection(100, {k});
        ui.queueDialogEvent({DialogEventKind::Char, 100, '\r', {}});
    }
    std::size_t dialogsOpened() const { return ui.dialogs().size(); }
};

TEST_F(ArchiveFlow, WithoutArchiveBoardsTheMessageGoesToTheMainArchiveUnasked) {
    addMessage(board, {"a@x", "", "Eins", "hans@box.zer", test::AFTER, FLAG_READ | FLAG_HELD});
    read(board, 1);
    // The copy gets the time of archiving as its arrival, not the original's. The exact value
    // cannot be known beforehand, so it is bracketed between this reading and one taken after the
    // command.
    const PackedTimestamp before = timestampNow();
    dispatch(app, ch('v'));
    EXPECT_EQ(dialogsOpened(), 0u);
    EXPECT_TRUE(sawBox("Nachricht wurde archiviert"));
    const std::vector<IndexRecord> archived = recordsOf(BOARD_ARCHIVE);
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0].messageId, "a@x");
    EXPECT_GE(archived[0].arrival, before);
    EXPECT_LE(archived[0].arrival, timestampNow());
    // Masking with both flags and comparing with both demands that neither was lost in the copy; a
    // mere non-zero test would pass with one of them.
    EXPECT_EQ(archived[0].flags & (FLAG_READ | FLAG_HELD), FLAG_READ | FLAG_HELD);
    // Archiving copies: the source board still has its message.
    EXPECT_EQ(recordsOf(board).size(), 1u);
}

TEST_F(ArchiveFlow, NothingIsArchivedOutOfTheMainArchive) {
    addMessage(BOARD_ARCHIVE, {"a@x", "", "Eins"});
    read(BOARD_ARCHIVE, 1);
    dispatch(app, {EventKind::Button, 114});
    // The message put there by the test is the one record; a copy into the same board would make
    // it two.
    EXPECT_EQ(recordsOf(BOARD_ARCHIVE).size(), 1u);
    EXPECT_TRUE(sawBox("Aus dem Hauptarchiv wird nicht archiviert"));
}

TEST_F(ArchiveFlow, FourSelectedRowsGiveOneCountAndNoBoxPerMessage) {
    const int privat = addBoard(">> PRIVAT");
    addBoard(">> LISTE <liste@host.de>");  // a mailing-list board is no archive board
    for (const char* id : {"a@x", "b@x", "c@x", "d@x", "e@x"}) {
        addMessage(board, {id, "", id});
    }
    openList(board);
    selectRows({1, 2, 4, 5});
    chooseByReturn(1);
    // Boxes pile up over the whole test, so the count before the command is needed to show that
    // four messages add exactly one box.
    const std::size_t boxes = ui.boxes().size();
    dispatch(app, ch('V'));
    ASSERT_EQ(dialogsOpened(), 1u);
    const DialogForm& chooser = ui.dialogs()[0].form;
    EXPECT_EQ(chooser.title, "Archiv wählen (Klick oder Return)");
    // The main archive comes first and the mailing-list board is missing, although its name also
    // starts with ">>".
    EXPECT_EQ(chooser.controls[0].rows, (std::vector<std::string>{">> Hauptarchiv", ">> PRIVAT"}));
    ASSERT_EQ(ui.boxes().size(), boxes + 1);
    EXPECT_EQ(ui.boxes().back().text, "4 Nachrichten archiviert");
    std::vector<std::string> ids;
    for (const IndexRecord& r : recordsOf(privat)) {
        ids.push_back(r.messageId);
    }
    // Record 3, "c@x", was not selected and is left out; the others keep their order.
    EXPECT_EQ(ids, (std::vector<std::string>{"a@x", "b@x", "d@x", "e@x"}));
    EXPECT_TRUE(recordsOf(BOARD_ARCHIVE).empty());
    EXPECT_EQ(ui.unanswered(), 0);
}

TEST_F(ArchiveFlow, ChooserOffersEveryArchiveBoardAndCancelCopiesNothing) {
    std::vector<int> archives;
    // Fourteen boards and the main archive make fifteen rows. Row 0 is the main archive, so row
    // 14, picked below, is archives[13], the last one.
    for (int i = 0; i < 14; ++i) {
        archives.push_back(addBoard(">> ARCHIV " + std::to_string(10 + i)));
    }
    addMessage(board, {"a@x", "", "Eins"});
    // Archiving out of an archive board works, into another one.
    addMessage(archives[0], {"z@x", "", "Zwei"});
    read(archives[0], 1);
    ui.queueDialogSelection(100, {14});
    // Here a double click confirms the choice, where chooseByReturn sends a Return.
    ui.queueDialogEvent({DialogEventKind::DoubleClick, 100, 0, {}});
    ui.answerPopup(7);  // "Archivieren"
    dispatch(app, {EventKind::RightClick});
    ASSERT_EQ(dialogsOpened(), 1u);
    // The board being read is offered as well: the fifteen rows include archives[0].
    EXPECT_EQ(ui.dialogs()[0].form.controls[0].rows.size(), 15u);
    ASSERT_EQ(recordsOf(archives[13]).size(), 1u);
    EXPECT_EQ(recordsOf(archives[13])[0].messageId, "z@x");

    // The chooser is left in two ways, by its button and by closing the window, and neither may
    // copy anything.
    read(board, 1);
    ui.pressButton(101);  // "Abbruch"
    dispatch(app, ch('v'));
    ui.queueDialogEvent({DialogEventKind::Close, 0, 0, {}});
    dispatch(app, ch('v'));
    for (int index : archives) {
        // archives[0] still holds its own "z@x" and archives[13] the copy from the first half; the
        // other twelve must be empty. The conditional binds more loosely than ||, so 1u applies to
        // both of these boards.
        EXPECT_EQ(recordsOf(index).size(), index == archives[0] || index == archives[13] ? 1u : 0u);
    }
    EXPECT_TRUE(recordsOf(BOARD_ARCHIVE).empty());
}

TEST_F(ArchiveFlow, ArchivingIntoTheShownBoardKeepsTheListsFlagChanges) {
    const int privat = addBoard(">> PRIVAT");
    addMessage(privat, {"a@x", "", "Eins"});
    read(privat, 1);  // reading sets FLAG_READ in the list, not yet on disk
    // Row 1 is PRIVAT, the very board the message is being read from, so the copy is appended to
    // the index behind the open list.
    chooseByReturn(1);
    dispatch(app, ch('v'));
    const std::vector<IndexRecord> records = recordsOf(privat);
    ASSERT_EQ(records.size(), 2u);
    // The read mark existed only in memory when the command began. Finding it in the stored record
    // shows that it was saved and not overwritten by a reload; the open list must then count the
    // copy as well.
    EXPECT_NE(records[0].flags & FLAG_READ, 0);
    EXPECT_EQ(recordCount(app.messageList), 2);
    EXPECT_EQ(app.viewLevel, ViewLevel::Message);
}

TEST_F(ArchiveFlow, LevelsWhereArchivingMeansNothingSaySo) {
    dispatch(app, ch('v'));
    EXPECT_TRUE(sawBox("Funktioniert nur auf Inhalts- und Nachrichtenebene"));
    // One level further down the command does apply, but no row is selected, so the notice is a
    // different one.
    openList(board);
    dispatch(app, ch('v'));
    EXPECT_TRUE(sawBox("Keine Zeilen aktiviert"));
}

TEST_F(ArchiveFlow, EveryEntryPointAnswersAtTheBoardList) {
    // Key, button, pop-up item and menu entry of one command must give the same notice, so a row
    // differs from its neighbours mainly in the event. The pop-up rows also name the item that
    // answers the menu opened by the right click.
    struct Row {
        const char* name;
        Event event;
        int popup;  // -1: none
        std::string box;
    } rows[] = {
        {"KeyV", ch('v'), -1, "Funktioniert nur auf Inhalts- und Nachrichtenebene"},
        {"ButtonArchive",
         {EventKind::Button, 114},
         -1,
         "Funktioniert nur auf Inhalts- und Nachrichtenebene"},
        {"PopupArchive",
         {EventKind::RightClick},
         7,
         "Funktioniert nur auf Inhalts- und Nachrichtenebene"},
        {"KeyG", ch('g'), -1, "Funktioniert nur im Inhalts und Nachrichtenmodus"},
        {"ButtonExtract",
         {EventKind::Button, 109},
         -1,
         "Funktioniert nur im Inhalts und Nachrichtenmodus"},
        {"PopupExtract",
         {EventKind::RightClick},
         4,
         "Funktioniert nur im Inhalts und Nachrichtenmodus"},
        {"KeyN", ch('n'), -1, "Sie müssen die Datei lesen!"},
        {"ButtonShow", {EventKind::Button, 108}, -1, "Sie müssen die Datei lesen!"},
        {"KeyR", ch('r'), -1, "Keine Zeilen aktiviert"},
        {"ButtonBoardEdit", {EventKind::Button, 113}, -1, "Keine Zeilen aktiviert"},
        {"CtrlN", ch('N', true), -1, "Sie müssen die Nachricht lesen"},
        {"MenuResend", {EventKind::Menu, 40}, -1, "Sie müssen die Nachricht lesen"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The notice about missing selected rows is expected from some entries, so no selection
        // may be left over from the row before.
        ui.setListSelection({});
        if (r.popup >= 0) {
            ui.answerPopup(r.popup);
        }
        const std::size_t boxes = ui.boxes().size();
        dispatch(app, r.event);
        // Compared with the count taken just before, since earlier rows have left their boxes in
        // the same list. Exactly one new box means that the command gave its notice and did
        // nothing further that shows a box.
        ASSERT_EQ(ui.boxes().size(), boxes + 1);
        EXPECT_EQ(ui.boxes().back().text, r.box);
    }
    // Command 40, sent by the last row, stays available at the board list: it answers with a
    // notice instead of being disabled.
    EXPECT_TRUE(commandAvailable(app, 40));
    EXPECT_TRUE(commandAvailable(app, 52));
    EXPECT_EQ(ui.unanswered(), 0);
}

TEST_F(ArchiveFlow, ResendChecksTheSenderAndRenumbersTheId) {
    addMessage(board, {"1234567@PUNKT.de", "", "Eigene", "anna@box.de (Anna)"});
    addMessage(board, {"99@x", "", "Fremde", "hans@box.zer"});
    app.settings.settings.midCounter = 57;

    dispatch(app, ch('N', true));
    EXPECT_TRUE(sawBox("Sie müssen die Nachricht lesen"));

    read(board, 2);
    dispatch(app, ch('N', true));
    EXPECT_TRUE(sawBox("Sie sind nicht der Absender der Nachricht"));
    // Both refusals, one without an open message and one for a foreign sender, must leave the
    // outgoing board empty. The count of two further down depends on that.
    EXPECT_TRUE(recordsOf(BOARD_OUTGOING).empty());

    read(board, 1);
    // The answer decides about a new id, not about sending: yes gives the renumbered copy, no
    // sends the message again under its old id and leaves the counter alone. The second request
    // goes through the menu to cover that way in.
    ui.answerYesNo(true);
    dispatch(app, ch('N', true));
    ui.answerYesNo(false);
    dispatch(app, {EventKind::Menu, 40});
    EXPECT_TRUE(sawBox("Nachricht wurde nochmal verschickt"));
    const std::vector<IndexRecord> out = recordsOf(BOARD_OUTGOING);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].messageId, "5734567@PUNKT.de");
    EXPECT_EQ(out[1].messageId, "1234567@PUNKT.de");
    EXPECT_EQ(app.settings.settings.midCounter, 58);
    bool asked = false;
    // The question is looked for by kind, text and title together, because the box list also holds
    // the notices.
    for (const auto& b : ui.boxes()) {
        asked = asked || (b.kind == "yesno" && b.text == "Neue MessageID?" && b.title == "Frage");
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(ui.unanswered(), 0);
}

TEST_F(ArchiveFlow, ExtractingTwoMessagesNamedXFromTheList) {
    // The body is in the DOS code page, where 0x81 is "ü" and 0xE1 is "ß". The literal is split
    // after \xe1 because a hex escape takes in every hex digit that follows, so the "e" of the
    // word would become part of it.
    addMessage(board, {"a@x", "", "x", "hans@box.zer", test::AFTER, 0,
                       "Gr\x81\xe1"
                       "e\r\n"});
    addMessage(board, {"b@x", "", "x"});
    const std::string dir = tmp.path() + "export";
    std::filesystem::create_directories(dir);
    openList(board);
    selectRows({1, 2});
    // With two messages selected the answer is a directory, and the file names come from the
    // subjects.
    ui.answerFile(dir);
    dispatch(app, {EventKind::Button, 109});
    EXPECT_TRUE(sawBox("2 Dateien ausgelagert"));
    // Text is converted from the DOS code page.
    EXPECT_EQ(test::readFile(dir + "/x.txt"), "Grüße\r\n");
    // Both subjects are "x". The first message takes x.txt, so the second gets a digit in front of
    // the extension instead of overwriting it.
    EXPECT_EQ(test::readFile(dir + "/x0.txt"), "Hallo\r\n");
    // Written for the user: the umask's mode, not the store's private one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/x.txt").c_str(), &st), 0);
    // The umask can be read only by setting it, hence the two calls above, the second of which
    // puts it back. With a umask of 022 the expected mode is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(ArchiveFlow, ExtractingABinaryProposesItsNameAndLeavesTheCommentOut) {
    // The length is given because the data contains a zero byte; built from the bare literal, the
    // string would end after two bytes.
    addBinary(board, "Bild 1.jpeg", "Urlaub", std::string("\xff\xd8\0\x01", 4));
    addMessage(board, {"t@x", "", "Re: Treffen"});
    addMessage(board, {"e@x", "", ""});
    // One path is set without a trailing slash and the other with one. The proposals below must
    // have exactly one slash in either case.
    app.settings.settings.binaryExportPath = tmp.path() + "bin";
    app.settings.settings.asciiExportPath = tmp.path() + "txt/";
    const std::string target = tmp.path() + "bild.jpg";
    read(board, 1);
    ui.answerFile(target);
    dispatch(app, ch('g'));
    // The file holds the four data bytes; the six bytes of "Urlaub" in front of them are not
    // written.
    EXPECT_EQ(test::readFile(target), std::string("\xff\xd8\0\x01", 4));
    for (int n : {2, 3}) {
        read(board, n);
        ui.answerFile("");  // cancelled: nothing written
        dispatch(app, {EventKind::Button, 109});
    }
    // "Bild 1.jpeg" shows the blank replaced and the extension cut to three letters. In "Re:
    // Treffen" the colon and the blank each become an underscore, which gives two in a row. An
    // empty subject falls back to "noname".
    EXPECT_EQ(ui.saveProposals(), (std::vector<std::string>{tmp.path() + "bin/Bild_1.jpe",
                                                            tmp.path() + "txt/Re__Treffen.txt",
                                                            tmp.path() + "txt/noname.txt"}));
    EXPECT_EQ(ui.unanswered(), 0);
}

TEST_F(ArchiveFlow, ExtractionThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    addMessage(board, {"a@x", "", "x"});
    read(board, 1);
    // The directory "fehlt" is never created, so opening the file for writing must fail.
    const std::string missingDir = tmp.path() + "fehlt/x.txt";
    ui.answerFile(missingDir);
    dispatch(app, ch('g'));
    EXPECT_TRUE(sawBox("Fehler beim Schreiben von " + missingDir));
    EXPECT_FALSE(std::filesystem::exists(missingDir));
    // Two steps back, from the message over the list to the board list, where extracting gives the
    // notice about the level.
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'z'});
    dispatch(app, {EventKind::Char, 0, KEY_NONE, 'z'});
    dispatch(app, ch('g'));
    EXPECT_TRUE(sawBox("Funktioniert nur im Inhalts und Nachrichtenmodus"));
}

// "Auslagern" (G) onto a path that is already there: a regular file is replaced whole or
// stays as it was, whatever goes wrong; anything else is refused with a notice.
TEST_F(ArchiveFlow, ExtractingOverAnExistingTargetReplacesItOrLeavesItAsItWas) {
    namespace fs = std::filesystem;
    struct Row {
        const char* name;
        // Plants what lies at `path`; `outside` is a file a link may name.
        void (*plant)(const std::string& path, const std::string& outside);
        const char* notice;      // empty: written
        const char* bytesAfter;  // what `path` reads afterwards (through a link)
        int modeAfter;           // of the file `path` leads to, -1 = not looked at
    };
    // The modes 0640 and 0604 differ from the 0644 that a new file gets under a umask of 022, so a
    // mode carried over from the old file can be told from a fresh one. The lambdas capture
    // nothing, which lets them convert to the plain function pointer in Row.
    const Row rows[] = {
        {"existing writable file keeps its mode",
         [](const std::string& p, const std::string&) {
             test::writeFile(p, "alt");
             ::chmod(p.c_str(), 0640);
         },
         "", "Hallo\r\n", 0640},
        {"write-protected file is refused",
         [](const std::string& p, const std::string&) {
             test::writeFile(p, "alt");
             ::chmod(p.c_str(), 0444);
         },
         " ist schreibgeschützt und wird nicht überschrieben", "alt", 0444},
        {"link: the file it names is replaced, the link stays",
         [](const std::string& p, const std::string& outside) {
             test::writeFile(outside, "alt");
             ::chmod(outside.c_str(), 0604);
             fs::create_symlink(outside, p);
         },
         "", "Hallo\r\n", 0604},
        {"dangling link: the file it names is created",
         [](const std::string& p, const std::string& outside) { fs::create_symlink(outside, p); },
         "", "Hallo\r\n", -1},
        {"named pipe is refused",
         [](const std::string& p, const std::string&) { ::mkfifo(p.c_str(), 0600); },
         " ist keine normale Datei und wird nicht überschrieben", nullptr, -1},
        {"directory is refused",
         [](const std::string& p, const std::string&) { fs::create_directories(p + "/drin"); },
         " ist keine normale Datei und wird nicht überschrieben", nullptr, -1},
    };
    addMessage(board, {"a@x", "", "x"});
    int k = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row has a directory of its own, so that the single entry expected at the end is the
        // target itself. k is raised here already: the first row uses "ziel0" and "draussen1.txt".
        const std::string dir = tmp.path() + "ziel" + std::to_string(k++) + "/";
        fs::create_directories(dir);
        const std::string path = dir + "x.txt";
        const std::string outside = tmp.path() + "draussen" + std::to_string(k) + ".txt";
        r.plant(path, outside);
        // symlink_status looks at the link and not at what it names. A link replaced by a regular
        // file would therefore show up as a changed type.
        const auto kindBefore = fs::symlink_status(path).type();
        read(board, 1);
        ui.answerFile(path);
        dispatch(app, ch('g'));
        if (*r.notice != '\0') {
            EXPECT_TRUE(sawBox(path + r.notice));
        } else {
            // The path is new in every row, so a box from an earlier row cannot match here.
            EXPECT_FALSE(sawBox("Fehler beim Schreiben von " + path));
        }
        EXPECT_EQ(fs::symlink_status(path).type(), kindBefore);
        // The pipe and the directory have no bytes to compare; opening the pipe for reading would
        // even block, as nobody writes to it.
        if (r.bytesAfter != nullptr) {
            EXPECT_EQ(test::readFile(path), r.bytesAfter);
        }
        if (r.modeAfter >= 0) {
            // canonical resolves the link, so the mode checked is that of the file outside the
            // directory.
            EXPECT_EQ(test::modeOf(fs::canonical(path).string()), r.modeAfter);
        }
        EXPECT_EQ(entriesIn(dir), 1u);  // nothing written aside is left behind
        EXPECT_EQ(ui.unanswered(), 0);
    }
}

// A write that fails half-way (the file size limit is reached): the old file is whole.
TEST_F(ArchiveFlow, ExtractionThatFailsHalfWayLeavesTheOldFileWhole) {
    const std::string path = tmp.path() + "x.txt";
    test::writeFile(path, "alt");
    // The body has 8194 bytes, twice the limit of 4096 set below, so the write cannot be
    // completed.
    addMessage(board,
               {"a@x", "", "x", "hans@box.zer", test::AFTER, 0, std::string(8192, 'y') + "\r\n"});
    read(board, 1);
    // The entries are counted before the extraction. The same number in the child's line means
    // that no partly written file was left beside the old one. The text is matched as a regular
    // expression against the child's stderr, and it has no character with a special meaning there.
    const std::string expected = "said=1 old=alt entries=" + std::to_string(entriesIn(tmp.path()));
    // In a child: the limit and the ignored signal stay there.
    const auto extractUnderLimit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        // Exceeding the limit normally raises SIGXFSZ, which ends the process. As the signal is
        // ignored, the write returns an error instead, and that is the failure the program has to
        // handle.
        limit.rlim_cur = limit.rlim_max = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ui.answerFile(path);
        dispatch(app, ch('g'));
        const bool said = sawBox("Fehler beim Schreiben von " + path);
        std::fprintf(stderr, "said=%d old=%s entries=%zu\n", said ? 1 : 0,
                     test::readFile(path).c_str(), entriesIn(tmp.path()));
        // Ends the child at once, without exit handlers or destructors, so that it does not go on
        // into the rest of the test run.
        std::_Exit(0);
    };
    EXPECT_EXIT(extractUnderLimit(), ::testing::ExitedWithCode(0), expected);
}

// A desktop whose only known type, *.lvt, opens with a viewer that copies the file it is
// given into a named pipe the test reads.
struct ShowFlow : ArchiveFlow {
    std::string fifo;
    void SetUp() override {
        ArchiveFlow::SetUp();
        const std::string share = tmp.path() + "xdg/";
        std::filesystem::create_directories(share + "mime");
        std::filesystem::create_directories(share + "applications");
        // Weight, MIME type and pattern, separated by colons. This entry ties *.lvt to the type,
        // mimeapps.list ties the type to a desktop entry, and the entry's Exec line names the
        // viewer.
        test::writeFile(share + "mime/globs2", "50:application/x-lvtest:*.lvt\n");
        test::writeFile(share + "applications/mimeapps.list",
                        "[Default Applications]\napplication/x-lvtest=lvtest.desktop\n");
        const std::string viewer = tmp.path() + "viewer.sh";
        fifo = tmp.path() + "seen";
        // The pipe must exist before the viewer runs: the shell's redirection would otherwise
        // create a regular file of that name.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        test::writeFile(viewer, "#!/bin/sh\ncat \"$1\" > " + fifo + "\n");
        ::chmod(viewer.c_str(), 0700);
        test::writeFile(share + "applications/lvtest.desktop",
                        "[Desktop Entry]\nType=Application\nExec=" + viewer + " %f\n");
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME"}) {
            // The old value is noted before it is overwritten. An unset variable is noted as
            // empty, which the XDG base directory rules treat like an unset one.
            saved.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
            ::setenv(name, share.c_str(), 1);
        }
    }
    // DefaultApplicationFlow saves XDG_CONFIG_HOME a second time, when it already holds this
    // fixture's directory. Going backwards sets that value first and the original one last.
    void TearDown() override {
        // Latest first: a derived fixture may have set a variable again.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            ::setenv(it->first.c_str(), it->second.c_str(), 1);
        }
    }
    // What the viewer was handed, as it read it; fails when no viewer came.
    std::string seenByViewer() {
        // Opening the pipe blocks until a writer comes, and reading ends when the writer closes
        // it. That happens on another thread so that the wait can be given a limit.
        auto seen = std::async(std::launch::async, [this] { return test::readFile(fifo); });
        // Opening and closing the write end gives the blocked reader an end of file. Without that,
        // get() below would wait forever.
        if (seen.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the reader go.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // A non-blocking open for writing fails when nobody has the pipe open for reading;
            // then there is no descriptor to close.
            if (fd >= 0) {
                ::close(fd);
            }
            ADD_FAILURE() << "no viewer was started";
        }
        return seen.get();
    }
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(ShowFlow, BinaryGoesToTheViewerUnderABareNameAndStaysUntilTheNextShow) {
    // The data is itself a shell script that would create the file "ran". If that file is missing
    // at the end, the attachment was not executed.
    const std::string script = "#!/bin/sh\ntouch " + tmp.path() + "ran\n";
    // The name carries directory parts and a blank. Only the last component may be used, with the
    // blank replaced: "Run_Me.lvt" inside the directory for decoded files.
    addBinary(board, "../../lv.bat/../Run Me.lvt", "Kommentar", script);
    addMessage(board, {"t@x", "", "Ohne Datei"});
    read(board, 1);
    dispatch(app, ch('n'));
    // Waits for the viewer to finish reading. Equality also shows that the comment was not written
    // in front of the data.
    EXPECT_EQ(seenByViewer(), script);
    // A copy, because the next show clears app.shownFile and the test still has to check that this
    // file is gone.
    const std::string shown = app.shownFile;
    EXPECT_EQ(shown, tmp.path() + DECODED_DIRECTORY + "Run_Me.lvt");
    ASSERT_TRUE(fileExistsLong(shown));
    struct stat st {};
    ASSERT_EQ(::stat(shown.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);  // never made runnable
    EXPECT_FALSE(fileExistsLong(tmp.path() + "ran"));
    EXPECT_FALSE(fileExistsLong(tmp.path() + "lv.bat"));

    // A text message without an encoded file: the decoder's message, nothing started,
    // and the file of the last show is gone.
    read(board, 2);
    dispatch(app, {EventKind::Button, 108});
    EXPECT_TRUE(sawBox("Nachricht ist weder mit UUENCODE noch BASE64 kodiert"));
    EXPECT_FALSE(fileExistsLong(shown));
    EXPECT_TRUE(app.shownFile.empty());
}

TEST_F(ShowFlow, EncodedFileOfATextMessageAndTypesWithoutViewer) {
    const std::string data = "Inhalt\n";
    // The encoded part stands behind ordinary text. The viewer must get the decoded data alone,
    // without the "Hallo" line.
    addMessage(board, {"u@x", "", "Anhang", "hans@box.zer", test::AFTER, 0,
                       "Hallo\r\n" + uuencodeText("bild.lvt", data) + "\r\n"});
    addMessage(board, {"v@x", "", "Anhang", "hans@box.zer", test::AFTER, 0,
                       uuencodeText("bild.zzq", data)});
    addBinary(board, "prog.exe", "", "MZ");
    addBinary(board, "README", "", "text");
    read(board, 1);
    dispatch(app, ch('n'));
    EXPECT_EQ(seenByViewer(), data);
    EXPECT_TRUE(fileExistsLong(app.shownFile));

    read(board, 2);
    dispatch(app, ch('n'));
    EXPECT_TRUE(sawBox("Filetyp unbekannt von: .ZZQ"));
    // The name of an encoded file is put in capitals, as the notice shows, so the check uses that
    // spelling. The binary message below keeps its name as it is.
    EXPECT_FALSE(fileExistsLong(tmp.path() + DECODED_DIRECTORY + "BILD.ZZQ"));

    read(board, 3);
    dispatch(app, ch('n'));
    EXPECT_TRUE(sawBox("Filetyp unbekannt von: .exe"));
    EXPECT_FALSE(fileExistsLong(tmp.path() + DECODED_DIRECTORY + "prog.exe"));

    read(board, 4);
    dispatch(app, ch('n'));
    // Without a dot there is no extension to report, so the notice gives the whole name.
    EXPECT_TRUE(sawBox("Filetyp unbekannt von: README"));

    openList(board);
    dispatch(app, ch('n'));
    EXPECT_TRUE(sawBox("Sie müssen die Datei lesen!"));
}

// The received file is a shell script; every desktop entry below starts a recorder that
// writes the arguments it got, one a line, into the named pipe.
struct ExecLineFlow : ShowFlow {
    std::string recorder;
    std::string script;
    void SetUp() override {
        ShowFlow::SetUp();
        // The blank in the name is intended: the Exec lines must quote the path, and a command
        // line split at blanks without regard to quotes would not find the recorder.
        recorder = tmp.path() + "mein recorder.sh";
        // One argument a line makes the borders between arguments visible: a path wrongly split at
        // a blank would take two lines.
        test::writeFile(recorder, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                      fifo + "\n");
        ::chmod(recorder.c_str(), 0700);
        script = "#!/bin/sh\ntouch " + tmp.path() + "ran\n";
    }
    std::string desktopFile() { return tmp.path() + "xdg/applications/lvtest.desktop"; }
};

TEST_F(ExecLineFlow, TheWholeExecLineRunsAndTheReceivedFileIsOnlyAnArgument) {
    struct Row {
        const char* name;
        std::string entry;                  // the lines after [Desktop Entry]
        std::vector<std::string> expected;  // FILE, URL and DESKTOP stand for those paths
    };
    const std::string r = recorder;
    // The backslashes pass three levels. In the third row the C++ literal \\\\\" puts two
    // backslashes and a quote into the file, the desktop entry's string rules make that one
    // backslash and a quote, and the quoting rules of Exec leave the quote alone. The argument is
    // thus: a "b" $c. In the same way %% becomes a single percent sign.
    const Row rows[] = {
        {"Interpreter", "Exec=sh \"" + r + "\" %f\n", {"FILE"}},
        {"EnvWrapper", "Exec=env LV_VIEW=1 sh \"" + r + "\" --datei=%f\n", {"--datei=FILE"}},
        {"QuotesEscapesAndUrl",
         "Exec=\"" + r + "\" \"a \\\\\"b\\\\\" \\\\$c\" 100%% %U\n",
         {"a \"b\" $c", "100%", "URL"}},
        {"IconNameAndLocation",
         "Name=Bildbetrachter\nIcon=bild\nExec=sh \"" + r + "\" %i %c %k %F\n",
         {"--icon", "bild", "Bildbetrachter", "DESKTOP", "FILE"}},
        {"DeprecatedCodesVanish", "Exec=sh \"" + r + "\" %d %m %f\n", {"FILE"}},
    };
    // One message for each row, all added before the first is read; row n then reads record n.
    for (const Row& row : rows) {
        addBinary(board, "bild.lvt", "", script);
    }
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The entry is rewritten between two shows of the same program run, so it must be read
        // anew for each show.
        test::writeFile(desktopFile(), "[Desktop Entry]\nType=Application\n" + row.entry);
        read(board, ++n);
        dispatch(app, ch('n'));
        const std::string seen = seenByViewer();
        const std::string file = app.shownFile;
        ASSERT_EQ(file.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789/._-"),
                  std::string::npos)
            << "the URL below is the path itself";
        std::string expected;
        // The word is a copy because the placeholder in it is replaced: "--datei=FILE" becomes
        // "--datei=" followed by the path of the shown file.
        for (std::string word : row.expected) {
            for (const auto& [name, value] : {std::pair<std::string, std::string>{"FILE", file},
                                              {"URL", "file://" + file},
                                              {"DESKTOP", desktopFile()}}) {
                const std::size_t at = word.find(name);
                if (at != std::string::npos) {
                    word.replace(at, name.size(), value);
                }
            }
            expected += word + "\n";
        }
        EXPECT_EQ(seen, expected);
    }
    EXPECT_FALSE(fileExistsLong(tmp.path() + "ran"));
}

TEST_F(ExecLineFlow, AnExecLineWithAnOpenQuoteStartsNothing) {
    // The quote before sh is never closed. The entry then counts as unusable, and the type is
    // reported as if it had no viewer.
    test::writeFile(desktopFile(),
                    "[Desktop Entry]\nType=Application\nExec=\"sh " + recorder + " %f\n");
    addBinary(board, "bild.lvt", "", script);
    read(board, 1);
    dispatch(app, ch('n'));
    EXPECT_TRUE(sawBox("Filetyp unbekannt von: .lvt"));
    EXPECT_FALSE(fileExistsLong(tmp.path() + "ran"));
}

// Configuration and data directories of their own, and three installed viewers A, B and
// C that record who they are; each row writes the lists it names and nothing else.
struct DefaultApplicationFlow : ExecLineFlow {
    void SetUp() override {
        ExecLineFlow::SetUp();
        // The default and the entry set up by the base fixtures would answer for the type in every
        // row, so both are removed.
        std::filesystem::remove(tmp.path() + "xdg/applications/mimeapps.list");
        std::filesystem::remove(desktopFile());
        for (const char* dir : {"cfg", "etc", "home/applications/vendor"}) {
            std::filesystem::create_directories(tmp.path() + dir);
        }
        // Each viewer passes its letter in front of the file, so the first recorded line tells
        // which one was started. C lies in a subdirectory, which becomes part of its id:
        // vendor/c.desktop is "vendor-c.desktop".
        for (const auto& [id, letter] : std::vector<std::pair<std::string, std::string>>{
                 {"xdg/applications/a.desktop", "A"},
                 {"xdg/applications/b.desktop", "B"},
                 {"home/applications/vendor/c.desktop", "C"}}) {
            test::writeFile(tmp.path() + id, "[Desktop Entry]\nType=Application\nExec=sh \"" +
                                                 recorder + "\" " + letter + " %f\n");
        }
        // Each kind of directory gets its own place, so a row can put a list at one exact level:
        // "cfg" and "home" belong to the user, "etc" and "xdg" to the system. The desktop name
        // LVTest in lower case gives the file name lvtest-mimeapps.list.
        env.emplace_back("XDG_CONFIG_HOME", tmp.path() + "cfg");
        env.emplace_back("XDG_CONFIG_DIRS", tmp.path() + "etc");
        env.emplace_back("XDG_DATA_HOME", tmp.path() + "home");
        env.emplace_back("XDG_DATA_DIRS", tmp.path() + "xdg");
        env.emplace_back("XDG_CURRENT_DESKTOP", "LVTest:GNOME");
        for (const auto& [name, value] : env) {
            saved.emplace_back(name, std::getenv(name.c_str()) ? std::getenv(name.c_str()) : "");
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    std::vector<std::pair<std::string, std::string>> env;
};

TEST_F(DefaultApplicationFlow, FoundInTheOrderOfTheDesktop) {
    const std::string type = "application/x-lvtest=";
    const std::string cache = "xdg/applications/mimeinfo.cache";
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* viewer;  // "" = none: the type counts as unknown
    };
    // Where a row has two lists, they mostly name different viewers, so the letter tells which
    // list won. In AnyDefaultBeforeAnyAssociation the user's own directory only adds A, while the
    // system's configuration makes B the default: B wins although its list lies at a lower level.
    const Row rows[] = {
        {"CacheOnly", {{cache, "[MIME Cache]\n" + type + "b.desktop;a.desktop;\n"}}, "B"},
        {"UserDefaultBeforeTheCache",
         {{"cfg/mimeapps.list", "[Default Applications]\n" + type + "a.desktop\n"},
          {cache, "[MIME Cache]\n" + type + "b.desktop;\n"}},
         "A"},
        {"RemovedHidesTheCache",
         {{"cfg/mimeapps.list", "[Removed Associations]\n" + type + "b.desktop;\n"},
          {cache, "[MIME Cache]\n" + type + "b.desktop;a.desktop;\n"}},
         "A"},
        {"DesktopSpecificListFirst",
         {{"cfg/lvtest-mimeapps.list", "[Default Applications]\n" + type + "b.desktop\n"},
          {"cfg/mimeapps.list", "[Default Applications]\n" + type + "a.desktop\n"}},
         "B"},
        {"UninstalledDefaultIsPassedOver",
         {{"cfg/mimeapps.list", "[Default Applications]\n" + type + "weg.desktop;b.desktop;\n"}},
         "B"},
        {"AnyDefaultBeforeAnyAssociation",
         {{"home/applications/mimeapps.list", "[Added Associations]\n" + type + "a.desktop;\n"},
          {"etc/mimeapps.list", "[Default Applications]\n" + type + "b.desktop\n"}},
         "B"},
        {"AddedAssociationBeforeTheCache",
         {{"home/applications/mimeapps.list", "[Added Associations]\n" + type + "b.desktop;\n"},
          {cache, "[MIME Cache]\n" + type + "a.desktop;\n"}},
         "B"},
        {"OldDefaultsList",
         {{"xdg/applications/defaults.list", "[Default Applications]\n" + type + "b.desktop\n"},
          {cache, "[MIME Cache]\n" + type + "a.desktop;\n"}},
         "B"},
        {"IdOfANestedEntry",
         {{"cfg/mimeapps.list", "[Default Applications]\n" + type + "vendor-c.desktop\n"}},
         "C"},
        {"EverythingRemoved",
         {{"cfg/mimeapps.list", "[Removed Associations]\n" + type + "a.desktop;b.desktop;\n"},
          {cache, "[MIME Cache]\n" + type + "a.desktop;b.desktop;\n"}},
         ""},
    };
    for (const Row& row : rows) {
        addBinary(board, "bild.lvt", "", script);
    }
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The lists exist only while their row runs and are removed below; a leftover cache or
        // default would decide the next row.
        for (const auto& [path, text] : row.files) {
            test::writeFile(tmp.path() + path, text);
        }
        read(board, ++n);
        dispatch(app, ch('n'));
        if (*row.viewer == '\0') {
            EXPECT_TRUE(sawBox("Filetyp unbekannt von: .lvt"));
        } else {
            // Two recorded lines are expected, the viewer's letter and then the path of the shown
            // file as its only other argument.
            EXPECT_EQ(seenByViewer(), std::string(row.viewer) + "\n" + app.shownFile + "\n");
        }
        for (const auto& [path, text] : row.files) {
            std::filesystem::remove(tmp.path() + path);
        }
    }
    EXPECT_FALSE(fileExistsLong(tmp.path() + "ran"));
}

TEST(ViewerFileName, BareAndShortWithItsExtension) {
    // The limit is 100 characters with the extension included: of 10000 letters 96 remain, and
    // ".pdf" takes the other four. Without an extension all 100 go to the name.
    EXPECT_EQ(viewerFileName(std::string(10000, 'a') + ".pdf"), std::string(96, 'a') + ".pdf");
    EXPECT_EQ(viewerFileName(std::string(300, 'a')), std::string(100, 'a'));
}

}  // namespace
}  // namespace lv
