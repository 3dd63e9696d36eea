// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/sort_reactions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands_small.h"
#include "app/program.h"
#include "app/sort_settings.h"
#include "compose_fixture.h"
#include "platform/process.h"
#include "system/frame.h"
#include "system/services.h"
#include "zconnect/reactions.h"
#include "zconnect/sort.h"
#include "zconnect/sort_filing.h"

namespace lv::test {
namespace {

// A stand-in for the pgp adapter: notes every command line in calls.log, keeps the key
// it is offered (-ka) as offered.asc and ends with the status in ka.status; -kxa writes
// an exported key.
const char* const FAKE_PGP = R"(#!/bin/sh
dir=$(dirname "$0")
echo "$*" >> "$dir/calls.log"
case "$1" in
  -ka) cp "$2" "$dir/offered.asc"; exit $(cat "$dir/ka.status" 2>/dev/null || echo 0) ;;
  -kxa) printf -- '-----BEGIN PGP PUBLIC KEY BLOCK-----\r\nVersion: 2.6\r\n\r\nMEINKEY\r\n=abcd\r\n-----END PGP PUBLIC KEY BLOCK-----\r\n' > "$3" ;;
esac
exit 0
)";

// Sorts buffers of received messages and checks what happens besides the filing: receipts, answers
// to key requests, key imports and the captured board list. A test builds its buffer with
// zconnectMessage, runs it through sort() and then looks at the outgoing board, the other boards,
// lvlog.txt and the command log of the fake PGP. Boards, files and settings last for the whole
// test, while limits start anew with each sort().
class SortReactionsTest : public ComposeTest {
  protected:
    SortReactionsTest() {
        ensureDirectory(ui, app.templateDir);
        // Without this template no receipt is written, so the receipt tests depend on it.
        writeFile(app.templateDir + "empb.txt", DEFAULT_RECEIPT_TEMPLATE);
        app.settings.point.mapsSender = "MAPS";
        app.settings.point.mapsListReplySubject = "RE: LIST OTHER BRETTER";
        // Held as UTF-8 in the settings; the key answer has to carry the name in the DOS character
        // set.
        app.settings.settings.realName = "Anna Ärger";
    }
    // Installs the script as PGP and points the settings at it. A nonzero importStatus makes every
    // key import fail.
    void useFakePgp(int importStatus = 0) {
        fakeDir = dir.path() + "fakepgp/";
        installAdapterStandIn(fakeDir, FAKE_PGP);
        // The script reads this file anew at each -ka, so a test can turn failure into success
        // between two sorts.
        writeFile(fakeDir + "ka.status", std::to_string(importStatus) + "\n");
        app.settings.settings.pgpDirectory = fakeDir;
        app.settings.settings.pgpId = "anna@box.de";
    }
    // One line for each PGP call so far, or an empty string if the script was not called yet.
    std::string calls() {
        return fileExistsLong(fakeDir + "calls.log") ? readFile(fakeDir + "calls.log") : "";
    }
    // Runs one complete sort over the given bytes. With own set, the buffer counts as the user's
    // own message, which gets no receipt.
    SortResult sort(const std::string& bytes, bool own = false) {
        const std::string path = file("puffer");
        writeFile(path, bytes);
        // A new context for each call: the bounds on answers and key imports count per sort and
        // must not carry over.
        SortContext ctx(app.ui, app.clock, app.boards);
        prepareSort(app, ctx);
        ctx.sortingOwnMessage = own;
        return sortBuffer(ctx, path);
    }
    std::string protocol() {
        return fileExistsLong(file("lvlog.txt")) ? readFile(file("lvlog.txt")) : "";
    }
    // lorivane-cli import of the file on this data directory; its exit status.
    int cliImport(const std::string& path) {
        const int pid = startProgram({std::string(LV_BINARY_DIR) + "/src/cli/lorivane-cli",
                                      "--data", dir.path(), "import", path});
        // Stays -1 if the program could not be started, so a comparison with 0 fails then as well.
        // Otherwise processRunning fills in the exit status when the program has ended.
        int status = -1;
        while (pid > 0 && processRunning(pid, status)) usleep(1000);
        return status;
    }
    // Set by useFakePgp and ends in a slash, because file names are appended directly.
    std::string fakeDir;
};

