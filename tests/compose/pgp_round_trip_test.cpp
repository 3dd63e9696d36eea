// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "pgp_adapter.h"
#include "settings/line_reader.h"
#include "system/services.h"
#include "zconnect/sort.h"

namespace lv::test {
namespace {

// Plays both ends of an exchange in one process, without a net call. A Point is a complete
// installation with its own data directory, box, settings and gpg home; send() turns its queue
// into buffer bytes and receive() sorts such bytes into its boards, so a message travels by
// passing one's result to the other. GNUPGHOME is shared by the whole process, so PGP work for a
// point has to go through at(), which switches to that point's keys first. The later tests use a
// single point, feed it messages made with plain gpg and compare the output and status of cliPgp.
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
        // These flags let a sort answer a key request and take in a received key without a command
        // from the user.
        s.pgpFlags = PGP_KEY_REQUESTABLE | PGP_AUTO_IMPORT_KEYS;
        s.realName = user;
        // The result is not checked here, because a gtest ASSERT cannot be used in a constructor;
        // the tests check that `home` is not empty. Without a pass phrase argument the key has
        // none, so gpg need not ask for one.
        home = makeGnupgHome(homePath, user + " <" + keyUser + ">", passphrase);
    }
    // GNUPGHOME of this point for what it does next.
    App& at() {
        // The last argument makes setenv replace the value that the other point left behind.
        setenv("GNUPGHOME", home.c_str(), 1);
        return app;
    }
    // The buffer of everything queued, as the call would send it; the queue is emptied.
    std::string send() {
        const OutgoingBuild build = buildOutgoingBuffers(at());
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method returns a
        // string. That is also why the empty file list is handled two lines further on.
        EXPECT_TRUE(build.ok);
        EXPECT_EQ(build.files.size(), 1u);
        const std::string bytes = build.files.empty() ? "" : readFile(build.files[0]);
        // Without this the next send() would carry the old messages again: A's key request would
        // reach B twice and the count of three private messages would no longer hold. The bytes
        // were read before, as the buffer file is deleted next.
        removeSentMessages(app, build.written);
        deleteFileLong(app.box.outgoingBuffer);
        return bytes;
    }
    // Sorts a buffer received from the box as the call does.
    void receive(const std::string& bytes) {
        const std::string path = dir.path() + "empfangen.puf";
        writeFile(path, bytes);
        SortContext ctx(app.ui, app.clock, app.boards);
        prepareSort(at(), ctx);
        // Buffers arrive under one fixed file name, so a sorted one is to make room for the next.
        ctx.deleteBufferAfterSort = true;
        EXPECT_EQ(importBuffer(ctx, path, BufferOrigin::Received).status, ImportStatus::Sorted);
    }
    // Reads the board afresh into a list of its own, so the message list the application has open
    // stays as it is. Records count from 1 up to and including recordCount().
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
    // A missing file counts as an empty list, so a test can compare with "" when no key was ever
    // noted.
    std::string keyList() {
        const std::string path = dir.path() + "pgp.lst";
        return fileExistsLong(path) ? readFile(path) : "";
    }
    // Opens message n of the private board, counted from 1. decryptMessage and checkSignature work
    // on the message being read, so this comes before them.
    void readPrivate(int n) {
        app.currentBoard = BOARD_PRIVATE;
        loadMessageList(ui, app.messageList, app.box.messageDir, app.boards.boards[BOARD_PRIVATE]);
        app.currentMessage = n;
        app.viewLevel = ViewLevel::Message;
    }

    TempDir dir;
    ScriptedUi ui;
    VirtualClock clock;
    // Built from ui and clock, so it has to stay below them: members are constructed in the order
    // of declaration. They are destroyed in reverse, so app goes while its directory still exists.
    App app{ui, clock};
    std::string home;
};

// A "lorivane-cli pgp" call with `input` on its standard input, its status and output.
struct CliRow {
    std::vector<std::string> args;
    const char* input;
    int status;
    const char* out;
};

