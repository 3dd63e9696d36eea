// Two points exchange keys and PGP messages through their buffers, with real gpg keys:
// A asks B for B's key, B's sort answers by itself, A's sort takes the key in, A writes
// an encrypted and a signed message, B decrypts the one and checks the other.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/box.h"
#include "app/sort_settings.h"
#include "cli/pgp_commands.h"
#include "compose/outgoing_buffers.h"
#include "compose/pgp_operations.h"
#include "compose/writer.h"
#include "compose_fixture.h"
#include "netcall/session.h"
#include "settings/line_reader.h"
#include "system/services.h"
#include "zconnect/sort.h"

namespace lv::test {
namespace {

// One user at one box, with a data directory, app and key ring of its own. Both points live in one
// process and GNUPGHOME holds for the whole process, so whatever may run gpg has to get the app
// through at().
struct Point {
    Point(const std::string& user, const std::string& box, const std::string& homePath,
          const std::string& keyUser, const std::string& passphrase = "") {
        app.dataPath = dir.path();
        app.templateDir = dir.path() + "dat/";
        app.batch = true;
        activateBox(app, 0);
        PointData& p = app.settings.point;
        p.boxName = box;
        p.domain = ".de";
        p.pointName = "PUNKT";
        p.userName = user;
        app.settings.currentZone = "S+1";
        Settings& s = app.settings.settings;
        s.pgpDirectory = std::string(LV_BINARY_DIR) + "/tools/pgp/";
        s.pgpId = keyUser;
        // With these two flags the sort answers a key request and takes in a received key without
        // asking anyone, which the round trip relies on.
        s.pgpFlags = PGP_KEY_REQUESTABLE | PGP_AUTO_IMPORT_KEYS;
        s.realName = user;
        // The home stays empty if no key could be made, so each test asserts on it before going
        // on.
        home = makeGnupgHome(homePath, user + " <" + keyUser + ">", passphrase);
    }
    // GNUPGHOME of this point for what it does next.
    App& at() {
        setenv("GNUPGHOME", home.c_str(), 1);
        return app;
    }
    // The buffer of everything queued, as the call would send it; the queue is emptied.
    std::string send() {
        const OutgoingBuild build = buildOutgoingBuffers(at());
        EXPECT_TRUE(build.ok);
        // One box with queued mail gives exactly one buffer file; calling this with nothing queued
        // would fail here.
        EXPECT_EQ(build.files.size(), 1u);
        const std::string bytes = build.files.empty() ? "" : readFile(build.files[0]);
        // Only the messages that went into the buffer leave the queue. Without this step the next
        // send() would carry them a second time.
        removeSentMessages(app, build.written);
        deleteFileLong(app.box.outgoingBuffer);
        return bytes;
    }
    // Sorts a buffer received from the box as the call does.
    void receive(const std::string& bytes) {
        const std::string path = dir.path() + "empfangen.puf";
        writeFile(path, bytes);
        SortContext ctx(app.ui, app.clock, app.boards);
        // The app is fetched through at() because sorting can import a key or export the own one,
        // and that must happen in this point's key ring.
        prepareSort(at(), ctx);
        ctx.deleteBufferAfterSort = true;
        EXPECT_EQ(importBuffer(ctx, path, BufferOrigin::Received).status, ImportStatus::Sorted);
    }
    // Reads into a list of its own, so app.messageList keeps the board that readPrivate() loaded.
    // Records count from 1.
    std::vector<IndexRecord> records(int board) {
        MessageList list;
        loadMessageList(ui, list, app.box.messageDir,
                        app.boards.boards[static_cast<std::size_t>(board)]);
        std::vector<IndexRecord> out;
        for (int n = 1; n <= recordCount(list); ++n) {
            IndexRecord r;
            decodeIndexRecord(recordBytes(list, n), r);
            out.push_back(r);
        }
        return out;
    }
    // The list holds one address per line in capitals, ended by CR LF. A file that does not exist
    // yet reads as an empty list.
    std::string keyList() {
        const std::string path = dir.path() + "pgp.lst";
        return fileExistsLong(path) ? readFile(path) : "";
    }
    // Sets the board, list, number and view level that decryption and signature check start from.
    void readPrivate(int n) {
        app.currentBoard = BOARD_PRIVATE;
        loadMessageList(ui, app.messageList, app.box.messageDir, app.boards.boards[BOARD_PRIVATE]);
        app.currentMessage = n;
        app.viewLevel = ViewLevel::Message;
    }

    TempDir dir;
    ScriptedUi ui;
    VirtualClock clock;
    // The app is built from ui and clock, and members are constructed in the order they are
    // declared, so both must stay above it.
    App app{ui, clock};
    std::string home;
};

TEST(PgpRoundTrip, KeyRequestAnswerImportEncryptDecryptAndCheck) {
    if (!programInstalled("gpg"))
        GTEST_SKIP() << "gpg is not installed";
    const std::string before = std::getenv("GNUPGHOME") ? std::getenv("GNUPGHOME") : "";
    TempDir homes;
    Point a("ANNA", "BOXA", homes.path() + "a", "anna@boxa.de");
    Point b("BERT", "BOXB", homes.path() + "b", "bert@boxb.de");
    ASSERT_FALSE(a.home.empty());
    ASSERT_FALSE(b.home.empty());

    // The address is written in another letter case than the one in B's key, so the whole exchange
    // also shows that case does not matter.
    ASSERT_TRUE(sendKeyRequest(a.at(), "BERT@BOXB.de"));
    b.receive(a.send());
    // B answered with its key and took A's key from the request's header.
    const std::vector<IndexRecord> answer = b.records(BOARD_OUTGOING);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].recipients, (std::vector<std::string>{"ANNA@BOXA.de"}));
    EXPECT_EQ(answer[0].subject, "PGP-Public-Key");
    EXPECT_FALSE(answer[0].extra[EXTRA_PGP_KEY - 1].empty());
    EXPECT_EQ(b.keyList(), "ANNA@BOXA.DE\r\n");