// However many of its recipients are private mail: 600 are read as 499, one receipt.
TEST_F(SortReactionsTest, OneReceiptPerMessage) {
    std::vector<std::string> lines{"EMP: anna@box.de", "EMP: /T/TEST"};
    for (int i = 0; i < 600; ++i) lines.push_back("EMP: p" + std::to_string(i) + "@box.de");
    for (const char* line : {"ABS: bert@andere.de (Bert Beispiel)", "BET: Fr\x84ge",
                             "EDA: 20261224100000S+1", "MID: m1@andere.de", "EB:"})
        lines.push_back(line);
    sort(zconnectMessage(lines, "Hallo"));
    const std::vector<IndexRecord> out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    for (const IndexRecord& r : out) {
        EXPECT_EQ(r.recipients, (std::vector<std::string>{"bert@andere.de"}));
        // The subject keeps its DOS byte \x84 and is not converted on the way into the receipt.
        EXPECT_EQ(r.subject, "E:Fr\x84ge");
        EXPECT_EQ(r.reference, "m1@andere.de");
        // Marks the receipt as automatic. Messages marked like this get no receipt themselves,
        // which keeps two boxes from answering each other endlessly.
        EXPECT_NE(r.flags & FLAG_STAT_AUTO, 0);
        EXPECT_EQ(r.flags & FLAG_KEY_REQUEST, 0);
        const std::string body = bodyOf(std::string(OUTGOING_BOARD_NAME), r);
        // Comparing rfind from position 0 with 0 tests how the body begins. The time after "ist am
        // " changes with each run, so it is left out and only the closing words are checked below.
        EXPECT_EQ(
            body.rfind("Ihre Nachricht an: ANNA@BOX.de\r\nmit der Message-ID <m1@andere.de>\r\n"
                       "und dem Betreff \"Fr\x84ge\"\r\nist am ",
                       0),
            0u)
            << body;
        EXPECT_NE(body.find("gelesen wurde.\r\n"), std::string::npos);
    }
    // The board copy asks nothing.
    EXPECT_EQ(boardRecords("/T/TEST").size(), 1u);
}

// Receipts and key answers share one bound per sort; the rest is logged once, counted.
TEST_F(SortReactionsTest, AutomaticAnswersAreBoundedPerSort) {
    useFakePgp();
    app.settings.settings.pgpFlags = PGP_KEY_REQUESTABLE;
    std::string buffer;
    // Each message has its own sender, so no answer is dropped as a repetition and only the common
    // bound can stop them.
    for (int i = 0; i < 45; ++i) {
        const std::string n = std::to_string(i);
        buffer += zconnectMessage(
            {"EMP: anna@box.de", "ABS: eb" + n + "@andere.de", "MID: eb" + n + "@b", "EB:"}, "?");
    }
    for (int i = 0; i < 15; ++i) {
        const std::string n = std::to_string(i);
        buffer += zconnectMessage({"EMP: anna@box.de", "ABS: key" + n + "@andere.de",
                                   "MID: key" + n + "@b", "PGP: REQUEST"},
                                  "?");
    }
    EXPECT_EQ(sort(buffer).status, SortStatus::Sorted);
    const std::vector<IndexRecord> out = outgoingRecords();
    // 45 receipts and 15 key requests ask for 60 answers. The bound of 50 leaves room for five
    // keys, so key4 is the last one answered and ten are counted as not written.
    ASSERT_EQ(out.size(), MAX_AUTOMATIC_ANSWERS);
    EXPECT_EQ(out.back().recipients, (std::vector<std::string>{"key4@andere.de"}));
    // The bound concerns the answers only; all 60 messages are filed.
    EXPECT_EQ(boardRecords(std::string(PRIVATE_BOARD_NAME)).size(), 60u);
    const std::string log = protocol();
    // The literal is split after \xB6 because the following "c" would otherwise be read as another
    // hex digit.
    const std::string line =
        "10 automatische Antworten nicht geschrieben (h\xC3\xB6"
        "chstens 50";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // Searches again from just behind the first hit, so a second line of the same text would be
    // found.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged once";

    // The next sort has its own bound.
    sort(zconnectMessage({"EMP: anna@box.de", "ABS: neu@andere.de", "MID: neu@b", "EB:"}, "?"));
    EXPECT_EQ(outgoingRecords().size(), MAX_AUTOMATIC_ANSWERS + 1);
}