// The array is taken by reference so that N, its length, is deduced and the loop covers all rows.
template <std::size_t N>
void runCliRows(Point& p, const CliRow (&rows)[N]) {
    // gpg-agent can remember a pass phrase once it was accepted. The agent is therefore stopped
    // before each row; otherwise a row with no pass phrase or a wrong one could succeed through an
    // earlier one.
    for (const CliRow& r : rows) {
        // An agent that holds no pass phrase.
        runInHome({"gpgconf", "--kill", "gpg-agent"}, p.home);
        std::FILE* in = std::tmpfile();
        std::fputs(r.input, in);
        // Writing left the position at the end of the file, where the command would find nothing
        // to read.
        std::rewind(in);
        std::FILE* out = std::tmpfile();
        EXPECT_EQ(cliPgp(p.at(), r.args, in, out, stderr), r.status) << r.input;
        EXPECT_EQ(streamText(out), r.out) << r.input;
        std::fclose(in);
        std::fclose(out);
    }
}

TEST(PgpRoundTrip, KeyRequestAnswerImportEncryptDecryptAndCheck) {
    if (!programInstalled("gpg"))
        GTEST_SKIP() << "gpg is not installed";
    const std::string before = std::getenv("GNUPGHOME") ? std::getenv("GNUPGHOME") : "";
    TempDir homes;
    Point a("ANNA", "BOXA", homes.path() + "a", "anna@boxa.de");
    Point b("BERT", "BOXB", homes.path() + "b", "bert@boxb.de");
    ASSERT_FALSE(a.home.empty());
    ASSERT_FALSE(b.home.empty());

    ASSERT_TRUE(sendKeyRequest(a.at(), "BERT@BOXB.de"));
    b.receive(a.send());
    // B answered with its key and took A's key from the request's header.
    const std::vector<IndexRecord> answer = b.records(BOARD_OUTGOING);
    // The answer was queued by receive() itself; no command of B's was run in between.
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].recipients, (std::vector<std::string>{"ANNA@BOXA.de"}));
    EXPECT_EQ(answer[0].subject, "PGP-Public-Key");
    // The EXTRA_ constants count from 1 and the array from 0, hence the - 1.
    EXPECT_FALSE(answer[0].extra[EXTRA_PGP_KEY - 1].empty());
    EXPECT_EQ(b.keyList(), "ANNA@BOXA.DE\r\n");

    a.receive(b.send());
    EXPECT_EQ(a.keyList(), "BERT@BOXB.DE\r\n");
    // If an answer brought another answer, the two points would go on sending keys to each other
    // without end.
    EXPECT_TRUE(a.records(BOARD_OUTGOING).empty()) << "a key answer is not answered";

    // Possible only now: encrypting to B needs the public key that A's sort has just taken in.
    writeSecretAndSigned(a.at(), a.ui, "BERT@BOXB.de");

    b.receive(a.send());
    const std::vector<IndexRecord> mail = b.records(BOARD_PRIVATE);
    ASSERT_EQ(mail.size(), 3u);  // A's key request, then the two
    b.readPrivate(2);
    ASSERT_EQ(decryptMessage(b.at(), true), PgpOutcome::Done);
    // The decrypted file stays in the DOS code page, where 0x81 is ü.
    EXPECT_EQ(readFile(b.dir.path() + "text"), "Nur f\x81r Bert\r\n");
    b.readPrivate(3);
    // B can check this because A's public key came with the key request.
    const SignatureCheck check = checkSignature(b.at());
    EXPECT_EQ(check.outcome, PgpOutcome::Done) << check.verdict;
    // The verdict is the adapter's own line, while the box below shows its German wording.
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
    // '!' is not a base64 character, so the 300 characters cannot be decoded to a key, although
    // the point's flags allow automatic import.
    b.receive(zconnectMessage({"EMP: BERT@BOXB.de", "ABS: mallory@boese.de", "MID: g@b",
                               "PGP-ID: 0xDEAD", "PGP-PUBLIC-KEY: " + std::string(300, '!')},
                              "x"));
    EXPECT_EQ(b.keyList(), "");
    // The log writes the key id in upper case, 0xDEAD from the header as 0XDEAD.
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
    // Encrypted by gpg itself, so the test does not depend on the program's own writer. The trust
    // model makes gpg accept the recipient's key without judging its validity, about which it
    // could not ask in batch mode.
    ASSERT_EQ(runInHome({"gpg", "--batch", "--trust-model", "always", "--armor", "--encrypt",
                         "--recipient", "pia@boxp.de", "--output", armour, plain},
                        p.home),
              0);
    p.receive(zconnectMessage({"EMP: PIA@BOXP.de", "ABS: bert@boxb.de", "MID: e@b", "CRYPT: PGP"},
                              readFile(armour)));
    // The same message three times: without a pass phrase, with a wrong one and with the right
    // one. A failure ends with 1 and prints nothing. The last row also shows that the option may
    // stand before the subcommand, and that 0x81 is printed as the UTF-8 bytes C3 BC.
    const CliRow rows[] = {
        {{"decrypt", "0", "1"}, "", 1, ""},
        {{"decrypt", "0", "1", "--passphrase-stdin"}, "falsch\n", 1, ""},
        {{"--passphrase-stdin", "decrypt", "0", "1"}, "sesam 7\n", 0, "Nur f\xC3\xBCr Pia\r\n"},
    };
    runCliRows(p, rows);
}