    // From here on A can encrypt to B, because this sort puts B's key into A's ring. The order of
    // the steps cannot be changed.
    a.receive(b.send());
    EXPECT_EQ(a.keyList(), "BERT@BOXB.DE\r\n");
    EXPECT_TRUE(a.records(BOARD_OUTGOING).empty()) << "a key answer is not answered";

    writeSecretAndSigned(a.at(), a.ui, "BERT@BOXB.de");

    b.receive(a.send());
    const std::vector<IndexRecord> mail = b.records(BOARD_PRIVATE);
    ASSERT_EQ(mail.size(), 3u);  // A's key request, then the two
    b.readPrivate(2);
    ASSERT_EQ(decryptMessage(b.at(), true), PgpOutcome::Done);
    // The file keeps the code page byte 81 for ü; turning it into UTF-8 is left to the command
    // line, as the last test shows.
    EXPECT_EQ(readFile(b.dir.path() + "text"), "Nur f\x81r Bert\r\n");
    b.readPrivate(3);
    const SignatureCheck check = checkSignature(b.at());
    EXPECT_EQ(check.outcome, PgpOutcome::Done) << check.verdict;
    // The check returns the adapter's raw line, while the user's box shows the German sentence
    // made from it.
    EXPECT_EQ(check.verdict, "GOOD ANNA <anna@boxa.de>");
    EXPECT_EQ(b.ui.boxes().back().text, "Gültige Unterschrift von ANNA <anna@boxa.de>");

    setenv("GNUPGHOME", before.c_str(), 1);
}

TEST(PgpRoundTrip, GarbageKeyIsRefusedAndNotRemembered) {
    if (!programInstalled("gpg"))
        GTEST_SKIP() << "gpg is not installed";
    TempDir homes;
    Point b("BERT", "BOXB", homes.path() + "b", "bert@boxb.de");
    ASSERT_FALSE(b.home.empty());
    // The exclamation mark is no base64 character, so this header cannot hold a key, although
    // automatic import is switched on.
    b.receive(zconnectMessage({"EMP: BERT@BOXB.de", "ABS: mallory@boese.de", "MID: g@b",
                               "PGP-ID: 0xDEAD", "PGP-PUBLIC-KEY: " + std::string(300, '!')},
                              "x"));
    // An address may enter the list only after its key was really taken in; the refusal goes to
    // the log, with the id in capitals.
    EXPECT_EQ(b.keyList(), "");
    EXPECT_NE(readFile(b.dir.path() + "lvlog.txt").find("0XDEAD nicht aufgenommen"),
              std::string::npos);
    EXPECT_EQ(b.records(BOARD_PRIVATE).size(), 1u) << "the message is filed all the same";
}

TEST(PgpRoundTrip, CliDecryptTakesThePassphraseFromStandardInput) {
    if (!programInstalled("gpg"))
        GTEST_SKIP() << "gpg is not installed";
    TempDir homes;
    Point p("PIA", "BOXP", homes.path() + "p", "pia@boxp.de", "sesam 7");
    ASSERT_FALSE(p.home.empty());
    const std::string plain = p.dir.path() + "klar.txt";
    const std::string armour = p.dir.path() + "klar.asc";
    writeFile(plain, "Nur f\x81r Pia\r\n");
    // gpg encrypts directly here, so that only decryption runs through the program. The trust
    // model is given because a batch run cannot ask whether to trust the key.
    ASSERT_EQ(runInHome({"gpg", "--batch", "--trust-model", "always", "--armor", "--encrypt",
                         "--recipient", "pia@boxp.de", "--output", armour, plain},
                        p.home),
              0);
    p.receive(zconnectMessage({"EMP: PIA@BOXP.de", "ABS: bert@boxb.de", "MID: e@b", "CRYPT: PGP"},
                              readFile(armour)));
    struct Row {
        std::vector<std::string> args;
        const char* input;
        int status;
        const char* out;
    };
    // No pass phrase and a wrong one both end with status 1 and no output. The option may stand
    // before or after the command, and the ü arrives as UTF-8.
    const Row rows[] = {
        {{"decrypt", "0", "1"}, "", 1, ""},
        {{"decrypt", "0", "1", "--passphrase-stdin"}, "falsch\n", 1, ""},
        {{"--passphrase-stdin", "decrypt", "0", "1"}, "sesam 7\n", 0, "Nur f\xC3\xBCr Pia\r\n"},
    };
    for (const Row& r : rows) {
        // An agent that holds no pass phrase.
        runInHome({"gpgconf", "--kill", "gpg-agent"}, p.home);
        std::FILE* in = std::tmpfile();
        std::fputs(r.input, in);
        // Writing left the position at the end of the file, where the command would read nothing.
        std::rewind(in);
        std::FILE* out = std::tmpfile();
        EXPECT_EQ(cliPgp(p.at(), r.args, in, out, stderr), r.status) << r.input;
        EXPECT_EQ(streamText(out), r.out) << r.input;
        std::fclose(in);
        std::fclose(out);
    }
}

}  // namespace
}  // namespace lv::test