TEST_F(SortReactionsTest, NoReceiptForAutomaticOrOwnMessagesOrWithoutTemplate) {
    int n = 0;
    // Both STAT values suppress the receipt, and the letter case does not matter.
    for (const char* stat : {"STAT: AUTO", "STAT: CTL", "STAT: ctl"}) {
        sort(zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de",
                              "MID: a" + std::to_string(++n) + "@b", "EB:", stat},
                             "x"));
    }
    sort(zconnectMessage({"EMP: anna@box.de", "ABS: ANNA@BOX.de", "MID: own@b", "EB:"}, "x"), true);
    // The own address in a received message (a copy the box sends back).
    sort(zconnectMessage({"EMP: anna@box.de", "ABS: anna@box.de (Anna)", "MID: back@b", "EB:"},
                         "x"));
    // From here on only the missing template can prevent the receipt; this sender and message
    // would otherwise get one.
    deleteFileLong(app.templateDir + "empb.txt");
    sort(zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de", "MID: c@b", "EB:"}, "x"));
    EXPECT_TRUE(outgoingRecords().empty());
    // Filed all the same (the own one goes to the outgoing board by the writer only).
    EXPECT_EQ(boardRecords(std::string(PRIVATE_BOARD_NAME)).size(), 5u);
}

TEST_F(SortReactionsTest, ReceiptTemplateOfTenThousandVariablesIsBounded) {
    std::string line;
    // With the subject of 5000 characters, $BET alone would expand to 50 million characters per
    // template line.
    for (int i = 0; i < 10000; ++i) line += "$ABS$BET";
    writeFile(app.templateDir + "empb.txt", line + "\r\n" + line + "\r\n");
    const std::string longSubject(5000, 'b');
    const SortResult r = sort(zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de",
                                               "MID: a@b", "EB:", "BET: " + longSubject},
                                              "x") +
                              zconnectMessage({"EMP: /T/TEST", "ABS: c@d", "MID: zwei@b"}, "y"));
    EXPECT_EQ(r.status, SortStatus::Sorted);
    ASSERT_EQ(outgoingRecords().size(), 1u);
    // Two bytes beyond the limit are accepted, the length of one CR LF.
    EXPECT_LE(outgoingRecords()[0].bodyLength, RECEIPT_TEXT_LIMIT + 2);
    // The oversized template must not stop the sort: the message after it is still filed.
    EXPECT_EQ(boardRecords("/T/TEST").size(), 1u);
}