// The base64 text of packets, as a PGP-SIG header carries it (the armour's lines joined,
// without its checksum).
std::string headerBase64(const std::string& packets) {
    const std::string armoured = pgp::armour(packets, "SIGNATURE");
    std::string text;
    // An empty line ends the armour's header lines; the base64 text starts right after its four
    // bytes.
    std::size_t pos = armoured.find("\r\n\r\n") + 4;
    // A line starting with '=' is the checksum and one starting with '-' the END line. Padding
    // also uses '=', but it stands at the end of a data line.
    while (pos < armoured.size() && armoured[pos] != '=' && armoured[pos] != '-') {
        const std::size_t end = armoured.find("\r\n", pos);
        text += armoured.substr(pos, end - pos);
        pos = end + 2;
    }
    return text;
}

// Signatures made by plain gpg, each as a message to Pia checked with "pgp check": two
// signatures together, a key that expired after signing, a signature that expired, a
// revoked key and a digest gpg rejects.
TEST(PgpRoundTrip, CliCheckJudgesEverySignature) {
    if (!programInstalled("gpg"))
        GTEST_SKIP() << "gpg is not installed";
    TempDir homes;
    Point p("PIA", "BOXP", homes.path() + "p", "pia@boxp.de");
    ASSERT_FALSE(p.home.empty());
    const std::string d = p.dir.path();
    const std::string body = "Unterschriebener Text\r\n";
    // The signed file has the same bytes as the message body, line end included, since a signature
    // covers exact bytes. A signature on other.txt is sound in itself but must fail against this
    // body.
    writeFile(d + "m.txt", body);
    writeFile(d + "other.txt", "Ein anderer Text\r\n");
    // Makes gpg work as if it were 2020. A key made then for one year has expired by now, and so
    // has a signature valid for one day.
    const std::string past = "--faked-system-time=20200101T000000";
    auto gpg = [&](std::vector<std::string> args) {
        // Goes in front of the caller's arguments. The empty pass phrase gives the new keys none,
        // so signing needs no prompt; --yes lets gpg overwrite files in batch mode.
        args.insert(args.begin(), {"gpg", "--batch", "--yes", "--passphrase", ""});
        return runInHome(args, p.home);
    };
    auto sign = [&](const std::string& user, const std::string& file, const std::string& out,
                    std::vector<std::string> options = {}) {
        std::vector<std::string> args{"-u", user, "--detach-sign", "-o", d + out};
        // Options have to come before the file name, so they go to the front and the file is added
        // last.
        args.insert(args.begin(), options.begin(), options.end());
        args.push_back(d + file);
        return gpg(args);
    };
    ASSERT_EQ(gpg({"--quick-gen-key", "Anna <anna@box.de>", "ed25519", "sign", "never"}), 0);
    ASSERT_EQ(gpg({"--quick-gen-key", "Bert <bert@box.de>", "ed25519", "sign", "never"}), 0);
    ASSERT_EQ(gpg({past, "--quick-gen-key", "Alt <alt@box.de>", "ed25519", "sign", "1y"}), 0);
    ASSERT_EQ(gpg({past, "--quick-gen-key", "Kurz <kurz@box.de>", "ed25519", "sign", "never"}), 0);
    ASSERT_EQ(gpg({"--quick-gen-key", "Weg <weg@box.de>", "ed25519", "sign", "never"}), 0);
    ASSERT_EQ(sign("anna@box.de", "m.txt", "anna.sig"), 0);
    ASSERT_EQ(sign("bert@box.de", "other.txt", "bert-other.sig"), 0);
    // Signed at the faked date as well: the key was valid then, whereas gpg would not sign with it
    // today.
    ASSERT_EQ(sign("alt@box.de", "m.txt", "alt.sig", {past}), 0);
    ASSERT_EQ(sign("kurz@box.de", "m.txt", "kurz.sig", {past, "--default-sig-expire", "1d"}), 0);
    // Has to happen before the revocation is imported below, as gpg does not sign with a revoked
    // key.
    ASSERT_EQ(sign("weg@box.de", "m.txt", "weg.sig"), 0);
    ASSERT_EQ(sign("anna@box.de", "m.txt", "md5.sig",
                   {"--digest-algo", "MD5", "--allow-weak-digest-algos"}),
              0);
    // Weg's key is revoked with the certificate gpg made along with it.
    writeFile(d + "keys.txt", "");
    ASSERT_EQ(runInHome({"gpg", "--with-colons", "--list-keys"}, p.home, d + "keys.txt"), 0);
    const std::string listing = readFile(d + "keys.txt");
    auto field = [&](const std::string& uid, int prefix, int n) {
        // Field n of the line `prefix` lines before the uid line (pub = 2: pub, fpr, uid).
        std::size_t at = listing.rfind('\n', listing.find(uid));
        // Runs prefix + 1 times, a line further back each time: prefix 0 ends on the line just
        // above the uid line (fpr), prefix 1 on the one above that (pub).
        for (int i = 0; i <= prefix; ++i) at = listing.rfind('\n', at - 1);
        std::size_t start = at + 1;
        // Fields count from 0 and each step passes one colon: in pub:u:255:22:KEYID:, n = 4 gives
        // KEYID.
        for (int i = 0; i < n; ++i) start = listing.find(':', start) + 1;
        return listing.substr(start, listing.find(':', start) - start);
    };
    const std::string wegPrint = field("Weg <weg@box.de>", 0, 9);
    const std::string annaKey = field("Anna <anna@box.de>", 1, 4);
    // A fingerprint has 40 hex digits and a long key id 16, so these sizes show that the right
    // fields were picked.
    ASSERT_EQ(wegPrint.size(), 40u);
    ASSERT_EQ(annaKey.size(), 16u);
    std::string revocation = readFile(p.home + "/openpgp-revocs.d/" + wegPrint + ".rev");
    // gpg puts a colon before the first dashes of the certificate to prevent an import by mistake;
    // it has to go before the import works.
    revocation.replace(revocation.find(":-----BEGIN"), 1, "");
    writeFile(d + "weg.rev", revocation);
    ASSERT_EQ(gpg({"--import", d + "weg.rev"}), 0);

    struct Row {
        const char* name;
        std::string signature;
        std::string out;
        int status;
    };
    // Detached signatures without --armor are plain binary packets, so two of them can simply be
    // joined.
    const std::string anna = readFile(d + "anna.sig");
    const std::string bertOther = readFile(d + "bert-other.sig");
    // One bad signature spoils the verdict, whichever comes first. A key that expired after
    // signing leaves the signature valid with a note, while an expired signature or a revoked key
    // makes it invalid. A rejected digest proves neither, so it ends with 3 and names the key id.
    const Row rows[] = {
        {"Good", anna, "Gültige Unterschrift von Anna <anna@box.de>\n", 0},
        {"GoodAndBad", anna + bertOther, "Unterschrift ungültig\n", 1},
        {"BadAndGood", bertOther + anna, "Unterschrift ungültig\n", 1},
        {"KeyExpiredSince", readFile(d + "alt.sig"),
         "Gültige Unterschrift von Alt <alt@box.de> (Schlüssel abgelaufen)\n", 0},
        {"SignatureExpired", readFile(d + "kurz.sig"),
         "Unterschrift ungültig: Unterschrift von Kurz <kurz@box.de> abgelaufen\n", 1},
        {"KeyRevoked", readFile(d + "weg.sig"),
         "Unterschrift ungültig: Schlüssel von Weg <weg@box.de> widerrufen\n", 1},
        {"RejectedDigest", readFile(d + "md5.sig"), "Unterschrift nicht prüfbar: " + annaKey + "\n",
         3},
    };
    int n = 0;
    for (const Row& r : rows) {
        // The messages pile up in the private board, so row and message number advance together:
        // the first row is sent with MID sig0@b and, after ++n, checked as message 1. There is no
        // SIGNED header here; PGP-SIG alone is enough for a check.
        p.receive(zconnectMessage(
            {"EMP: PIA@BOXP.de", "ABS: anna@box.de", "MID: sig" + std::to_string(n) + "@b",
             "PGP-SIG: " + headerBase64(r.signature)},
            body));
        std::FILE* out = std::tmpfile();
        EXPECT_EQ(cliPgp(p.at(), {"check", "0", std::to_string(++n)}, stdin, out, stderr), r.status)
            << r.name;
        EXPECT_EQ(streamText(out), r.out) << r.name;
        std::fclose(out);
    }
}

