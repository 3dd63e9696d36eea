// SPDX-License-Identifier: GPL-3.0-or-later
// An export of thousands of messages, converted on several threads in windows, writes
// every message once, in the order of the board; a folder that cannot be made stops it
// with the boards before it in place and recorded, and the next run adds only the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "platform/scripted/scripted_ui.h"
#include "store/boards.h"
#include "store/messages.h"

namespace lv::test {
namespace {

// More than one window of conversion, so that windows and threads meet.
constexpr int MANY = 4500;

// Fills `names` with `count` messages each: every fifth without a message id, every
// seventh with a line the mbox form quotes, every eleventh read. Subjects are unique.
void fill(const ExportStore& store, const std::vector<std::string>& names, int count) {
    // Writes through the store's own functions within one append session instead of importing, so
    // the flags and the missing ids can be chosen freely.
    ScriptedUi ui;
    BoardTable table;
    const std::string listPath = boardListPath(store.dataDir(), 0);
    loadBoardList(ui, listPath, table);
    const std::string messageDir = messageDirectory(store.dataDir(), 0);
    std::vector<int> boards;
    // Indexes into table.boards, kept in the order of the names; the boards all exist before the
    // first message is appended.
    for (const std::string& name : names) boards.push_back(*createBoard(table, name, 0, 0));
    AppendSessionPtr session = openAppendSession(messageDir);
    for (std::size_t b = 0; b < names.size(); ++b) {
        for (int m = 0; m < count; ++m) {
            const std::string n = names[b] + "-" + std::to_string(m);
            IndexRecord r;
            // The board name goes in without its slash: message 7 of /V gets id7@V. Numbers 0, 5,
            // 10 and so on have no id, so an export has to tell them apart by something else.
            r.messageId = m % 5 == 0 ? "" : "id" + std::to_string(m) + "@" + names[b].substr(1);
            r.sender = "anna@box.zer (Anna M\x81ller)";
            r.subject = "Nachricht " + n;
            r.date = "20240523141500W+1";
            r.recipients = {names[b]};
            r.flags = m % 11 == 0 ? FLAG_READ : 0;
            // The From line comes second, so that a search for it can include the line break
            // before it. The other literal is split after \xE1 because the e would otherwise be
            // read as a further hex digit.
            const std::string body = m % 7 == 0 ? "Erste Zeile\r\nFrom here on " + n + "\r\n"
                                                : "Gr\x81\xE1"
                                                  "e, " +
                                                      n + "\r\n";
            ASSERT_TRUE(appendMessage(*session, table.boards[static_cast<std::size_t>(boards[b])],
                                      r, body));
        }
    }
    // The session is closed before the board list is saved, and its result is checked, so that a
    // failed write does not pass as a filled store.
    ASSERT_TRUE(closeAppendSession(std::move(session)));
    ASSERT_TRUE(saveBoardList(listPath, table));
}

std::vector<std::string> subjects(const std::vector<ReadMessage>& read) {
    std::vector<std::string> out;
    for (const ReadMessage& m : read) out.push_back(m["subject"]);
    return out;
}

// The subjects in the order fill appended them, which is the order of the board. As text they sort
// differently: "-10" comes before "-2".
std::vector<std::string> expectedSubjects(const std::string& board, int count) {
    std::vector<std::string> out;
    for (int m = 0; m < count; ++m) out.push_back("Nachricht " + board + "-" + std::to_string(m));
    return out;
}

TEST(ExportOrder, ThousandsOfMessagesComeOutOnceInBoardOrder) {
    ExportStore store;
    fill(store, {"/V"}, MANY);
    const std::vector<std::string> expected = expectedSubjects("/V", MANY);
    const struct {
        const char* format;
        const char* option;
        const char* name;
    } rows[] = {{"maildir", "--maildir", "mail/"}, {"mbox", "--mbox", "alles.mbox"}};
    for (const auto& t : rows) {
        SCOPED_TRACE(t.format);
        const std::string target = store.outDir() + t.name;
        const CliOutcome first = store.exportTo({t.option, target});
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_NE(first.out.find("/V: " + std::to_string(MANY) + " neu, 0 schon exportiert\n"),
                  std::string::npos)
            << first.out;
        const std::vector<ReadMessage> read = readExport(t.format, target);
        std::vector<std::string> got = subjects(read);
        if (t.format == std::string("maildir")) {
            // A Maildir has no order: every message once is what counts.
            std::sort(got.begin(), got.end());
            // A sorted copy, because the mbox row still needs the board's order. A doubled or a
            // lost message changes the list either way.
            std::vector<std::string> sorted = expected;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(got, sorted);
        } else {
            EXPECT_EQ(got, expected);
        }
        std::size_t quoted = 0;
        // Matches the line only as it was stored: with a quote mark left before From the text
        // would differ. The comparison adds 0 or 1 per message.
        for (const ReadMessage& m : read)
            quoted += m["body"].find("\nFrom here on ") != std::string::npos;
        // Rounded up, since message 0 has the line too: 4506 / 7 is 643, for the numbers 0, 7 and
        // so on to 4494.
        EXPECT_EQ(quoted, static_cast<std::size_t>((MANY + 6) / 7));
        // Messages without an id must be recognised here as well, or they would be counted as new.
        const CliOutcome again = store.exportTo({t.option, target});
        EXPECT_NE(again.out.find("Exportiert: 0 Nachrichten, " + std::to_string(MANY) +
                                 " schon im Ziel\n"),
                  std::string::npos)
            << again.out;
    }
}

TEST(ExportOrder, AFolderThatCannotBeMadeStopsTheExportAndTheNextRunAddsTheRest) {
    ExportStore store;
    constexpr int EACH = 300;
    fill(store, {"/A", "/B"}, EACH);
    const std::string target = store.outDir() + "mail/";
    // The stream below creates no directories, so the target has to exist first. With cur in it
    // the target also looks like a Maildir; a directory of other files is refused before anything
    // is written.
    std::filesystem::create_directories(target + "cur");
    // A file where the folder of /B goes.
    std::ofstream(target + ".B") << "kein Ordner";
    const CliOutcome failed = store.exportTo({"--maildir", target});
    EXPECT_NE(failed.status, 0);
    // The message may come on either stream, so both are searched; it has to name the folder that
    // failed.
    EXPECT_NE((failed.out + failed.err).find("Fehler beim Schreiben von " + target + ".B"),
              std::string::npos)
        << failed.out << failed.err;
    // Exactly the 300 messages of /A: the board before the failure is complete, and nothing of /B
    // has slipped in.
    EXPECT_EQ(subjects(readExport("maildir", target)).size(), static_cast<std::size_t>(EACH));
    // Maildir files are written in tmp and then moved, so a file left here would be an unfinished
    // delivery. Both the top folder and that of /A are checked.
    for (const char* folder : {"tmp", ".A/tmp"})
        EXPECT_TRUE(std::filesystem::is_empty(target + folder)) << folder;

    std::filesystem::remove(target + ".B");
    // The same command with the obstacle gone. 0 new in /A shows that the failed run recorded what
    // it had written; otherwise its 300 messages would be exported again.
    const CliOutcome rest = store.exportTo({"--maildir", target});
    ASSERT_EQ(rest.status, 0) << rest.err;
    EXPECT_NE(rest.out.find("/A: 0 neu, " + std::to_string(EACH) + " schon exportiert\n"),
              std::string::npos)
        << rest.out;
    // Sorted on both sides, as a Maildir has no order. The 600 subjects differ from each other, so
    // a message of /A written twice would make the lists unequal.
    std::vector<std::string> got = subjects(readExport("maildir", target));
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected = expectedSubjects("/A", EACH);
    const std::vector<std::string> b = expectedSubjects("/B", EACH);
    expected.insert(expected.end(), b.begin(), b.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace lv::test