TEST_F(SortReactionsTest, ReactionsBeforeADefectiveMessageStay) {
    // The second message lacks its MID and makes the buffer defective, but the receipt for the
    // first one has already been written and is kept.
    const SortResult r =
        sort(zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de", "MID: a@b", "EB:"}, "x") +
             zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de", "EB:"}, "ohne MID"));
    EXPECT_EQ(r.status, SortStatus::Defective);
    EXPECT_EQ(outgoingRecords().size(), 1u);
}

// Receipts are written while earlier batches of the same sort are filed beside them.
TEST_F(SortReactionsTest, ReceiptsBesideTheFilingOfEarlierBatches) {
    std::string buffer;
    // Two full filing batches and a rest, so that receipts fall into the time when earlier batches
    // are being filed.
    constexpr int MESSAGES = 2 * static_cast<int>(SORT_FILING_BATCH) + 1000;
    constexpr int EVERY = 5000;
    for (int i = 0; i < MESSAGES; ++i) {
        const std::string mid = "MID: m" + std::to_string(i) + "@b";
        buffer +=
            i % EVERY == EVERY - 1
                ? zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de", mid, "EB:"}, "?")
                : zconnectMessage({"EMP: /T/TEST", "ABS: bert@andere.de", mid}, "x");
    }
    EXPECT_EQ(sort(buffer).status, SortStatus::Sorted);
    EXPECT_EQ(boardRecords("/T/TEST").size(),
              static_cast<std::size_t>(MESSAGES - MESSAGES / EVERY));
    const std::vector<IndexRecord> out = outgoingRecords();
    ASSERT_EQ(out.size(), static_cast<std::size_t>(MESSAGES / EVERY));
    // Index of the last message that asked for a receipt. With 21000 messages it would be 21000 /
    // 5000 * 5000 - 1 = 19999, because the integer division drops the incomplete group.
    EXPECT_EQ(out.back().reference, "m" + std::to_string(MESSAGES / EVERY * EVERY - 1) + "@b");
}

TEST_F(SortReactionsTest, BoardListCapturedOnlyFromThisBoxsService) {
    struct Row {
        const char* recipient;
        const char* sender;
        const char* subject;
        const char* route;  // no ROT line when null
        bool captured;
    };
    // A list is taken if it came as private mail from exactly the configured service at this box,
    // with the expected subject in any letter case. The route may be missing, empty or name this
    // box alone, with or without its domain; any other system in it rules the list out.
    const Row rows[] = {
        {"anna@box.de", "MAPS@BOX.de", "re: list other bretter", nullptr, true},
        {"anna@box.de", "MAPS@BOX.de", "RE: LIST OTHER BRETTER", "", true},
        {"anna@box.de", "MAPS@BOX.de", "RE: LIST OTHER BRETTER", "box", true},
        {"anna@box.de", "MAPS@BOX.de", "RE: LIST OTHER BRETTER", "BOX.de", true},
        {"anna@box.de", "MAPS@FALSCH.de", "RE: LIST OTHER BRETTER", nullptr, false},
        {"anna@box.de", "MAPSFAKE@BOX.de", "RE: LIST OTHER BRETTER", nullptr, false},
        {"/T/TEST", "MAPS@BOX.de", "RE: LIST OTHER BRETTER", nullptr, false},
        // Came through other systems, whatever it claims.
        {"anna@box.de", "MAPS@BOX.de", "RE: LIST OTHER BRETTER", "box!andere.de", false},
        {"anna@box.de", "MAPS@BOX.de", "RE: LIST OTHER BRETTER", "andere.de", false},
        {"anna@box.de", "MAPS@BOX.de", "RE: LIST OTHER BRETTER", "andere!box", false},
    };
    int n = 0;
    for (const Row& r : rows) {
        // Removes the list captured by the row before, so that the file's existence speaks for
        // this row alone.
        deleteFileLong(app.box.mapsList);
        // A message id of its own: one the store holds already is not sorted again.
        std::vector<std::string> lines{
            std::string("EMP: ") + r.recipient, std::string("ABS: ") + r.sender,
            std::string("BET: ") + r.subject, "MID: l" + std::to_string(++n) + "@b"};
        // A null route leaves the line out, while an empty string gives a ROT line without a
        // value; the two are separate cases.
        if (r.route != nullptr)
            lines.push_back(std::string("ROT: ") + r.route);
        sort(zconnectMessage(lines, "/A/B\r\n/A/C\tBeschreibung\x1b[2J\r\n"));
        EXPECT_EQ(fileExistsLong(app.box.mapsList), r.captured)
            << r.sender << " " << (r.route ? r.route : "-");
        if (r.captured) {
            // The escape character becomes a space, so the stored description cannot send control
            // sequences to a terminal. The tab between name and description is kept.
            EXPECT_EQ(readFile(app.box.mapsList), "/A/B\r\n/A/C\tBeschreibung [2J\r\n");
        }
    }
}

TEST_F(SortReactionsTest, BoardListBeyondItsBoundIsNotTaken) {
    // An older list, which must survive when the new one is refused.
    writeFile(app.box.mapsList, "/ALT\r\n");
    const std::string line = "/A/B\r\n";
    // Grows by whole lines until it is just past the limit, by six bytes at most. Sender, subject
    // and route would all be accepted, so the size is the only reason to refuse it.
    std::string list;
    while (list.size() <= kBoardListLimit) list += line;
    sort(zconnectMessage({"EMP: anna@box.de", "ABS: MAPS@BOX.de", "BET: RE: LIST OTHER BRETTER",
                          "MID: l@b", "ROT: box"},
                         list));
    EXPECT_EQ(readFile(app.box.mapsList), "/ALT\r\n");
    EXPECT_NE(protocol().find("Brettliste mit " + std::to_string(list.size()) + " Bytes"),
              std::string::npos);
    EXPECT_EQ(boardRecords(std::string(PRIVATE_BOARD_NAME)).size(), 1u) << "filed all the same";
}

TEST_F(SortReactionsTest, KeyRequestsGetOneAnswerPerSenderAndSort) {
    useFakePgp();
    // Each sort its own message ids: a message the store holds is not sorted again.
    auto requests = [](const std::string& sort) {
        std::string buffer;
        // 2000 requests from one sender count once. With the request from Carl that makes two
        // answers for 2001 messages.
        for (int i = 0; i < 2000; ++i) {
            buffer += zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de (Bert)",
                                       "MID: r" + std::to_string(i) + sort + "@b", "PGP: REQUEST"},
                                      "bitte");
        }
        return buffer + zconnectMessage({"EMP: anna@box.de", "ABS: Carl@andere.de",
                                         "MID: c" + sort + "@b", "PGP: REQUEST"},
                                        "");
    };
    sort(requests("a"));
    // The request alone is not enough: the key is given out only when PGP_KEY_REQUESTABLE is set.
    EXPECT_TRUE(outgoingRecords().empty()) << "key request without the setting";

    app.settings.settings.pgpFlags = PGP_KEY_REQUESTABLE;
    // A new suffix gives new message ids; with the ids of the first sort the messages would be
    // skipped as known and the setting would not be tested.
    sort(requests("b"));
    const std::vector<IndexRecord> out = outgoingRecords();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].recipients, (std::vector<std::string>{"bert@andere.de"}));
    // The letter case of the sender's address is kept in the answer.
    EXPECT_EQ(out[1].recipients, (std::vector<std::string>{"Carl@andere.de"}));
    for (const IndexRecord& r : out) {
        EXPECT_EQ(r.subject, "PGP-Public-Key");
        EXPECT_TRUE(r.reference.empty());
        EXPECT_NE(r.flags & FLAG_STAT_CTL, 0);
        // An answer must not ask for a key in turn, or two boxes could go on exchanging keys.
        EXPECT_EQ(r.flags & FLAG_KEY_REQUEST, 0);
        // The EXTRA_ constants count from 1 and the array from 0, hence the subtraction.
        EXPECT_EQ(r.extra[EXTRA_PGP_ID - 1], "anna@box.de");
        // Only the key data is left of the exported block: the BEGIN and END lines, the version
        // and the checksum line "=abcd" are removed.
        EXPECT_EQ(r.extra[EXTRA_PGP_KEY - 1], "MEINKEY");
        // The byte \x8e is Ä in the DOS character set, converted from the UTF-8 name in the
        // settings.
        EXPECT_EQ(bodyOf(std::string(OUTGOING_BOARD_NAME), r),
                  "PGP-Public-Key von Anna \x8erger im Header\r\n");
    }
}