TEST(PgpRoundTrip, CliDecryptsASymmetricMessageWithThePassphrase) {
    if (!programInstalled("gpg"))
        GTEST_SKIP() << "gpg is not installed";
    TempDir homes;
    Point p("PIA", "BOXP", homes.path() + "p", "pia@boxp.de");
    ASSERT_FALSE(p.home.empty());
    const std::string plain = p.dir.path() + "klar.txt";
    const std::string armour = p.dir.path() + "klar.asc";
    writeFile(plain, "F\x81r alle mit dem Wort\r\n");
    // Encrypted with the pass phrase itself and not to a key; Pia's own key has none. Loopback
    // mode lets gpg take it from the command line instead of opening a prompt.
    ASSERT_EQ(runInHome({"gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase", "sesam 7",
                         "--armor", "--symmetric", "--output", armour, plain},
                        p.home),
              0);
    p.receive(zconnectMessage({"EMP: PIA@BOXP.de", "ABS: bert@boxb.de", "MID: s@b", "CRYPT: PGP"},
                              readFile(armour)));
    // The first row must fail and not wait for input, as nobody could answer a prompt here.
    const CliRow rows[] = {
        {{"decrypt", "0", "1"}, "", 1, ""},
        {{"decrypt", "0", "1", "--passphrase-stdin"}, "falsch\n", 1, ""},
        {{"decrypt", "0", "1", "--passphrase-stdin"},
         "sesam 7\n",
         0,
         "F\xC3\xBCr alle mit dem Wort\r\n"},
    };
    runCliRows(p, rows);
}

}  // namespace
}  // namespace lv::test
