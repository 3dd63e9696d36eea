// SPDX-License-Identifier: GPL-3.0-or-later
// A second export into the same target adds only what is new, keeps what the store has
// dropped since, and an export never changes the store, also while the program holds it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/instance_lock.h"
#include "export_fixture.h"
#include "platform/scripted/scripted_ui.h"
#include "store/boards.h"
#include "store/messages.h"

namespace lv::test {
namespace {

// Exports a store to a Maildir and to an mbox file and checks the reported counts, the messages
// read back and the marks they carry. One test changes the store between runs into the same
// targets, one compares the data directory before and after, and one files messages through the
// store's own functions to set flags and references directly. Each test loops over the same table
// of targets, so both formats have to meet the same expectations.
std::string plain(const std::string& mid, const std::vector<std::string>& boards) {
    std::vector<std::string> header{"MID: " + mid, "EDA: 20240523141500W+1", "ABS: anna@box.zer",
                                    "BET: Nachricht " + mid};
    for (const std::string& b : boards) header.push_back("EMP: " + b);
    return zcMessage(header, "Text von " + mid + "\r\n");
}

// One kind of export: the name readExport knows it by, the command line option, and the target's
// name below outDir().
struct Target {
    const char* format;
    const char* option;
    const char* name;
};
constexpr Target TARGETS[] = {{"maildir", "--maildir", "mail"}, {"mbox", "--mbox", "alles.mbox"}};

TEST(ExportIncremental, ASecondRunAddsOnlyNewMessagesAndKeepsDroppedOnes) {
    ExportStore store;
    ASSERT_EQ(store.import(plain("m1@a", {"/A"}) + plain("m2@a", {"/A"}) + plain("m3@a", {"/A"}) +
                           plain("p1@a", {"pia@punkt.boxp.zer"})),
              4);
    for (const Target& t : TARGETS) {
        const CliOutcome first = store.exportTo({t.option, store.outDir() + t.name});
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_NE(first.out.find("/A: 3 neu, 0 schon exportiert\n"), std::string::npos)
            << first.out;
    }
    // Two more, one of them in two boards; the first one dropped from the store.
    ASSERT_EQ(store.cli({"newboard", "/B"}).status, 0);
    // Two messages but three filed: m5 goes to both /A and /B and counts once for each.
    ASSERT_EQ(store.import(plain("m4@a", {"/A"}) + plain("m5@a", {"/A", "/B"})), 3);
    const CliOutcome deleted = store.cli({"delete", "/A", "1"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;

    for (const Target& t : TARGETS) {
        SCOPED_TRACE(t.format);
        const std::string target = store.outDir() + t.name;
        const CliOutcome second = store.exportTo({t.option, target});
        ASSERT_EQ(second.status, 0) << second.err;
        // /A now holds m2 to m5: m4 and m5 are new, m2 and m3 were exported by the first run. The
        // deleted m1 is in neither count.
        EXPECT_NE(second.out.find("/A: 2 neu, 2 schon exportiert\n"), std::string::npos)
            << second.out;
        EXPECT_NE(second.out.find("/B: 1 neu, 0 schon exportiert\n"), std::string::npos)
            << second.out;
        // Counted per board entry, not per message: m4 and m5 in /A and m5 in /B are the 3 new
        // ones, m2, m3 and the private p1 the 3 known ones.
        EXPECT_NE(second.out.find("Exportiert: 3 Nachrichten, 3 schon im Ziel\n"),
                  std::string::npos)
            << second.out;
        const std::vector<ReadMessage> read = readExport(t.format, target);
        // A multiset, because m5 has to appear twice with the same pair: each copy names both
        // boards. A set would hide a lost or a surplus copy. m1 is still expected, though the
        // store has dropped it.
        std::multiset<std::pair<std::string, std::string>> seen;
        for (const ReadMessage& m : read) seen.insert({m["x-zc-brett"], m["message-id"]});
        const std::multiset<std::pair<std::string, std::string>> expected{
            {"/A", "<m1@a>"}, {"/A", "<m2@a>"},    {"/A", "<m3@a>"},   {"", "<p1@a>"},
            {"/A", "<m4@a>"}, {"/A,/B", "<m5@a>"}, {"/A,/B", "<m5@a>"}};
        EXPECT_EQ(seen, expected);
        if (t.format == std::string("maildir")) {
            // Only the folder tells the two copies of m5 apart, so a repeated pair here means a
            // message was written twice.
            std::set<std::pair<std::string, std::string>> folders;
            for (const ReadMessage& m : read) folders.insert({m["folder"], m["message-id"]});
            EXPECT_EQ(folders.size(), read.size()) << "a message twice in one folder";
        }
        // Nothing has changed since the second run: 4 entries in /A, 1 in /B and 1 private make 6.
        const CliOutcome third = store.exportTo({t.option, target});
        EXPECT_NE(third.out.find("Exportiert: 0 Nachrichten, 6 schon im Ziel\n"), std::string::npos)
            << third.out;
    }
}

TEST(ExportIncremental, TheStoreStaysAsItIsWhileTheProgramHoldsIt) {
    ExportStore store;
    ASSERT_EQ(store.import(plain("m1@a", {"/A"}) + plain("p1@a", {"pia@punkt.boxp.zer"})), 2);
    InstanceLock program;
    ASSERT_TRUE(program.acquire(store.dataDir()));
    // Taken with the lock already held, so whatever acquiring it leaves in the data directory is
    // in both snapshots and only the exports can make a difference.
    const std::string before = directorySnapshot(store.dataDir());
    for (const Target& t : TARGETS) {
        const CliOutcome r = store.exportTo({t.option, store.outDir() + t.name});
        EXPECT_EQ(r.status, 0) << t.format << r.err;
        EXPECT_EQ(readExport(t.format, store.outDir() + t.name).size(), 2u) << t.format;
    }
    EXPECT_EQ(directorySnapshot(store.dataDir()), before);
}

// Read, held and answered marks as Maildir flags (F, R, S; new/ for the unread) and as
// the Status and X-Status lines of an mbox.
TEST(ExportIncremental, MarksBecomeMaildirAndMboxFlags) {
    ExportStore store;
    ScriptedUi ui;
    BoardTable table;
    const std::string listPath = boardListPath(store.dataDir(), 0);
    loadBoardList(ui, listPath, table);
    const int board = *createBoard(table, "/F", 0, timestampNow());
    const std::string messageDir = messageDirectory(store.dataDir(), 0);
    // Appends one message straight to the store, with flags and a reference of the caller's
    // choice. An ASSERT that fails in here leaves only the lambda, not the test; the missing
    // message then shows in the count of messages read.
    auto file = [&](int index, const std::string& mid, MessageFlags flags,
                    const std::string& reference = "") {
        IndexRecord r;
        r.messageId = mid;
        r.reference = reference;
        r.flags = flags;
        r.sender = "anna@box.zer";
        r.subject = mid;
        r.date = "20240523141500W+1";
        // The private copy goes to a person; the board's messages and the outgoing replies both
        // name /F.
        r.recipients = {index == BOARD_PRIVATE ? "anna@box.zer" : "/F"};
        ASSERT_TRUE(appendMessage(messageDir, table.boards[static_cast<std::size_t>(index)], r,
                                  "Text\r\n"));
    };
    const struct {
        const char* mid;
        // The flags of the message itself; the answered mark comes from other messages that refer
        // to it. So queued@f has no flag here and still expects R and A, because a reply to it is
        // filed as outgoing. receipt@f is also referred to, but by an automatic message, which
        // must not count as an answer.
        MessageFlags flags;
        const char* subdir;
        const char* maildirFlags;
        const char* mboxFlags;
    } rows[] = {
        {"unread@f", 0, "new", "", ""},         {"read@f", FLAG_READ, "cur", "S", "OR"},
        {"held@f", FLAG_HELD, "cur", "F", "F"}, {"answered@f", FLAG_READ, "cur", "RS", "AOR"},
        {"queued@f", 0, "cur", "R", "A"},       {"receipt@f", FLAG_READ, "cur", "S", "OR"},
    };
    for (const auto& r : rows) file(board, r.mid, r.flags);
    file(BOARD_PRIVATE, "copy@p", FLAG_READ | FLAG_OWN_COPY, "answered@f");
    file(BOARD_OUTGOING, "out@p", 0, "queued@f");
    file(BOARD_OUTGOING, "auto@p", FLAG_STAT_AUTO, "receipt@f");
    // The export is a process of its own and sees what is on disk, so the board list has to be
    // saved after the last append.
    ASSERT_TRUE(saveBoardList(listPath, table));

    for (const Target& t : TARGETS) {
        SCOPED_TRACE(t.format);
        const std::string target = store.outDir() + t.name;
        // Only /F is exported, yet the answered marks depend on messages in the private and
        // outgoing boards. Those must not turn up in the target, which the count below checks.
        ASSERT_EQ(store.exportTo({t.option, target, "/F"}).status, 0);
        const std::vector<ReadMessage> read = readExport(t.format, target);
        ASSERT_EQ(read.size(), std::size(rows));
        for (const auto& r : rows) {
            SCOPED_TRACE(r.mid);
            const ReadMessage* m = nullptr;
            // Looked up by id, since a Maildir gives its messages back in no fixed order.
            for (const ReadMessage& x : read)
                if (x["message-id"] == "<" + std::string(r.mid) + ">")
                    m = &x;
            ASSERT_NE(m, nullptr);
            if (t.format == std::string("maildir")) {
                EXPECT_EQ((*m)["subdir"], r.subdir);
                EXPECT_EQ((*m)["flags"], r.maildirFlags);
            } else {
                EXPECT_EQ((*m)["flags"], r.mboxFlags);
            }
        }
    }
}

}  // namespace
}  // namespace lv::test