TEST_F(SortReactionsTest, ReceiptCarriesTheKeyWhenSet) {
    useFakePgp();
    // This setting adds the key to receipts without any request from the other side.
    app.settings.settings.pgpFlags = PGP_KEY_WITH_RECEIPT;
    sort(zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de", "MID: a@b", "EB:"}, "x"));
    ASSERT_EQ(outgoingRecords().size(), 1u);
    const IndexRecord r = outgoingRecords()[0];
    EXPECT_EQ(r.extra[EXTRA_PGP_KEY - 1], "MEINKEY");
    EXPECT_EQ(r.flags & FLAG_KEY_REQUEST, 0);
    EXPECT_NE(r.flags & FLAG_STAT_AUTO, 0);
}

// Builds a private message that carries a PGP key and its id. It has no EB line, so it leads to no
// receipt and only the key import is seen.
std::string keyMessage(const std::string& id, const std::string& key, const std::string& mid) {
    return zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de", "MID: " + mid,
                            "PGP-ID: " + id, "PGP-PUBLIC-KEY: " + key},
                           "x");
}

TEST_F(SortReactionsTest, KeyImportedOnceAndListedOnlyAfterSuccess) {
    useFakePgp(1);
    // 130 characters wrap into lines of 64, 64 and 2, so both full lines and a short last line
    // occur.
    const std::string key(130, 'K');
    sort(keyMessage("0xab12", key, "k0@b"));
    EXPECT_TRUE(calls().empty()) << "no import without the setting";

    app.settings.settings.pgpFlags = PGP_AUTO_IMPORT_KEYS;
    sort(keyMessage("0xab12", key, "k1@b"));
    // If the id were listed after a failure, the key would count as known and would not be offered
    // again.
    EXPECT_FALSE(fileExistsLong(file("pgp.lst"))) << "a failed import is not remembered";
    // No key file may be left behind, even when the import fails.
    EXPECT_FALSE(fileExistsLong(file("text.asc")));
    EXPECT_NE(protocol().find("Schl\xC3\xBCssel 0XAB12 nicht aufgenommen"), std::string::npos);
    // The block is rebuilt around the bare key from the header, with a version line and CR LF line
    // ends.
    EXPECT_EQ(readFile(fakeDir + "offered.asc"),
              "-----BEGIN PGP PUBLIC KEY BLOCK-----\r\nVersion: 2.6\r\n\r\n" +
                  std::string(64, 'K') + "\r\n" + std::string(64, 'K') + "\r\nKK\r\n" +
                  "-----END PGP PUBLIC KEY BLOCK-----\r\n");

    // The same key is offered again, this time with success.
    writeFile(fakeDir + "ka.status", "0\n");
    writeFile(fakeDir + "calls.log", "");
    // Two messages in one sort carry the same id in different letter case. The id is compared and
    // stored in upper case, so the second one counts as already known.
    sort(keyMessage("0xab12", key, "k2@b") + keyMessage("0XAB12", key, "k3@b"));
    EXPECT_EQ(readFile(file("pgp.lst")), "0XAB12\r\n");
    // If the first line end is also the last byte, the log holds no second call.
    EXPECT_EQ(calls().size(), calls().find('\n') + 1) << "offered once: " << calls();

    writeFile(fakeDir + "calls.log", "");
    sort(keyMessage("0xAb12", key, "k4@b"));
    EXPECT_TRUE(calls().empty()) << "already in pgp.lst in another letter case";
    EXPECT_EQ(readFile(file("pgp.lst")), "0XAB12\r\n");
}

