// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <map>

#include "sort_fixture.h"
#include "system/services.h"
#include "zconnect/sort_filing.h"

namespace lv::test {
namespace {

using Sort = SortFixture;

// Runs sortBuffer over hand-built buffers and checks boards, saved board list, protocol and
// message boxes. Usually message() makes the bytes, writeBuffer() stores them, sortBuffer() works
// on them through ctx, and filed() or filedByName() reads the result from disk. Boards, settings
// and callbacks have to be set before the sort. Saving sorts the board table, so an index taken
// earlier may afterwards belong to another board, and several tests look boards up by name again.
// The sender filter and the mailing list table are also tested without a buffer.
const std::string kDefect(kDefectiveBufferText);

TEST_F(Sort, MessageToTwoBoardsIsFiledIntoBothWithItsOwnBody) {
    const int a = addBoard("/A");
    const int b = addBoard("/B");
    // The second recipient is written /b and has to find the board /B. The first message is filed
    // twice and the second once, which makes three filings from two messages.
    const std::string path = writeBuffer(
        "puffer", message({"EMP: /A", "EMP: /b", "ABS: x@y", "MID: m1"}, "Koerper\r\n") +
                      message({"EMP: /B", "ABS: x@y", "MID: m2"}, "zwei"));
    const SortResult result = sortBuffer(ctx, path);
    EXPECT_EQ(result.status, SortStatus::Sorted);
    EXPECT_EQ(result.messages, 2);
    EXPECT_EQ(result.filings, 3);
    const auto inA = filedByName("/A");
    ASSERT_EQ(inA.size(), 1u);
    EXPECT_EQ(inA[0].body, "Koerper\r\n");
    const auto inB = filedByName("/B");
    ASSERT_EQ(inB.size(), 2u);
    EXPECT_EQ(inB[0].body, "Koerper\r\n");
    EXPECT_EQ(inB[0].record.bodyOffset, 0u);
    EXPECT_EQ(inB[1].body, "zwei");
    // Bodies lie one after the other in a board's body file. "Koerper\r\n" has 9 bytes, so the
    // next body starts at 9.
    EXPECT_EQ(inB[1].record.bodyOffset, 9u);
    EXPECT_TRUE(boxTexts().empty());
    (void)a;
    (void)b;
}

TEST_F(Sort, RecordCarriesTheHeaderFields) {
    const std::string path = writeBuffer("puffer", message({"EMP: /A",
                                                            "EMP: b@c (B)",
                                                            "ABS: x@y (X Y)",
                                                            "MID: m1",
                                                            "BEZ: r1",
                                                            "BET: Betreff",
                                                            "EDA: 19990201134507W+1",
                                                            "ANTWORT-AN: z@y",
                                                            "DISKUSSION-IN: /D",
                                                            "ROT: r!s",
                                                            "KOM: 3",
                                                            "POST: Weg 1",
                                                            "TELEFON: 0123",
                                                            "ORG: Verein",
                                                            "MAILER: M",
                                                            "PGP-SIG: sig",
                                                            "PGP-ID: id",
                                                            "PGP-PUBLIC-KEY: key",
                                                            "TYP: BIN",
                                                            "FILE: bild.gif"},
                                                           "BIN\0ARY"));
    addBoard("/A");
    sortBuffer(ctx, path);
    const auto inA = filedByName("/A");
    ASSERT_EQ(inA.size(), 1u);
    const IndexRecord& r = inA[0].record;
    // Recipients are stored without their real name, while the sender below keeps his.
    EXPECT_EQ(r.recipients, (std::vector<std::string>{"/A", "b@c"}));
    EXPECT_EQ(r.sender, "x@y (X Y)");
    EXPECT_EQ(r.messageId, "m1");
    EXPECT_EQ(r.reference, "r1");
    // With a FILE line the file name takes the place of the subject, and the BET text moves to the
    // description.
    EXPECT_EQ(r.subject, "bild.gif");
    EXPECT_EQ(r.description, "Betreff");
    EXPECT_EQ(r.date, "19990201134507W+1");
    EXPECT_EQ(r.replyTo, "z@y");
    EXPECT_EQ(r.discussion, "/D");
    EXPECT_EQ(r.route, "r!s");
    EXPECT_EQ(r.commentLength, 3u);
    // The EXTRA_ constants count from 1 and the array from 0, hence the - 1.
    EXPECT_EQ(r.extra[EXTRA_POSTAL_ADDRESS - 1], "Weg 1");
    EXPECT_EQ(r.extra[EXTRA_TELEPHONE - 1], "0123");
    EXPECT_EQ(r.extra[EXTRA_ORGANISATION - 1], "Verein");
    EXPECT_EQ(r.extra[EXTRA_MAILER - 1], "M");
    EXPECT_EQ(r.extra[EXTRA_SIGNATURE - 1], "sig");
    // The header has both PGP-ID and PGP-PUBLIC-KEY, but the record is expected to leave these two
    // places empty.
    EXPECT_EQ(r.extra[EXTRA_PGP_ID - 1], "");
    EXPECT_EQ(r.extra[EXTRA_PGP_KEY - 1], "");
    // An exact comparison: TYP gives the binary flag and PGP-SIG the signed one, and the public
    // key line adds none.
    EXPECT_EQ(r.flags, FLAG_BINARY | FLAG_SIGNED);
    EXPECT_NE(r.arrival, 0u);
    // The mail recipient went to the private mailbox.
    EXPECT_EQ(filed(BOARD_PRIVATE).size(), 1u);
}

struct FlagRow {
    const char* name;
    std::string line;
    MessageFlags flags;
};

class SortFlags : public SortFixture, public testing::WithParamInterface<FlagRow> {};

// Each row adds one line to the same message. The flags are compared as a whole, so a line that
// set a further flag would fail too.
TEST_P(SortFlags, FollowTheHeader) {
    addBoard("/A");
    sortBuffer(ctx, writeBuffer("p", message({"EMP: /A", "MID: m", GetParam().line}, "x")));
    const auto inA = filedByName("/A");
    ASSERT_EQ(inA.size(), 1u);
    EXPECT_EQ(inA[0].record.flags, GetParam().flags);
}

// Some lines count by being there and others by their value: PGP-KEY-AVAIL needs no value and TYP
// marks a message as binary even with TEXT, whereas an empty PGP-SIG is no signature.
INSTANTIATE_TEST_SUITE_P(Rows, SortFlags,
                         testing::Values(FlagRow{"Typ", "TYP: TEXT", FLAG_BINARY},
                                         FlagRow{"KeyAvail", "PGP-KEY-AVAIL:", FLAG_KEY_AVAILABLE},
                                         FlagRow{"Iso1", "CHARSET: ISO1", FLAG_CHARSET_ISO1},
                                         FlagRow{"Signed", "PGP-SIG: s", FLAG_SIGNED},
                                         FlagRow{"EmptySignature", "PGP-SIG:", 0},
                                         FlagRow{"Crypt", "CRYPT: PGP", FLAG_ENCRYPTED},
                                         FlagRow{"ReceiptRequestIsNoFlag", "EB:", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sort, CrosspostToUnknownBoardNeedsTheSetting) {
    addBoard("/BEKANNT");
    // Two recipients make this a crosspost. One board is known, the other not, and the setting
    // decides only about the unknown one.
    const std::string buffer = message({"EMP: /BEKANNT", "EMP: /neu", "MID: m"}, "x");
    ctx.settings.createCrossposts = false;
    sortBuffer(ctx, writeBuffer("p1", buffer));
    EXPECT_FALSE(boardIndexByName(boards, "/NEU"));
    EXPECT_EQ(filedByName("/BEKANNT").size(), 1u);

    ctx.settings.createCrossposts = true;
    // The same message again. /BEKANNT holds it already, so this run matters for the new board
    // alone.
    sortBuffer(ctx, writeBuffer("p2", buffer));
    const auto created = boardIndexByName(boards, "/NEU");
    ASSERT_TRUE(created);
    const Board& board = boards.boards[static_cast<std::size_t>(*created)];
    // The test sets no hold time, so this is the value the sort settings start with.
    EXPECT_EQ(board.holdDays, 14);
    EXPECT_EQ(board.comment, "erstellt am: " + formatDate(timestampNow()));
    EXPECT_EQ(filedByName("/NEU").size(), 1u);
}

struct NoBoardRow {
    const char* name;
    std::vector<std::string> recipients;
    int filings;
    // Lists the boards by name because the save puts the table in order: /ALT/ is added after /OK
    // and still comes first.
    std::vector<std::string> boardsAfter;  // user boards after the sort, in the saved order
};

class SortNoBoard : public SortFixture, public testing::WithParamInterface<NoBoardRow> {};

// A recipient with an empty level names no board: none is created for it and the message
// is not filed for it, as for any recipient without a target; no notice.
TEST_P(SortNoBoard, RecipientWithAnEmptyLevel) {
    addBoard("/OK");
    // A board of such a name from an older store is no target either.
    Board old;
    old.name = "/ALT/";
    old.boardId = boards.nextBoardId++;
    boards.boards.push_back(old);
    // The board was pushed into the table directly, past createBoard(), so the name look-up does
    // not know it until it is built anew.
    invalidateBoardLookup(boards);
    // Switched on so that a missing board cannot be put down to the setting: only the form of the
    // name stands in the way.
    ctx.settings.createCrossposts = true;
    std::string header;
    for (const std::string& r : GetParam().recipients) header += "EMP: " + r + "\r\n";
    // The recipients come in front of what message() builds, and together they form one header.
    const SortResult result =
        sortBuffer(ctx, writeBuffer("puffer", header + message({"ABS: x@y", "MID: m1"}, "x")));
    EXPECT_EQ(result.status, SortStatus::Sorted);
    EXPECT_EQ(result.messages, 1);
    // Only recipients with a proper board count. {"/neu/x", "/"} gives one filing and the new
    // board /NEU/X, while {"/"} gives none, and the buffer is still sorted without complaint.
    EXPECT_EQ(result.filings, GetParam().filings);
    std::vector<std::string> names;
    for (int i = FIRST_USER_BOARD; i <= boards.boardLast(); ++i)
        names.push_back(boards.boards[static_cast<std::size_t>(i)].name);
    EXPECT_EQ(names, GetParam().boardsAfter);
    EXPECT_TRUE(filed(*boardIndexByName(boards, "/ALT/")).empty());
    EXPECT_TRUE(boxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SortNoBoard,
    testing::Values(NoBoardRow{"SlashAlone", {"/"}, 0, {"/ALT/", "/OK"}},
                    NoBoardRow{"EndsInSlash", {"/neu/"}, 0, {"/ALT/", "/OK"}},
                    NoBoardRow{"DoubleSlash", {"/neu//x"}, 0, {"/ALT/", "/OK"}},
                    NoBoardRow{"LeadingDoubleSlash", {"//neu"}, 0, {"/ALT/", "/OK"}},
                    NoBoardRow{"OldBoardEndingInSlash", {"/alt/"}, 0, {"/ALT/", "/OK"}},
                    NoBoardRow{"BesideABoard", {"/", "/ok"}, 1, {"/ALT/", "/OK"}},
                    NoBoardRow{"BesideANewBoard", {"/neu/x", "/"}, 1, {"/ALT/", "/NEU/X", "/OK"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Nobody else would get the message, so a lone recipient's board is created without asking for the
// crossposting setting. The name is stored in capitals.
TEST_F(Sort, SingleRecipientCreatesItsBoardWithoutTheSetting) {
    sortBuffer(ctx, writeBuffer("p", message({"EMP: /Neu/Brett", "MID: m"}, "x")));
    EXPECT_EQ(filedByName("/NEU/BRETT").size(), 1u);
}

TEST_F(Sort, ControlBytesInABoardNameBecomeBlanks) {
    // The second name is split into two literals because the b would otherwise be read as part of
    // the hex escape. Both names, /A with CR and B and /a with byte 1 and b, become "/A B", so
    // both messages meet on one board.
    const std::string buffer = message({"EMP: /A\rB", "MID: m1"}, "x") + message({"EMP: /a\x01"
                                                                                  "b",
                                                                                  "MID: m2"},
                                                                                 "y");
    sortBuffer(ctx, writeBuffer("p", buffer));
    EXPECT_EQ(filedByName("/A B").size(), 2u);
}

TEST_F(Sort, FullBoardTableFilesNothingForANewBoard) {
    while (boards.boardLast() < MAX_BOARDS - 1) addBoard("/X" + std::to_string(boards.boardLast()));
    // With no room for another board the message finds no target. That is no defect: the sort ends
    // normally with zero filings and the table unchanged.
    const SortResult result =
        sortBuffer(ctx, writeBuffer("p", message({"EMP: /GANZ/NEU", "MID: m"}, "x")));
    EXPECT_EQ(result.status, SortStatus::Sorted);
    EXPECT_EQ(result.filings, 0);
    EXPECT_FALSE(boardIndexByName(boards, "/GANZ/NEU"));
}

struct ListRow {
    const char* name;
    std::string line;
    bool toList;
};

class SortMailingList : public SortFixture, public testing::WithParamInterface<ListRow> {};

// Mail is addressed to a person, but one of its other header lines names a list address. It then
// belongs on the board whose name holds that address in angle brackets, and not in the private
// mailbox as well.
TEST_P(SortMailingList, PrivateMailIsRouted) {
    const int list = addBoard(">> Liste <Liste@Server.DE>");
    sortBuffer(ctx, writeBuffer("p", message({"EMP: ich@box", "MID: m", GetParam().line}, "x")));
    EXPECT_EQ(filed(list).size(), GetParam().toList ? 1u : 0u);
    EXPECT_EQ(filed(BOARD_PRIVATE).size(), GetParam().toList ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SortMailingList,
    testing::Values(ListRow{"ReplyToAnyCase", "ANTWORT-AN: liste@server.de", true},
                    ListRow{"Forwarder", "WAB: LISTE@SERVER.DE", true},
                    ListRow{"OriginalRecipient", "OEM: Liste@Server.de", true},
                    ListRow{"SenderWithRealName", "ABS: liste@server.de (Die Liste)", true},
                    ListRow{"OtherSender", "ABS: jemand@server.de", false},
                    ListRow{"LongerAddress", "ANTWORT-AN: liste@server.dex", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sort, EmptyListAddressCatchesNoMail) {
    // The name has the >>, the < and an @, but nothing between the brackets. An empty address
    // would equal the missing reply and forwarder fields of ordinary mail and draw it onto this
    // board.
    const int list = addBoard(">> kaputt <>@");
    sortBuffer(ctx, writeBuffer("p", message({"EMP: ich@box", "MID: m"}, "x")));
    EXPECT_EQ(filed(list).size(), 0u);
    EXPECT_EQ(filed(BOARD_PRIVATE).size(), 1u);
}

TEST(MailingListTable, KeepsTheFirst200InTableOrder) {
    BoardTable table;
    makeSpecialBoards(table);
    // Three boards that each lack one mark of a list, then one without a closing bracket, whose
    // address runs to the end of the name.
    createBoard(table, "/KEINE <a@b>", 14, 0);          // no ">>"
    createBoard(table, ">> ohne Klammer a@b", 14, 0);   // no '<'
    createBoard(table, ">> ohne at <ab>", 14, 0);       // no '@'
    createBoard(table, ">> offen <Ende@Offen", 14, 0);  // no '>': to the end
    for (int i = 0; i < 201; ++i) {
        createBoard(table, ">> L" + std::to_string(i) + " <l" + std::to_string(i) + "@x>", 14, 0);
    }
    const auto lists = buildMailingListTable(table);
    ASSERT_EQ(lists.size(), kMaxMailingLists);
    EXPECT_EQ(lists[0].address, "ENDE@OFFEN");
    // Three special boards take the places 0 to 2 and the rejected names 3 to 5, so the first list
    // stands at 6. Rejected boards use up no place in the table.
    EXPECT_EQ(lists[0].board, 6);
    EXPECT_EQ(lists[1].address, "L0@X");
    // The open-ended list is the first of the 200, which leaves 199 places for L0 to L198. L199
    // and L200 fall out.
    EXPECT_EQ(lists.back().address, "L198@X");
}

TEST_F(Sort, The201stMailingListIsNotRecognised) {
    for (int i = 0; i < 201; ++i) {
        // Numbers from 1000 have the same width, so order by name and order by number agree.
        addBoard(">> L" + std::to_string(1000 + i) + " <l" + std::to_string(1000 + i) + "@x>");
    }
    // l1199 is list number 200 and still known. l1200 is number 201, so its mail goes to the
    // private mailbox like any other.
    const std::string buffer = message({"EMP: ich@box", "MID: m1", "WAB: l1199@x"}, "a") +
                               message({"EMP: ich@box", "MID: m2", "WAB: l1200@x"}, "b");
    sortBuffer(ctx, writeBuffer("p", buffer));
    EXPECT_EQ(filedByName(">> L1199 <l1199@x>").size(), 1u);
    EXPECT_EQ(filedByName(">> L1200 <l1200@x>").size(), 0u);
    ASSERT_EQ(filed(BOARD_PRIVATE).size(), 1u);
    EXPECT_EQ(filed(BOARD_PRIVATE)[0].record.messageId, "m2");
}

struct FilterRow {
    const char* name;
    std::string sender;
    std::vector<std::string> entries;
    bool filtered;
};

class Filter : public testing::TestWithParam<FilterRow> {};

TEST_P(Filter, MatchesEntriesThatBeginWithTheSender) {
    EXPECT_EQ(senderFiltered(GetParam().sender, GetParam().entries), GetParam().filtered);
}

// The sender is cut at the real name and put into small letters, Latin-1 capitals included, so
// \xc4 matches \xe4. The entry is used as it stands, and one in capitals does not match. A sender
// that is empty, or becomes so without its real name, would be the beginning of any entry and is
// therefore left out.
INSTANTIATE_TEST_SUITE_P(
    Rows, Filter,
    testing::Values(FilterRow{"Exact", "spam@box.de", {"spam@box.de"}, true},
                    FilterRow{"RealNameDropped", "Spam@Box.DE (Herr Spam)", {"spam@box.de"}, true},
                    FilterRow{"EntryLonger", "spam@box", {"spam@box.de"}, true},
                    FilterRow{"EntryShorter", "spam@box.de", {"spam@box"}, false},
                    FilterRow{"Other", "anna@box.de", {"spam@box.de"}, false},
                    FilterRow{"SecondEntry", "anna@box.de", {"x", "anna@box.de"}, true},
                    FilterRow{"UpperEntryStaysUpper", "spam@box.de", {"SPAM@BOX.DE"}, false},
                    FilterRow{"LatinCapitals", "\xc4rger@box", {"\xe4rger@box"}, true},
                    FilterRow{"EmptySenderNeverMatches", "", {"spam@box.de", ""}, false},
                    FilterRow{"OnlyRealName", " (Niemand)", {"x"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sort, FilteredSenderIsDroppedAndTheNextMessageSorted) {
    ctx.settings.filterEntries = {"spam@box.de"};
    // The dropped message comes first, so the sort has to step over its body correctly to find the
    // second one.
    const std::string buffer = message({"EMP: ich@box", "ABS: Spam@box.de (S)", "MID: m1"}, "a") +
                               message({"EMP: ich@box", "ABS: anna@box.de", "MID: m2"}, "b");
    const SortResult result = sortBuffer(ctx, writeBuffer("p", buffer));
    EXPECT_EQ(result.status, SortStatus::Sorted);
    const auto pm = filed(BOARD_PRIVATE);
    ASSERT_EQ(pm.size(), 1u);
    EXPECT_EQ(pm[0].record.messageId, "m2");
    EXPECT_EQ(pm[0].body, "b");
}

class OwnMessage : public SortFixture {
  protected:
    OwnMessage() {
        ctx.sortingOwnMessage = true;
        // An arbitrary mark: if it is unchanged after the sort, the user's own copy was not taken
        // for new mail.
        boards.boards[BOARD_PRIVATE].lastArrival = 12345;
        // Notes each message handed over for sending as "id:body". The body arrives as a view, so
        // it is copied into the string.
        ctx.storeOutgoingCopy = [this](const HeaderFields& f, std::string_view body) {
            outgoing.push_back(f.messageId + ":" + std::string(body));
        };
    }
    std::vector<std::string> outgoing;
};

// With the setting on, a message the user wrote himself goes two ways: a copy marked as own and
// read into the private mailbox, and the message itself to storeOutgoingCopy. Two recipients still
// give one copy and one hand-over.
TEST_F(OwnMessage, CopyInPmCarriesOwnCopyAndReadAndKeepsLastArrival) {
    ctx.settings.copyOwnMailToPm = true;
    sortBuffer(ctx,
               writeBuffer("out.txt",
                           message({"EMP: anna@box.de", "EMP: bert@box.de", "MID: m1"}, "Hallo")));
    const auto pm = filed(BOARD_PRIVATE);
    ASSERT_EQ(pm.size(), 1u);  // recipient 1 only
    EXPECT_EQ(pm[0].record.flags, FLAG_OWN_COPY | FLAG_READ);
    EXPECT_EQ(pm[0].body, "Hallo");
    EXPECT_EQ(boards.boards[BOARD_PRIVATE].lastArrival, 12345u);
    EXPECT_EQ(outgoing, std::vector<std::string>{"m1:Hallo"});
}

// Switching the copy off affects only the private mailbox; the message still goes out.
TEST_F(OwnMessage, WithoutCopySettingMailIsOnlyQueued) {
    ctx.settings.copyOwnMailToPm = false;
    sortBuffer(ctx, writeBuffer("out.txt", message({"EMP: anna@box.de", "MID: m1"}, "Hallo")));
    EXPECT_TRUE(filed(BOARD_PRIVATE).empty());
    EXPECT_EQ(outgoing, std::vector<std::string>{"m1:Hallo"});
}

TEST_F(OwnMessage, ToABoardIsReadAndKeepsTheBoardsLastArrival) {
    const int a = addBoard("/A");
    boards.boards[static_cast<std::size_t>(a)].lastArrival = 777;
    sortBuffer(ctx, writeBuffer("out.txt", message({"EMP: /A", "MID: m1"}, "x")));
    const auto inA = filed(a);
    ASSERT_EQ(inA.size(), 1u);
    EXPECT_EQ(inA[0].record.flags, FLAG_READ);
    // The user's own posting is filed as read and leaves the board's last arrival at 777, so the
    // board does not seem to have news.
    EXPECT_EQ(boards.boards[static_cast<std::size_t>(a)].lastArrival, 777u);
}

// Mail to a list address counts as a posting to its board. The setting for copies is on and still
// puts nothing into the private mailbox.
TEST_F(OwnMessage, ToAMailingListGoesIntoItsBoard) {
    const int list = addBoard(">> L <liste@x.de>");
    ctx.settings.copyOwnMailToPm = true;
    sortBuffer(ctx, writeBuffer("out.txt", message({"EMP: Liste@X.de", "MID: m1"}, "x")));
    const auto inList = filed(list);
    ASSERT_EQ(inList.size(), 1u);
    EXPECT_EQ(inList[0].record.flags, FLAG_READ);
    // Unlike a posting to a plain board, this one does set the last arrival.
    EXPECT_NE(boards.boards[static_cast<std::size_t>(list)].lastArrival, 0u);
    EXPECT_TRUE(filed(BOARD_PRIVATE).empty());
}

TEST_F(OwnMessage, NoRefilingOnlyQueues) {
    addBoard("/A");
    // Suppresses the filing on /A but not the hand-over for sending.
    ctx.noRefiling = true;
    sortBuffer(ctx, writeBuffer("out.txt", message({"EMP: /A", "MID: m1"}, "x")));
    EXPECT_TRUE(filedByName("/A").empty());
    EXPECT_EQ(outgoing, std::vector<std::string>{"m1:x"});
}

TEST_F(Sort, IncomingMessageSetsTheBoardsLastArrival) {
    const int a = addBoard("/A");
    // Cleared first, so that the true expected below can only come from the sort.
    boards.boards[static_cast<std::size_t>(a)].countsStale = false;
    sortBuffer(ctx, writeBuffer("p", message({"EMP: /A", "MID: m1"}, "x")));
    // Looked up again because the save may have moved the board within the table.
    const Board& board = boards.boards[static_cast<std::size_t>(*boardIndexByName(boards, "/A"))];
    EXPECT_NE(board.lastArrival, 0u);
    EXPECT_TRUE(board.countsStale);
}

// More filings than one batch holds: later batches are routed while earlier ones are
// written, and boards are created meanwhile; every board still gets its messages in
// buffer order, and its last arrival.
TEST_F(Sort, BufferOfSeveralBatchesKeepsTheOrderOnEveryBoard) {
    constexpr int kBoards = 7;
    for (int b = 0; b < kBoards; ++b) addBoard("/B" + std::to_string(b));
    std::string buffer;
    std::map<std::string, std::vector<std::string>> expected;
    int filings = 0;
    // Two and a half times the batch size, so there are several full batches and some filings are
    // left over at the end. Crossposts add to the number of filings.
    const int messages = static_cast<int>(SORT_FILING_BATCH) * 5 / 2;
    for (int m = 0; m < messages; ++m) {
        const std::string id = "m" + std::to_string(m);
        // Spreads the messages over seven boards and now and then over a new one: message 3 goes
        // to /B3, message 4 to /NEU4 and message 9004 to /NEU9004. The new boards thus appear in
        // the middle of the work.
        const std::string board =
            m % 9000 == 4 ? "/NEU" + std::to_string(m) : "/B" + std::to_string(m % kBoards);
        // Each third message also goes to /B0, except where /B0 is its first board already.
        // Message 3 makes two filings, message 21 only one, since 21 divides by seven.
        if (m % 3 == 0 && board != "/B0") {
            buffer += message({"EMP: " + board, "EMP: /B0", "MID: " + id}, id);
            expected["/B0"].push_back(id);
            ++filings;
        } else {
            buffer += message({"EMP: " + board, "MID: " + id}, id);
        }
        expected[board].push_back(id);
        ++filings;
    }
    // Reset so that the check at the end shows each board was marked by this sort.
    for (Board& b : boards.boards) b.countsStale = false;
    const SortResult result = sortBuffer(ctx, writeBuffer("gross", buffer));
    ASSERT_EQ(result.status, SortStatus::Sorted);
    EXPECT_EQ(result.messages, messages);
    EXPECT_EQ(result.filings, filings);
    for (const auto& [name, ids] : expected) {
        const auto stored = filedByName(name);
        ASSERT_EQ(stored.size(), ids.size()) << name;
        // Compares place by place, because equal counts would not reveal a changed order. The body
        // repeats the id, so a record joined to another message's body is noticed as well.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            ASSERT_EQ(stored[i].record.messageId, ids[i]) << name << " " << i;
            ASSERT_EQ(stored[i].body, ids[i]) << name << " " << i;
        }
        const Board& board =
            boards.boards[static_cast<std::size_t>(*boardIndexByName(boards, name))];
        EXPECT_NE(board.lastArrival, 0u) << name;
        EXPECT_TRUE(board.countsStale) << name;
    }
}

// Boards made in each batch are in the saved list before the batch is written, and the
// save, which sorts the table, moves neither a filing nor the shown board to another board.
TEST_F(Sort, BoardsMadeInEachBatchAreSavedBeforeItIsWrittenAndKeepTheirFilings) {
    const int m = addBoard("/M");
    const int z = addBoard("/Z");
    ctx.currentBoard = z;
    // Three more than a batch: /A0 first, then messages - 3 for /M, and at the end /A1 and /Z,
    // which fall into the second batch. With one recipient each, filings and messages are equal in
    // number.
    const int messages = static_cast<int>(SORT_FILING_BATCH) + 3;
    std::string buffer = message({"EMP: /A0", "MID: a0"}, "a0");
    for (int i = 1; i < messages - 2; ++i) {
        buffer += message({"EMP: /M", "MID: m" + std::to_string(i)}, "m");
    }
    // Past the first batch: /A1 sorts before every board, /Z is the shown one.
    buffer += message({"EMP: /A1", "MID: a1"}, "a1") + message({"EMP: /Z", "MID: z"}, "z");
    std::vector<std::string> savedLists;
    // Writes down the steps in the order they happen. At each save the file is read at that
    // moment, since a later save overwrites it.
    ctx.stepReached = [&](SortStep step) {
        if (step == SortStep::BoardListSaved) {
            savedLists.push_back(readFile(ctx.boardListPath));
        }
        if (step == SortStep::Filed) {
            savedLists.push_back("filed");
        }
    };
    // A copy, not a reference, because sorting the table puts another board in this place.
    const Board shownBoard = boards.boards[static_cast<std::size_t>(z)];
    const SortResult result = sortBuffer(ctx, writeBuffer("gross", buffer));
    ASSERT_EQ(result.status, SortStatus::Sorted);
    EXPECT_EQ(result.filings, messages);
    // Expected are the save for the first batch, the save for the second and then one "filed". A
    // new board is therefore on disk before messages for it are, and no save follows the filing.
    ASSERT_EQ(savedLists.size(), 3u);
    EXPECT_NE(savedLists[0].find("/A0\r\n"), std::string::npos);
    // The message for /A1 lies beyond the first batch, so its board cannot be in the first list.
    EXPECT_EQ(savedLists[0].find("/A1\r\n"), std::string::npos);
    EXPECT_NE(savedLists[1].find("/A1\r\n"), std::string::npos);
    EXPECT_EQ(savedLists[2], "filed");
    EXPECT_EQ(filedByName("/A0").size(), 1u);
    ASSERT_EQ(filedByName("/A1").size(), 1u);
    EXPECT_EQ(filedByName("/A1")[0].body, "a1");
    ASSERT_EQ(filedByName("/Z").size(), 1u);
    EXPECT_EQ(filedByName("/Z")[0].body, "z");
    EXPECT_EQ(filedByName("/M").size(), static_cast<std::size_t>(messages - 3));
    // /A0 and /A1 sort before /M and push it back. The counts above, looked up by name, show that
    // its messages moved with it.
    EXPECT_NE(*boardIndexByName(boards, "/M"), m);
    // The shown board is followed by its id, which stays the same while its index changes.
    EXPECT_EQ(boards.boards[static_cast<std::size_t>(ctx.currentBoard)].boardId,
              shownBoard.boardId);
}

struct DefectRow {
    const char* name;
    // The bytes that stand in third place, between two good messages.
    std::string third;
};

class Defective : public SortFixture, public testing::WithParamInterface<DefectRow> {};

// The sort stops at the defect. m1 and m2 stay filed and m4, though sound, is not read. The buffer
// is kept in spite of the delete setting, because it still holds unsorted messages, and both the
// user and the protocol are told.
TEST_P(Defective, KeepsWhatWasFiledAndTheBuffer) {
    addBoard("/A");
    const std::string buffer = message({"EMP: /A", "MID: m1"}, "eins") +
                               message({"EMP: /A", "MID: m2"}, "zwei") + GetParam().third +
                               message({"EMP: /A", "MID: m4"}, "vier");
    const std::string path = writeBuffer("p", buffer);
    ctx.deleteBufferAfterSort = true;
    const SortResult result = sortBuffer(ctx, path);
    EXPECT_EQ(result.status, SortStatus::Defective);
    const auto inA = filedByName("/A");
    ASSERT_EQ(inA.size(), 2u);
    EXPECT_EQ(inA[1].body, "zwei");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kDefect});
    EXPECT_TRUE(fileExistsLong(path));
    EXPECT_NE(protocol().find(kDefect), std::string::npos);
    EXPECT_NE(protocol().find(path), std::string::npos);
}

// A message needs a recipient, a MID that is more than blanks, and a LEN. Without LEN there is no
// telling where the next header begins, and a stray line end reads as a header with nothing in it.
INSTANTIATE_TEST_SUITE_P(Rows, Defective,
                         testing::Values(DefectRow{"NoMid", message({"EMP: /A"}, "drei")},
                                         DefectRow{"EmptyMid",
                                                   message({"EMP: /A", "MID:  "}, "drei")},
                                         DefectRow{"NoRecipient", message({"MID: m3"}, "drei")},
                                         DefectRow{"NoLen", "EMP: /A\r\nMID: m3\r\n\r\ndrei"},
                                         DefectRow{"StrayLineEnd", "\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sort, ProtocolLineKeepsItsShapeWhateverTheName) {
    // The header lacks MID and LEN, which forces a protocol entry, and the file name has a line
    // break in it.
    sortBuffer(ctx, writeBuffer("neue\nZeile", "EMP: /A\r\n\r\nxxxxxxxxxxx"));
    const std::string log = protocol();
    EXPECT_NE(log.find("neue Zeile"), std::string::npos) << log;
    // The only line break is the last byte, so the entry is one line and the name cannot pass for
    // a second one.
    EXPECT_EQ(log.find('\n'), log.size() - 1);
}

TEST_F(Sort, LengthBeyondTheEndFilesWhatIsThereAndStops) {
    addBoard("/A");
    const std::string path = writeBuffer("p", message({"EMP: /A", "MID: m1"}, "eins") +
                                                  "EMP: /A\r\nMID: m2\r\nLEN: 1000\r\n\r\nkurz");
    ctx.deleteBufferAfterSort = true;
    const SortResult result = sortBuffer(ctx, path);
    EXPECT_EQ(result.status, SortStatus::Defective);
    const auto inA = filedByName("/A");
    ASSERT_EQ(inA.size(), 2u);
    // LEN promises 1000 bytes and only 4 are there. Those 4 are filed and the record gets the true
    // length, so a later read does not run past the end of the body file.
    EXPECT_EQ(inA[1].body, "kurz");
    EXPECT_EQ(inA[1].record.bodyLength, 4u);
    // The cut-off message makes the buffer defective, which outweighs the wish to delete it.
    EXPECT_TRUE(fileExistsLong(path));
}

TEST_F(Sort, SortedBufferIsDeletedOnlyWhenAsked) {
    addBoard("/A");
    const std::string buffer = message({"EMP: /A", "MID: m1"}, "eins");
    const std::string kept = writeBuffer("kept", buffer);
    sortBuffer(ctx, kept);
    EXPECT_TRUE(fileExistsLong(kept));
    // The same message again, now a duplicate. The buffer still counts as sorted and is deleted.
    const std::string gone = writeBuffer("gone", buffer);
    ctx.deleteBufferAfterSort = true;
    sortBuffer(ctx, gone);
    EXPECT_FALSE(fileExistsLong(gone));
}

struct ShortRow {
    const char* name;
    std::string bytes;
    SortStatus status;
};

class ShortBuffer : public SortFixture, public testing::WithParamInterface<ShortRow> {};

// Eleven bytes is the least that is read as a message. "EMP: /A\r\n\r" has ten and is passed over
// quietly. One more byte completes the empty line, and the header is then found to lack its MID
// and LEN.
TEST_P(ShortBuffer, BelowElevenBytesHoldsNothing) {
    const SortResult result = sortBuffer(ctx, writeBuffer("p", GetParam().bytes));
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.filings, 0);
    // A box appears exactly when the buffer was not accepted.
    EXPECT_EQ(ui.boxes().empty(), GetParam().status == SortStatus::Sorted);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShortBuffer,
                         testing::Values(ShortRow{"Empty", "", SortStatus::Sorted},
                                         ShortRow{"TenBytes", "EMP: /A\r\n\r", SortStatus::Sorted},
                                         ShortRow{"ElevenBytesIsRead", "EMP: /A\r\n\r\n",
                                                  SortStatus::Defective}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bar has to reach the full value and be closed after a normal sort, or the window would stay
// on the screen.
TEST_F(Sort, ProgressWindowRunsToTheEndAndCloses) {
    sortBuffer(ctx, writeBuffer("p", message({"EMP: /A", "MID: m1"}, "eins") +
                                         message({"EMP: /A", "MID: m2"}, "zwei")));
    EXPECT_DOUBLE_EQ(ui.progress(), 1.0);
    EXPECT_FALSE(ui.progressOpen());
}

TEST_F(Sort, MissingBufferDoesNothing) {
    int refreshed = 0;
    ctx.refreshView = [&] { ++refreshed; };
    const SortResult result = sortBuffer(ctx, dir.path() + "fehlt");
    EXPECT_EQ(result.status, SortStatus::Missing);
    // The view is refreshed once even though there was nothing to sort, but no board list is
    // written.
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(fileExistsLong(ctx.boardListPath));
}

// A board the sort creates is saved at once all the same (see the kill table below).
TEST_F(Sort, BoardListIsSavedUnlessSuppressed) {
    addBoard("/ALT");
    ctx.suppressBoardSave = true;
    // /ALT exists already, so the sort has no new board to save and the suppressed save is the
    // only one there could be.
    sortBuffer(ctx, writeBuffer("p1", message({"EMP: /ALT", "MID: m1"}, "eins")));
    EXPECT_FALSE(fileExistsLong(ctx.boardListPath));
    ctx.suppressBoardSave = false;
    sortBuffer(ctx, writeBuffer("p2", message({"EMP: /NEU", "MID: m1"}, "eins")));
    EXPECT_NE(readFile(ctx.boardListPath).find("/NEU\r\n"), std::string::npos);
}

TEST_F(Sort, ShownBoardIsFoundAgainAfterTheSaveMovedIt) {
    const int z = addBoard("/Z");
    MessageList list;
    ScriptedUi quiet;
    loadMessageList(quiet, list, ctx.messageDir, boards.boards[static_cast<std::size_t>(z)]);
    // ctx keeps a pointer to this local list, so the list has to live until the sort is done.
    ctx.messageList = &list;
    ctx.currentBoard = z;
    // /A sorts before /Z, so the save moves /Z one place up.
    sortBuffer(ctx, writeBuffer("p", message({"EMP: /A", "MID: m1"}, "x") +
                                         message({"EMP: /Z", "MID: m2"}, "y")));
    ASSERT_EQ(boards.boards[static_cast<std::size_t>(ctx.currentBoard)].name, "/Z");
    EXPECT_NE(ctx.currentBoard, z);
    // The list was loaded while /Z was empty. One record now means that it was loaded again after
    // the sort, and from the right board.
    EXPECT_TRUE(list.loaded);
    EXPECT_EQ(recordCount(list), 1);
}

TEST_F(Sort, ReactionsRunForEveryRecipientWithATargetBeforeFiling) {
    addBoard("/A");
    std::vector<std::string> seen;
    // Notes recipient number, target board, kind and body, and how many messages the board holds
    // at that moment. A 0 at the end proves that the reaction ran before the message was filed.
    ctx.reactions = [&](const RecipientFiling& f) {
        seen.push_back(std::to_string(f.recipientNumber) + " " + std::to_string(f.target.board) +
                       (f.target.privateMail ? " mail " : " board ") + std::string(f.body) + " " +
                       std::to_string(filed(f.target.board).size()));
    };
    // Leaves /UNBEKANNT without a target.
    ctx.settings.createCrossposts = false;
    sortBuffer(ctx, writeBuffer("p", message({"EMP: /A", "EMP: /UNBEKANNT", "EMP: x@y", "MID: m"},
                                             "body")));
    // Recipient 2 has no target and causes no call, yet recipient 3 keeps its number. Board 3 is
    // the first one after the special boards and board 0 is the private mailbox.
    EXPECT_EQ(seen, (std::vector<std::string>{"1 3 board body 0", "3 0 mail body 0"}));
}

TEST_F(Sort, BoardRenamedDuringTheSortIsNotFoundUnderItsOldName) {
    // A recipient already routed once must not keep leading to a board that since took
    // another name.
    const int a = addBoard("/A");
    // Renames the board while m1 is on its way. m1 already has its target and lands on the renamed
    // board. For m2 the name /a has to be looked up anew, is not found, and leads to a new board
    // /A.
    ctx.reactions = [&](const RecipientFiling&) {
        boards.boards[static_cast<std::size_t>(a)].name = "/UMBENANNT";
        // Tells the sort that names found earlier no longer hold.
        boards.nameLookupValid = false;
    };
    sortBuffer(ctx, writeBuffer("p", message({"EMP: /a", "MID: m1"}, "eins") +
                                         message({"EMP: /a", "MID: m2"}, "zwei")));
    const std::vector<Filed> renamed = filedByName("/UMBENANNT");
    const std::vector<Filed> again = filedByName("/A");
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].record.messageId, "m1");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].record.messageId, "m2");
}

TEST_F(Sort, BatchFileSeesTheBufferPath) {
    const std::string copy = dir.path() + "kopie";
    // The first line begins with a semicolon and must not be run; its copy would have the ending
    // -nicht. The second shows that $pu is replaced in small letters too.
    writeFile(dir.path() + "lv.bat", "; cp $PU " + copy + "-nicht\r\ncp $pu " + copy + "\r\n");
    const std::string buffer = message({"EMP: /A", "MID: m1"}, "eins");
    // The name contains a blank, so the copy succeeds only if the path reaches cp as one argument.
    sortBuffer(ctx, writeBuffer("mein puffer", buffer));
    EXPECT_EQ(readFile(copy), buffer);
    EXPECT_FALSE(fileExistsLong(copy + "-nicht"));
}

// The batch file overwrites the buffer with another message. Finding /ERSATZ and not /ALT shows
// that the sort opened the buffer only after the batch file was done.
TEST_F(Sort, BatchFileRunsBeforeTheBufferIsRead) {
    const std::string replacement = message({"EMP: /ERSATZ", "MID: m9"}, "neu");
    writeBuffer("ersatz", replacement);
    writeFile(dir.path() + "lv.bat", "cp " + dir.path() + "ersatz $PU");
    sortBuffer(ctx, writeBuffer("p", message({"EMP: /ALT", "MID: m1"}, "alt")));
    EXPECT_EQ(filedByName("/ERSATZ").size(), 1u);
    EXPECT_FALSE(boardIndexByName(boards, "/ALT"));
}

}  // namespace
}  // namespace lv::test

namespace lv::test {
namespace {

// A full disk in the middle of a sort (here: a file size limit, so that the index file
// is the one that fills up, in the middle of an entry). The sort fails and, before it
// ends, cuts the board back to its last complete record: the list loads whole, no body
// is left without its record, and the next sort's message can be reached.
TEST_F(Sort, DiskFullInTheMiddleOfAnEntryLeavesTheBoardWhole) {
    const int board = addBoard("/VOLL");
    ASSERT_TRUE(saveBoardList(ctx.boardListPath, boards));
    std::string buffer;
    // The long headers make index entries of well over 100 bytes, so 400 of them pass the limit
    // set below. The bodies have one byte each and stay far under it, and so it is the index that
    // fills up.
    for (int m = 0; m < 400; ++m) {
        buffer += message({"EMP: /VOLL", "ABS: jemand@box.zer (Ein recht langer Name)",
                           "MID: voll" + std::to_string(m) + "@box.zer",
                           "BET: Ein Betreff, der den Indexeintrag lang macht " + std::to_string(m),
                           "EDA: 20261210093000W+1"},
                          "b");
    }
    const std::string path = writeBuffer("puffer", buffer);
    // The limit would hold for the rest of the process, so the failing sort runs in a child. Both
    // share the files, but what the child changes in memory never reaches the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors, so it does not tear down the
    // fixture that the parent goes on using.
    if (child == 0) {
        // No file may grow beyond 20011 bytes, for the child only.
        const rlimit limit{20011, 20011};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // By default this signal ends the process. When it is ignored, the write fails with an
        // error, much as on a full disk, and the sort can react to it.
        std::signal(SIGXFSZ, SIG_IGN);
        ::_exit(sortBuffer(ctx, path).status == SortStatus::FileError ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Separates a child that was killed or crashed from one that ended with a status. Status 0
    // means that the sort reported FileError, and 3 any other result.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // No filing.note may be left once the failed sort has put the board right.
    EXPECT_FALSE(fileExistsLong(ctx.messageDir + "filing.note"));

    // Runs in the parent, which has no size limit, on the files the child left behind.
    ASSERT_EQ(sortBuffer(ctx, writeBuffer("danach",
                                          message({"EMP: /VOLL", "ABS: a@b", "MID: danach@box.zer",
                                                   "EDA: 20261210093000W+1"},
                                                  "zuletzt")))
                  .status,
              SortStatus::Sorted);
    const std::vector<Filed> all = filed(board);
    // Some of the child's messages have to be there, or the checks on the record before the last
    // would say little about the cut.
    ASSERT_GT(all.size(), 10u);
    EXPECT_EQ(all.back().record.messageId, "danach@box.zer");
    EXPECT_EQ(all.back().body, "zuletzt");
    // The last record the child kept still leads to its own body.
    EXPECT_EQ(all[all.size() - 2].body, "b");
    EXPECT_TRUE(boxTexts().empty()) << boxTexts()[0];
    const Board& filedBoard = boards.boards[static_cast<std::size_t>(board)];
    // The body file ends exactly where the last body ends: offset plus length. Bytes left over
    // from an entry that was cut away would have shifted the new body or made the file longer.
    EXPECT_EQ(std::filesystem::file_size(bodyFilePath(ctx.messageDir, filedBoard.boardId)),
              all.back().record.bodyOffset + all.back().record.bodyLength);
}

}  // namespace
}  // namespace lv::test