// Twenty keys of a sort go to PGP, the rest is counted in one line.
TEST_F(SortReactionsTest, KeyImportsAreBoundedPerSort) {
    // The imports fail here, so the bound has to count attempts and not successes.
    useFakePgp(1);
    app.settings.settings.pgpFlags = PGP_AUTO_IMPORT_KEYS;
    std::string buffer;
    // Thirty different ids: 20 are tried and the remaining ten appear as one number in the
    // protocol.
    for (int i = 0; i < 30; ++i) {
        const std::string n = std::to_string(i);
        buffer += keyMessage("0x" + n, std::string(130, 'K'), "k" + n + "@b");
    }
    EXPECT_EQ(sort(buffer).status, SortStatus::Sorted);
    const std::string called = calls();
    EXPECT_EQ(std::count(called.begin(), called.end(), '\n'), MAX_KEY_IMPORTS);
    const std::string log = protocol();
    // Split after \xB6 again, since the "c" would count as a hex digit.
    const std::string line =
        "10 weitere Schl\xC3\xBCssel nicht aufgenommen (h\xC3\xB6"
        "chstens 20 je Sortierlauf)";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged once";
}

// Ids of 60 KB: none goes to PGP or into pgp.lst, and no protocol line grows with one.
TEST_F(SortReactionsTest, HugeKeyIdsAreRefusedAndTheirLinesCut) {
    useFakePgp(0);
    app.settings.settings.pgpFlags = PGP_AUTO_IMPORT_KEYS;
    std::string buffer;
    for (int i = 0; i < 30; ++i) {
        const std::string n = std::to_string(i);
        // The number in front keeps the 30 ids distinct; 61440 letters follow it.
        buffer +=
            keyMessage(n + std::string(60 * 1024, 'I'), std::string(130, 'K'), "k" + n + "@b");
    }
    EXPECT_EQ(sort(buffer).status, SortStatus::Sorted);
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(fileExistsLong(file("pgp.lst")));
    const std::string log = protocol();
    std::size_t lines = 0;
    // Goes from one CR LF to the next, measures each line without its line end and counts the
    // lines.
    for (std::size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos;
         start = end + 2, ++lines)
        EXPECT_LE(end - start, PROTOCOL_LINE_LIMIT);
    // Refused ids use up the bound as well: 20 of them get a line each and the other ten share
    // one, which makes 21.
    EXPECT_EQ(lines, MAX_KEY_IMPORTS + 1);
}

TEST_F(SortReactionsTest, KeyListedOnItsOwnLineAfterAnEditedList) {
    useFakePgp(0);
    app.settings.settings.pgpFlags = PGP_AUTO_IMPORT_KEYS;
    // Without a final line end, as an editor may leave it. The missing CR LF has to be added
    // before the new id, or both would run together as "0XCD340XAB12".
    writeFile(file("pgp.lst"), "0XCD34");
    sort(keyMessage("0xab12", std::string(130, 'K'), "k1@b"));
    EXPECT_EQ(readFile(file("pgp.lst")), "0XCD34\r\n0XAB12\r\n");

    writeFile(fakeDir + "calls.log", "");
    // Both ids arrive in lower case and must be found, the one from the edited file as well as the
    // one appended by the program.
    sort(keyMessage("0xcd34", std::string(130, 'K'), "k2@b") +
         keyMessage("0xab12", std::string(130, 'K'), "k3@b"));
    EXPECT_TRUE(calls().empty()) << "both keys are listed: " << calls();
}

TEST_F(SortReactionsTest, HugeKeyIsNeverOffered) {
    useFakePgp();
    app.settings.settings.pgpFlags = PGP_AUTO_IMPORT_KEYS | PGP_KEY_REQUESTABLE;
    // The key has 1 MiB. It is dropped without a PGP call or an entry in pgp.lst, and the sort
    // goes on to the next message.
    const SortResult r = sort(keyMessage("0xBIG", std::string(1 << 20, 'A'), "big@b") +
                              zconnectMessage({"EMP: /T/TEST", "ABS: c@d", "MID: zwei@b"}, "y"));
    EXPECT_EQ(r.status, SortStatus::Sorted);
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(fileExistsLong(file("pgp.lst")));
    EXPECT_EQ(boardRecords("/T/TEST").size(), 1u);
}

TEST_F(SortReactionsTest, ChosenBufferGetsItsReceipts) {
    const std::string path = file("gewaehlt.puf");
    writeFile(path,
              zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de", "MID: a@b", "EB:"}, "x"));
    // The file choice and the answer "no" are queued first, because chooseAndSortBuffer asks for
    // them while it runs.
    ui.answerFile(path);
    ui.answerYesNo(false);
    chooseAndSortBuffer(app);
    EXPECT_EQ(outgoingRecords().size(), 1u);
}

// A data directory that only lorivane-cli ever opened (no window ever wrote the receipt
// template): import creates the template as the window would, and the receipt goes out.
TEST_F(SortReactionsTest, CliImportWhereTheWindowNeverRanSendsTheReceipt) {
    // The import runs as a separate process and sees only what is on disk, so settings and board
    // list have to be saved before it starts.
    ASSERT_TRUE(saveSettings(app.settings, app.dataPath));
    ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    // The constructor has already created this directory with the template, so both are removed to
    // get the state in which no window ever ran.
    std::filesystem::remove_all(app.templateDir);
    const std::string path = file("cli.puf");
    writeFile(path,
              zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de", "MID: a@b", "EB:"}, "x"));
    ASSERT_EQ(cliImport(path), 0);
    EXPECT_EQ(readFile(app.templateDir + "empb.txt"), DEFAULT_RECEIPT_TEMPLATE);
    // The other process worked on the files only; the board list in memory is read again before
    // the records are looked up.
    loadBoardList(ui, app.box.boardList, app.boards);
    const std::vector<IndexRecord> out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].recipients, (std::vector<std::string>{"bert@andere.de"}));
}

// lorivane-cli import: the program's own entry, on a saved data directory.
TEST_F(SortReactionsTest, CliImportAnswersAndKeepsTheMessageCounter) {
    // The message id of the receipt must begin with this value, and the import has to save the
    // next one, 42.
    app.settings.settings.midCounter = 41;
    ASSERT_TRUE(saveSettings(app.settings, app.dataPath));
    ASSERT_TRUE(saveBoardList(app.box.boardList, app.boards));
    const std::string path = file("cli.puf");
    writeFile(path,
              zconnectMessage({"EMP: anna@box.de", "ABS: bert@andere.de", "MID: a@b", "EB:"}, "x"));
    ASSERT_EQ(cliImport(path), 0);
    loadBoardList(ui, app.box.boardList, app.boards);
    ASSERT_EQ(outgoingRecords().size(), 1u);
    EXPECT_EQ(outgoingRecords()[0].messageId.rfind("41", 0), 0u);
    // A fresh object, so the counter is known to come from the saved file and not from app, which
    // still holds 41.
    SettingsFiles again;
    loadSettings(again, app.dataPath);
    EXPECT_EQ(again.settings.midCounter, 42);
}

}  // namespace
}  // namespace lv::test
