// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include "compose/compose_dialog.h"
#include "compose/outgoing_buffers.h"
#include "compose/pgp_commands.h"
#include "compose/pgp_status.h"
#include "compose/writer.h"
#include "compose_fixture.h"
#include "pgp_adapter.h"
#include "platform/process.h"
#include "system/frame.h"
#include "system/services.h"

namespace lv::test {
namespace {

using pgp::Operation;

// A row carries what one command is checked against twice: `expected` is compared with the built
// text letter by letter, and `op` with what the adapter's parser reads from the same text. A
// change to either side alone therefore breaks the row.
struct CommandRow {
    const char* name;
    // The second argument is the data directory with its trailing slash. Builders that need no
    // files, such as the one for -kg, leave it unused.
    std::function<std::string(const Settings&, const std::string&)> build;
    std::string expected;
    Operation op;
};

class PgpCommandTest : public ::testing::TestWithParam<CommandRow> {};

// The command lines the program builds are exactly the ones the adapter takes apart.
TEST_P(PgpCommandTest, BuiltAndUnderstood) {
    Settings s;
    s.pgpDirectory = "/opt/pgp/";
    // The space in the id is deliberate. It has to survive as -u"Anna Berg" in the command line
    // and come back from the splitter as one word, or the parser would see "Berg" as a separate
    // argument.
    s.pgpId = "Anna Berg";
    const CommandRow& row = GetParam();
    const std::string command = row.build(s, "/d/");
    EXPECT_EQ(command, row.expected);
    std::vector<std::string> words = splitCommandLine(command);
    // Fatal, because `words[0]` and `words.begin() + 1` below need at least one word.
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], "/opt/pgp/pgp");
    // The program's path is dropped first, as the parser takes arguments only. Without an option
    // word the number of files decides: "/d/text.asc" alone is Decrypt, while "/d/text.asc
    // /d/text.txt" is CheckSignature.
    const pgp::Request r = pgp::parseRequest({words.begin() + 1, words.end()});
    EXPECT_EQ(r.op, row.op);
    // Both -ea and -eas arrive here as Encrypt, so the difference between plain and signed
    // encryption is held by the comparison of the command text above, not by these checks.
    if (r.op == Operation::Encrypt) {
        EXPECT_EQ(r.user, "bert@box.de");
        EXPECT_EQ(r.localUser, "Anna Berg");
        EXPECT_EQ(r.files, std::vector<std::string>{"/d/text.txt"});
    }
    // For an export the quoted id is the key to look up, so it is expected in `user`; in an
    // encrypt command the same id follows -u and ends up in `localUser`.
    if (r.op == Operation::ExportKey) {
        EXPECT_EQ(r.user, "Anna Berg");
        EXPECT_EQ(r.files, std::vector<std::string>{"/d/mykey.asc"});
    }
}

// The last argument turns `name` into the suffix of the test's name. GoogleTest accepts only
// letters, digits and underscores there and needs the names to be unique, which a new row has to
// respect.
INSTANTIATE_TEST_SUITE_P(
    Rows, PgpCommandTest,
    ::testing::Values(
        CommandRow{"Generate",
                   [](const Settings& s, const std::string&) { return pgpGenerateKeysCommand(s); },
                   "/opt/pgp/pgp -kg", Operation::GenerateKeys},
        CommandRow{"List",
                   [](const Settings& s, const std::string&) { return pgpListKeysCommand(s); },
                   "/opt/pgp/pgp -kv", Operation::ListKeys},
        CommandRow{
            "ListOne",
            [](const Settings& s, const std::string&) { return pgpListKeyCommand(s, "a@b.de"); },
            "/opt/pgp/pgp -kv a@b.de", Operation::ListKeys},
        CommandRow{"Sign",
                   [](const Settings& s, const std::string& d) { return pgpSignCommand(s, d); },
                   "/opt/pgp/pgp -bsa /d/text.txt", Operation::DetachSign},
        CommandRow{"Encrypt",
                   [](const Settings& s, const std::string& d) {
                       // The last argument is the signing switch: false gives -ea, true gives -eas
                       // in the next row. The id is passed with -u in both cases.
                       return pgpEncryptCommand(s, d, "bert@box.de", false);
                   },
                   "/opt/pgp/pgp -ea /d/text.txt \"bert@box.de\" -u\"Anna Berg\"",
                   Operation::Encrypt},
        CommandRow{"EncryptSign",
                   [](const Settings& s, const std::string& d) {
                       return pgpEncryptCommand(s, d, "bert@box.de", true);
                   },
                   "/opt/pgp/pgp -eas /d/text.txt \"bert@box.de\" -u\"Anna Berg\"",
                   Operation::Encrypt},
        CommandRow{
            "Export",
            [](const Settings& s, const std::string& d) { return pgpExportKeyCommand(s, d); },
            "/opt/pgp/pgp -kxa \"Anna Berg\" /d/mykey.asc", Operation::ExportKey},
        CommandRow{"Decrypt",
                   [](const Settings& s, const std::string& d) { return pgpDecryptCommand(s, d); },
                   "/opt/pgp/pgp /d/text.asc", Operation::Decrypt},
        CommandRow{"Check",
                   [](const Settings& s, const std::string& d) { return pgpCheckCommand(s, d); },
                   "/opt/pgp/pgp /d/text.asc /d/text.txt", Operation::CheckSignature},
        CommandRow{"AddKey",
                   [](const Settings& s, const std::string& d) { return pgpAddKeyCommand(s, d); },
                   "/opt/pgp/pgp -ka /d/text.asc", Operation::AddKey}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PgpAdapter, InteractiveCommandsOpenATerminal) {
    // Removes an inherited value, so that the expected words do not depend on the environment the
    // tests are started from.
    unsetenv("LORIVANE_TERMINAL");
    EXPECT_EQ(pgp::terminalCommand({"/x/pgp", "--hold", "gpg", "--full-generate-key"}),
              (std::vector<std::string>{"x-terminal-emulator", "-e", "/x/pgp", "--hold", "gpg",
                                        "--full-generate-key"}));
}

// An extension starts at a dot in the last path component. In "/d.x/text" the dot belongs to the
// directory, so ".asc" is appended instead of cutting the path at "/d". An empty new extension
// just strips the old one.
TEST(PgpAdapter, OutputNamesReplaceTheExtension) {
    EXPECT_EQ(pgp::withExtension("/d/text.txt", ".asc"), "/d/text.asc");
    EXPECT_EQ(pgp::withExtension("/d/text.asc", ""), "/d/text");
    EXPECT_EQ(pgp::withExtension("/d.x/text", ".asc"), "/d.x/text.asc");
}

TEST(PgpAdapter, ArmourRoundTripsEveryLength) {
    // Base64 works in groups of three bytes, so 1, 2 and 3 cover both kinds of padding and none.
    // 48 bytes make exactly 64 characters, with 47 and 49 on either side; 0 is the empty body and
    // 200 a longer one.
    for (std::size_t n : {0u, 1u, 2u, 3u, 47u, 48u, 49u, 200u}) {
        std::string bytes;
        // The values wrap at 256: i = 0 gives 11, i = 1 gives 48, i = 7 gives 270 and so 14. As 37
        // is odd, no byte repeats within 200, and swapped or lost bytes show up in the comparison.
        for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(i * 37 + 11);
        const std::string text = pgp::armour(bytes, "MESSAGE");
        // With start position 0, `rfind` can match at the very beginning only, so 0 means that the
        // text starts with this header. The same idiom is used for prefixes further down.
        EXPECT_EQ(text.rfind("-----BEGIN PGP MESSAGE-----\r\nVersion: 2.6\r\n\r\n", 0), 0u);
        std::string back;
        ASSERT_TRUE(pgp::dearmour(text, back));
        EXPECT_EQ(back, bytes) << n;
        // What the program reads back and rebuilds reaches the adapter unchanged.
        TempDir d;
        writeFile(d.path() + "a.asc", text);
        std::string stored;
        ASSERT_TRUE(
            readArmourText(d.path() + "a.asc", PGP_MESSAGE_BEGIN, PGP_MESSAGE_COMPARED, stored));
        // `stored` has lost its BEGIN and END lines, which `buildArmour` puts back. `back` still
        // holds the first result here, so the comparison below also requires `dearmour` to replace
        // the string rather than append to it.
        ASSERT_TRUE(pgp::dearmour(buildArmour(stored, PGP_MESSAGE_BEGIN, PGP_MESSAGE_END), back));
        EXPECT_EQ(back, bytes) << n;
    }
    std::string none;
    EXPECT_FALSE(pgp::dearmour("no armour here\r\n", none));
}

TEST(PgpAdapter, ChecksumIsTheOpenPgpCrc24) {
    // With no input the register keeps its start value, which shows that nothing is mixed in at
    // the end.
    EXPECT_EQ(pgp::crc24(""), 0xB704CEu);
    // The worked value of the OpenPGP standard's reference routine for "123456789".
    EXPECT_EQ(pgp::crc24("123456789"), 0x21CF02u);
}

// Runs the built commands against an installed gpg, with the adapter standing in as the PGP
// program. The recipient set here is also the owner of the key in the test home, so a message
// encrypted to it can be decrypted again in the same test.
class RealPgpTest : public ComposeTest {
  protected:
    void SetUp() override {
        // An empty home path stands for a missing gpg. Skipping inside `SetUp` also keeps the test
        // body from running, so the tests below need no check of their own.
        if (testGnupgHome().empty())
            GTEST_SKIP() << "gpg is not installed";
        useAdapter();
        app.compose.recipient = {"test@box.de"};
        app.compose.subject = "PGP";
    }
    // Hands back the command's exit status, with 0 for success. It does not go through `runPgp`,
    // so it suits commands that need no pass phrase from the dialog.
    int run(const std::string& command) { return runAndWait(ui, clock, command, true, dir.path()); }
};

TEST_F(RealPgpTest, SignedMessageVerifies) {
    // The umlaut is there to tell the two forms of the text apart: it is UTF-8 in this file, but
    // the single byte \x84 in the stored body.
    writeFile(file("text.txt"), "Unterschrieben ä\r\n");
    app.compose.signFlag = true;
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flags & FLAG_SIGNED, FLAG_SIGNED);
    // The EXTRA_ constants count from 1 and the array from 0, hence the -1 here and in the other
    // tests.
    const std::string sig = out[0].extra[EXTRA_SIGNATURE - 1];
    ASSERT_FALSE(sig.empty());
    EXPECT_EQ(sig.find("-----"), std::string::npos);  // armour lines are not taken
    // The signature now travels in the record, so the working file must not stay behind.
    EXPECT_FALSE(fileExistsLong(file("text.asc")));
    const std::string body = bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]);
    EXPECT_EQ(body, "Unterschrieben \x84\r\n");

    writeFile(file("text.asc"), buildArmour(sig, PGP_MESSAGE_BEGIN, PGP_MESSAGE_END));
    // The signature is checked against the stored body and not the text as typed. It verifies only
    // if signing happened after the conversion, over the very bytes that are sent.
    writeFile(file("text.txt"), body);
    EXPECT_EQ(run(pgpCheckCommand(app.settings.settings, dir.path())), 0);
    // text.asc is left as it was, so the failure comes from the changed text alone.
    writeFile(file("text.txt"), "Verändert\r\n");
    EXPECT_NE(run(pgpCheckCommand(app.settings.settings, dir.path())), 0);
}

TEST_F(RealPgpTest, EncryptedMessageDecrypts) {
    writeFile(file("text.txt"), "Geheim\r\n");
    app.compose.encryptFlag = true;
    // Signing together with encryption takes the -eas command; the signature then goes inside the
    // encrypted text.
    app.compose.signFlag = true;
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flags & FLAG_ENCRYPTED, FLAG_ENCRYPTED);
    const std::string body = bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]);
    // An encrypted body keeps its armour lines, unlike a detached signature, which is stored
    // without them. That is why it is written to text.asc below without `buildArmour`.
    EXPECT_EQ(body.rfind("-----BEGIN PGP MESSAGE-----\r\n", 0), 0u);
    EXPECT_EQ(body.find("Geheim"), std::string::npos);

    writeFile(file("text.asc"), body);
    EXPECT_EQ(run(pgpDecryptCommand(app.settings.settings, dir.path())), 0);
    // The decrypted file is named after text.asc without its extension, hence "text" and not
    // "text.txt".
    EXPECT_EQ(readFile(file("text")), "Geheim\r\n");
    struct stat st {};
    ASSERT_EQ(stat(file("text").c_str(), &st), 0);
    // The plain text of a secret message may be readable by its owner only. The mask 0777 cuts off
    // the file type bits that `st_mode` carries as well.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RealPgpTest, OwnKeyGoesWithTheMessage) {
    writeFile(file("text.txt"), "Mit Schlüssel\r\n");
    app.compose.sendKeyFlag = true;
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    // The exported key file stays in the data directory after the message is written, unlike the
    // signature's text.asc.
    EXPECT_TRUE(fileExistsLong(file("mykey.asc")));
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].extra[EXTRA_PGP_ID - 1], "test@box.de");
    const std::string key = out[0].extra[EXTRA_PGP_KEY - 1];
    // Rules out an empty or stub key before it is unpacked; the bound is far below the size of a
    // real armoured key, not an exact length.
    ASSERT_GT(key.size(), 100u);
    std::string packets;
    ASSERT_TRUE(pgp::dearmour(buildArmour(key, PGP_KEY_BEGIN, PGP_KEY_END), packets));
    // The first byte of an OpenPGP packet has its top bit set, so this tells real key data from
    // text that merely decodes as base64.
    EXPECT_EQ(static_cast<unsigned char>(packets[0]) & 0x80, 0x80);  // an OpenPGP packet
    writeFile(file("text.asc"), buildArmour(key, PGP_KEY_BEGIN, PGP_KEY_END));
    // The key was exported from this same key ring, so adding a key that is already there has to
    // count as success.
    EXPECT_EQ(run(pgpAddKeyCommand(app.settings.settings, dir.path())), 0);
}

TEST_F(RealPgpTest, KeyRequestCarriesTheOwnKey) {
    app.compose.keyRequestMode = true;
    ASSERT_TRUE(storeGeneratedMessage(app, "bert@box.de", "", "PGP-Keyrequest",
                                      "Automatisch erzeugte Key-Anforderung\r\n", false));
    // The mode is switched off and on around the second message, so both start from a freshly set
    // mode and differ in `keyWithReceipt` and the arguments.
    app.compose.keyRequestMode = false;
    app.compose.keyWithReceipt = true;
    app.compose.keyRequestMode = true;
    ASSERT_TRUE(
        storeGeneratedMessage(app, "bert@box.de", "1@b", "Empfangsbestätigung", "ok\r\n", true));
    app.compose.keyRequestMode = false;
    // The key went along because of the modes, not the user's choice, so the flag for the next
    // composed message must still be off.
    EXPECT_FALSE(app.compose.sendKeyFlag);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 2u);
    // The flags are compared whole, without a mask: a key request and a receipt may carry no other
    // flag. The receipt has its key all the same, as the check on its extra field shows.
    EXPECT_EQ(out[0].flags, FLAG_KEY_REQUEST);
    EXPECT_EQ(out[1].flags, FLAG_STAT_AUTO);
    EXPECT_FALSE(out[1].extra[EXTRA_PGP_KEY - 1].empty());
    ASSERT_TRUE(buildOutgoingBuffers(app).ok);
    const std::string buffer = readFile(app.box.outgoingBuffer);
    // One search string spans three header lines, so it also fixes their order and that nothing
    // stands between them. The key itself differs between homes and is left open.
    EXPECT_NE(buffer.find("PGP:\tREQUEST\r\nPGP-ID:\ttest@box.de\r\nPGP-PUBLIC-KEY:\t"),
              std::string::npos);
    // The umlaut must leave as the single byte \x84. The escape ends there because the following
    // "t" is no hex digit.
    EXPECT_NE(buffer.find("BET:\tEmpfangsbest\x84tigung\r\n"), std::string::npos);
}

TEST_F(RealPgpTest, EncryptionWithoutTheRecipientsOwnKeyIsRefused) {
    // "hubert@box.de" has a key; it contains "bert@box.de" but is another address.
    for (const char* recipient : {"niemand@nirgends.de", "bert@box.de", "Bert@Box.de"}) {
        app.compose.recipient = {recipient};
        writeFile(file("text.txt"), "Geheim\r\n");
        app.compose.encryptFlag = true;
        EXPECT_EQ(writeComposedMessage(app, false), WriteResult::EncryptionFailed) << recipient;
        EXPECT_TRUE(outgoingRecords().empty());
        // A refused message must leave the text untouched and readable, so that the user can
        // correct the recipient and try again.
        EXPECT_EQ(readFile(file("text.txt")), "Geheim\r\n");
    }
    // A missing key is refused without a question. Asking is kept for a key that exists but is not
    // certified, as in the next test.
    EXPECT_TRUE(ui.boxes().empty());
    // The owner's address in another letter case is the same address.
    app.compose.recipient = {"Hubert@BOX.de"};
    // text.txt needs no rewriting, since the refusals above left it in place.
    app.compose.encryptFlag = true;
    EXPECT_EQ(writeComposedMessage(app, false), WriteResult::Written);
}

// GNUPGHOME for the scope of a test step.
struct HomeScope {
    explicit HomeScope(const std::string& home) { setenv("GNUPGHOME", home.c_str(), 1); }
    // Goes back to the ordinary test home rather than to the value found on entry, so scopes are
    // not meant to be nested.
    ~HomeScope() { setenv("GNUPGHOME", testGnupgHome().c_str(), 1); }
};

// Three answers to the same uncertified key: "no" refuses, batch mode refuses without asking,
// "yes" sends. The accepted row stands last, and its message is the one decrypted at the end.
TEST_F(RealPgpTest, UncertifiedKeyIsUsedOnlyAfterAsking) {
    const std::string question =
        "Schlüssel von pass@box.de ist nicht beglaubigt. Trotzdem verschlüsseln?";
    struct Row {
        const char* name;
        bool batch;
        bool yes;
        WriteResult expected;
        std::size_t questions;
    };
    // Counts the messages that should be waiting so far. The records pile up over the rows, so the
    // expected size is 0, 0 and then 1.
    std::size_t queued = 0;
    for (const Row& row : {Row{"Nein", false, false, WriteResult::EncryptionFailed, 1},
                           Row{"BatchMode", true, true, WriteResult::EncryptionFailed, 0},
                           Row{"Ja", false, true, WriteResult::Written, 1}}) {
        SCOPED_TRACE(row.name);
        app.batch = row.batch;
        // Batch mode must not ask, so no answer is queued for it; an unused one would be left over
        // for the next row.
        if (!row.batch)
            ui.answerYesNo(row.yes);
        // The list of shown boxes also grows over the rows. Counting from here on keeps an earlier
        // row's question out of this row's number.
        const std::size_t before = ui.boxes().size();
        app.compose.recipient = {"pass@box.de"};
        writeFile(file("text.txt"), "Geheim\r\n");
        app.compose.encryptFlag = true;
        EXPECT_EQ(writeComposedMessage(app, false), row.expected);
        std::size_t asked = 0;
        for (std::size_t i = before; i < ui.boxes().size(); ++i)
            asked += ui.boxes()[i].text == question ? 1 : 0;
        EXPECT_EQ(asked, row.questions);
        queued += row.expected == WriteResult::Written ? 1 : 0;
        EXPECT_EQ(outgoingRecords().size(), queued);
    }
    // Encrypted to that key: its owner reads it.
    const std::string body = bodyOf(std::string(OUTGOING_BOARD_NAME), outgoingRecords().at(0));
    EXPECT_EQ(body.find("Geheim"), std::string::npos);
    // From here on gpg works in the home of the recipient, who holds the secret key. The scope
    // lasts until the end of the test.
    HomeScope owner(passphraseGnupgHome());
    writeFile(file("text.asc"), body);
    app.batch = false;
    // Dialog input is scripted, so it has to be queued before the command that opens the dialog is
    // run.
    ui.queueDialogText(PASSPHRASE_FIELD, TEST_PASSPHRASE);
    ui.pressButton(PASSPHRASE_OK);
    // `runPgp` gets the whole `app` and can ask for the pass phrase in a dialog, which the
    // fixture's `run` is not used for.
    EXPECT_EQ(runPgp(app, pgpDecryptCommand(app.settings.settings, dir.path())), PGP_EXIT_OK);
    EXPECT_EQ(readFile(file("text")), "Geheim\r\n");
}

TEST(PgpAdapter, AcceptWordIsNoFileOrUser) {
    // The accept word comes last, where a parser that collects loose words would take it for
    // another file or user. Without the word the flag has to stay false, as the last check shows.
    const pgp::Request r = pgp::parseRequest(
        {"-ea", "/d/text.txt", "bert@box.de", "-uAnna", std::string(PGP_ACCEPT_UNCERTIFIED)});
    EXPECT_EQ(r.op, Operation::Encrypt);
    EXPECT_TRUE(r.acceptUncertified);
    EXPECT_EQ(r.user, "bert@box.de");
    EXPECT_EQ(r.files, std::vector<std::string>{"/d/text.txt"});
    EXPECT_FALSE(pgp::parseRequest({"-ea", "/d/text.txt", "bert@box.de"}).acceptUncertified);
}

// One key of a `gpg --with-colons` listing: primary key, then user ids, then a subkey.
std::string listedKey(char validity, const std::string& caps, const std::string& fingerprint,
                      const std::vector<std::pair<char, std::string>>& uids) {
    // A 40-digit fingerprint gives its last 16 digits as the key id. `substr` throws if the string
    // is shorter than 24 characters. The validity goes into the second field and the capabilities
    // into the twelfth.
    std::string out = std::string("pub:") + validity + ":255:22:" + fingerprint.substr(24) +
                      ":1700000000:::" + validity + ":::" + caps + ":::::ed25519:::0:\n";
    out += "fpr:::::::::" + fingerprint + ":\n";
    for (const auto& [v, uid] : uids)
        out += std::string("uid:") + v + "::::1700000000::0123::" + uid + "::::::::::0:\n";
    // The subkey brings a fingerprint of its own, forty times "5". No row expects it, so a search
    // that takes the last "fpr" line instead of the primary key's fails.
    out += std::string("sub:") + validity + ":255:18:5555:1700000000::::::e:::::cv25519::\n";
    out += "fpr:::::::::" + std::string(40, '5') + ":\n";
    return out;
}

TEST(PgpAdapter, RecipientKeyIsTheOneOfThatAddress) {
    const std::string A(40, 'A'), B(40, 'B'), C(40, 'C');
    struct Row {
        const char* name;
        std::string listing;
        const char* address;
        // `found` without `certified` is the case that leads to the question to the user. Where
        // nothing is found, the fingerprint has to be empty too.
        bool found;
        bool certified;
        std::string fingerprint;
    };
    // A capital E in the capabilities marks the key as a whole as able to encrypt. SigningOnlyKey
    // lacks it and is passed over even though its subkey line has a small "e". CertifiedPreferred
    // lists the uncertified key B first and still expects C, so the search may not stop at the
    // first match. In EscapedColon the colon is written \x3a, because a bare one would end the
    // field.
    const Row rows[] = {
        {"InAngleBrackets", listedKey('u', "scESC", A, {{'u', "Bert <bert@box.de>"}}),
         "bert@box.de", true, true, A},
        {"LongerAddressIsAnother", listedKey('u', "scESC", A, {{'u', "Hubert <hubert@box.de>"}}),
         "bert@box.de", false, false, ""},
        {"BareAddress", listedKey('f', "scESC", A, {{'f', "bert@box.de"}}), "bert@box.de", true,
         true, A},
        {"BareAddressInsideMore", listedKey('f', "scESC", A, {{'f', "robert@box.de.x"}}),
         "bert@box.de", false, false, ""},
        {"LetterCase", listedKey('u', "scESC", A, {{'u', "Bert <Bert@Box.DE>"}}), "bert@box.de",
         true, true, A},
        {"MarginalCounts", listedKey('m', "scESC", A, {{'m', "<bert@box.de>"}}), "bert@box.de",
         true, true, A},
        {"Uncertified", listedKey('-', "scESC", A, {{'-', "Bert <bert@box.de>"}}), "bert@box.de",
         true, false, A},
        {"CertifiedPreferred",
         listedKey('-', "scESC", B, {{'-', "Bert <bert@box.de>"}}) +
             listedKey('f', "scESC", C, {{'f', "Bert B. <bert@box.de>"}}),
         "bert@box.de", true, true, C},
        {"RevokedKeyPassedOver", listedKey('r', "sc", A, {{'r', "Bert <bert@box.de>"}}),
         "bert@box.de", false, false, ""},
        {"ExpiredKeyPassedOver", listedKey('e', "sc", A, {{'e', "Bert <bert@box.de>"}}),
         "bert@box.de", false, false, ""},
        {"SigningOnlyKey", listedKey('u', "scSC", A, {{'u', "Bert <bert@box.de>"}}), "bert@box.de",
         false, false, ""},
        {"RevokedUserId",
         listedKey('u', "scESC", A, {{'r', "Bert <bert@box.de>"}, {'u', "B <b@box.de>"}}),
         "bert@box.de", false, false, ""},
        {"EscapedColon",
         listedKey('u', "scESC", A, {{'u', "Bert\\x3a B\\xc3\\xbcro <bert@box.de>"}}),
         "bert@box.de", true, true, A},
        {"NoListing", "", "bert@box.de", false, false, ""},
    };
    for (const Row& row : rows) {
        const pgp::RecipientKey k = pgp::findRecipientKey(row.listing, row.address);
        EXPECT_EQ(k.found, row.found) << row.name;
        EXPECT_EQ(k.certified, row.certified) << row.name;
        EXPECT_EQ(k.fingerprint, row.fingerprint) << row.name;
    }
}

// Turns gpg's status lines into one verdict line, an exit status and an optional detail. With
// several signatures the worst one decides, whatever their order: good and bad give BAD, good and
// missing key give NOKEY.
TEST(PgpAdapter, VerdictFromStatusLines) {
    struct Row {
        const char* name;
        std::string status;
        std::string line;
        int exit;
        std::string_view detail;
    };
    // These fragments are joined in the rows below to form messages with two signatures, in both
    // orders where the order could matter.
    const std::string good = "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG 12 Anna <anna@box.de>\n";
    const std::string bad = "[GNUPG:] NEWSIG\n[GNUPG:] BADSIG 34 Bert <bert@box.de>\n";
    const std::string noKey =
        "[GNUPG:] NEWSIG\n[GNUPG:] ERRSIG 56 22 8 00 1700000000 9 -\n"
        "[GNUPG:] NO_PUBKEY 56\n";
    const std::string expiredKey = "[GNUPG:] NEWSIG\n[GNUPG:] EXPKEYSIG 78 Alt <alt@box.de>\n";
    // For ERRSIG the sixth value after the tag matters: 4 and 5 give UNCHECKABLE, 1 gives BAD.
    // Control bytes become spaces, whether raw or percent-encoded, because the verdict must stay a
    // single line: "77\rAA\x01" turns into "77 AA ". No signature, or no output whatsoever, counts
    // as BAD and never as good.
    const Row rows[] = {
        {"Good",
         "[GNUPG:] NEWSIG\n[GNUPG:] KEY_CONSIDERED 19EF 0\n"
         "[GNUPG:] GOODSIG CF282CA47A748F0F Test User <test@box.de>\n[GNUPG:] VALIDSIG 19EF\n",
         "GOOD Test User <test@box.de>", PGP_EXIT_OK, ""},
        {"EscapedUser", "[GNUPG:] GOODSIG 12 J%C3%BCrgen%0A <j@box.de>\n",
         "GOOD J\xc3\xbcrgen  <j@box.de>", PGP_EXIT_OK, ""},
        {"Bad", "[GNUPG:] NEWSIG\n[GNUPG:] BADSIG CF282CA47A748F0F Test User <test@box.de>\n",
         "BAD Test User <test@box.de>", PGP_EXIT_FAILED, ""},
        {"NoKey",
         "[GNUPG:] NEWSIG\n[GNUPG:] ERRSIG CF282CA47A748F0F 22 8 00 1700000000 9 -\n"
         "[GNUPG:] NO_PUBKEY CF282CA47A748F0F\n",
         "NOKEY CF282CA47A748F0F", PGP_EXIT_NO_KEY, ""},
        {"ExpiredKeyIsGoodAndSaysSo", "[GNUPG:] KEYEXPIRED 1609372800\n" + expiredKey,
         "GOOD Alt <alt@box.de>", PGP_EXIT_OK, PGP_DETAIL_EXPIRED_KEY},
        {"RevokedKey", "[GNUPG:] REVKEYSIG 12 Alt <alt@box.de>\n", "BAD Alt <alt@box.de>",
         PGP_EXIT_FAILED, PGP_DETAIL_REVOKED_KEY},
        {"ExpiredSignature", "[GNUPG:] NEWSIG\n[GNUPG:] EXPSIG 12 Kurz <kurz@box.de>\n",
         "BAD Kurz <kurz@box.de>", PGP_EXIT_FAILED, PGP_DETAIL_EXPIRED_SIGNATURE},
        {"UnknownPublicKeyAlgorithm", "[GNUPG:] ERRSIG 77AA 1 2 00 1700000000 4 -\n",
         "UNCHECKABLE 77AA", PGP_EXIT_UNCHECKABLE, ""},
        {"RejectedDigest", "[GNUPG:] NEWSIG\n[GNUPG:] ERRSIG 77AA 22 1 00 1700000000 5 77AA\n",
         "UNCHECKABLE 77AA", PGP_EXIT_UNCHECKABLE, ""},
        {"OtherErrorIsBad", "[GNUPG:] ERRSIG 77AA 22 8 00 1700000000 1 -\n", "BAD 77AA",
         PGP_EXIT_FAILED, ""},
        {"ControlByteInKeyId", "[GNUPG:] ERRSIG 77\rAA\x01 1 2 00 1700000000 4 -\n",
         "UNCHECKABLE 77 AA ", PGP_EXIT_UNCHECKABLE, ""},
        {"ControlByteInMissingKey", "[GNUPG:] NO_PUBKEY 77\x1b[2J\n", "NOKEY 77 [2J",
         PGP_EXIT_NO_KEY, ""},
        {"GoodThenBad", good + bad, "BAD Bert <bert@box.de>", PGP_EXIT_FAILED, ""},
        {"BadThenGood", bad + good, "BAD Bert <bert@box.de>", PGP_EXIT_FAILED, ""},
        {"GoodWithoutNewsigThenBad",
         "[GNUPG:] GOODSIG 12 Anna <anna@box.de>\n[GNUPG:] BADSIG 34 Bert <bert@box.de>\n",
         "BAD Bert <bert@box.de>", PGP_EXIT_FAILED, ""},
        {"GoodAndNoKey", good + noKey, "NOKEY 56", PGP_EXIT_NO_KEY, ""},
        {"GoodAndExpiredKey", good + expiredKey, "GOOD Alt <alt@box.de>", PGP_EXIT_OK,
         PGP_DETAIL_EXPIRED_KEY},
        {"NoSignatureAtAll", "[GNUPG:] NODATA 1\n", "BAD", PGP_EXIT_FAILED, ""},
        {"GnupgDidNotRun", "", "BAD", PGP_EXIT_FAILED, ""},
    };
    for (const Row& row : rows) {
        const pgp::Verdict v = pgp::signatureVerdict(row.status);
        EXPECT_EQ(v.line, row.line) << row.name;
        EXPECT_EQ(v.status, row.exit) << row.name;
        // An expired key still gives GOOD, so the detail is what tells the reader about the
        // expiry; a plain good signature has an empty one.
        EXPECT_EQ(v.detail, row.detail) << row.name;
    }
}

TEST(PgpAdapter, PassphraseMissingFromStatusLines) {
    // A request for the pass phrase with no sign of success after it counts as missing.
    EXPECT_TRUE(pgp::passphraseMissing(
        "[GNUPG:] BEGIN_SIGNING H8\n[GNUPG:] USERID_HINT B76C Pass User <pass@box.de>\n"
        "[GNUPG:] NEED_PASSPHRASE B76C B76C 22 0\n[GNUPG:] INQUIRE_MAXLEN 100\n"));
    // No request is reported here, just the failure. This line and the third case below differ in
    // nothing but the number after "FAILURE sign", so that number has to be evaluated and not just
    // the word FAILURE.
    EXPECT_TRUE(
        pgp::passphraseMissing("[GNUPG:] BEGIN_SIGNING H8\n[GNUPG:] FAILURE sign 67108875\n"));
    EXPECT_FALSE(pgp::passphraseMissing("[GNUPG:] INV_RECP 10 x@y\n[GNUPG:] FAILURE encrypt 53\n"));
    EXPECT_FALSE(pgp::passphraseMissing("[GNUPG:] FAILURE sign 67108881\n"));
    EXPECT_FALSE(pgp::passphraseMissing(""));
    // A symmetrically encrypted message, gpg in batch mode without a pass phrase.
    EXPECT_TRUE(pgp::passphraseMissing(
        "[GNUPG:] NEED_PASSPHRASE_SYM 9 3 2\n[GNUPG:] INQUIRE_MAXLEN 100\n"));
}

// The check command's one line on standard output and its status, run in `home`.
std::pair<std::string, int> checkVerdict(const Settings& s, const std::string& dataPath,
                                         const std::string& home) {
    // `dataPath` is joined without a separator and so has to end in a slash. text.asc and text.txt
    // must already be there, as the check command reads both.
    const std::string out = dataPath + "verdict.txt";
    const int status = runInHome(splitCommandLine(pgpCheckCommand(s, dataPath)), home, out);
    return {readFile(out), status};
}

TEST_F(RealPgpTest, SignatureCheckPrintsItsVerdict) {
    writeFile(file("text.txt"), "Unterschrieben\r\n");
    // Signs once. The rows below reuse this text.asc and vary only the text or the home.
    ASSERT_EQ(run(pgpSignCommand(app.settings.settings, dir.path())), PGP_EXIT_OK);
    writeFile(file("keys.txt"), "");
    ASSERT_EQ(runInHome({"gpg", "--with-colons", "--list-keys", "test@box.de"}, testGnupgHome(),
                        file("keys.txt")),
              0);
    const std::string listing = readFile(file("keys.txt"));
    // The key id is the fifth field of the "pub" line.
    const std::size_t pub = listing.find("pub:");
    ASSERT_NE(pub, std::string::npos);
    std::size_t start = pub;
    // Each step moves behind the next colon. In "pub:u:255:22:KEYID:..." four steps pass "pub",
    // "u", "255" and "22", leaving `start` at the key id.
    for (int i = 0; i < 4; ++i) start = listing.find(':', start) + 1;
    const std::string keyId = listing.substr(start, listing.find(':', start) - start);
    // Makes sure that the long form of the id was cut out, since the NOKEY row expects exactly
    // this string in the verdict.
    ASSERT_EQ(keyId.size(), 16u);
    struct Row {
        const char* name;
        std::string text;
        std::string home;
        std::string line;
        int status;
    };
    const Row rows[] = {
        {"Good", "Unterschrieben\r\n", testGnupgHome(), "GOOD Test User <test@box.de>\n",
         PGP_EXIT_OK},
        {"Bad", "Unterschrieben!\r\n", testGnupgHome(), "BAD Test User <test@box.de>\n",
         PGP_EXIT_FAILED},
        // The other home has no key of the signer.
        {"NoKey", "Unterschrieben\r\n", passphraseGnupgHome(), "NOKEY " + keyId + "\n",
         PGP_EXIT_NO_KEY},
    };
    for (const Row& row : rows) {
        writeFile(file("text.txt"), row.text);
        // Line and status are compared as a pair, since callers may rely on either and the two
        // must agree.
        EXPECT_EQ(checkVerdict(app.settings.settings, dir.path(), row.home),
                  std::make_pair(row.line, row.status))
            << row.name;
    }
}

// Works with a key that is protected by a pass phrase, which has to come from the dialog or from
// the running agent. The counts and protocol checks show when the user was asked and that the pass
// phrase is not written down.
class PassphrasePgpTest : public ComposeTest {
  protected:
    void SetUp() override {
        if (testGnupgHome().empty() || passphraseGnupgHome().empty())
            GTEST_SKIP() << "gpg is not installed";
        // Kept as a member so that the other home lasts for the whole test and not just for
        // `SetUp`. It is created after the skip check, and its destructor switches back when the
        // fixture goes.
        home_ = std::make_unique<HomeScope>(passphraseGnupgHome());
        // Each test starts with an agent that holds no pass phrase.
        runInHome({"gpgconf", "--kill", "gpg-agent"}, passphraseGnupgHome());
        useAdapter();
        app.settings.settings.pgpId = "pass@box.de";
        app.compose.recipient = {"/T/TEST"};
        app.compose.subject = "Unterschrieben";
        // The program "true" ends at once with success and leaves the text file as it is, so no
        // editor has to be operated.
        settings().editorProgram = "true";
    }
    Settings& settings() { return app.settings.settings; }
    // Counts over the whole test, not since the last call, so a later check compares with the
    // running total.
    std::size_t passphraseDialogs() const {
        std::size_t n = 0;
        for (const auto& d : ui.dialogs()) n += d.form.title == "PGP-Passphrase" ? 1 : 0;
        return n;
    }
    std::string protocol() {
        // A missing protocol reads as empty text: searches for an expected message then fail,
        // while searches for a forbidden one pass.
        return fileExistsLong(file(PROTOCOL_FILE)) ? readFile(file(PROTOCOL_FILE)) : "";
    }
    std::unique_ptr<HomeScope> home_;
};

TEST_F(PassphrasePgpTest, BatchSigningWithoutTheAgentIsRefused) {
    // In batch mode nobody can type, and the agent was stopped in `SetUp`, so there is no source
    // for the pass phrase. Signing has to fail instead of waiting or sending the text unsigned.
    app.batch = true;
    writeFile(file("text.txt"), "Unterschrieben ä\r\n");
    app.compose.signFlag = true;
    EXPECT_EQ(writeComposedMessage(app, false), WriteResult::SigningFailed);
    EXPECT_TRUE(outgoingRecords().empty());
    EXPECT_TRUE(boardRecords("/T/TEST").empty());
    // The text is still UTF-8 as typed, so the conversion for sending must not have reached the
    // file of a refused message.
    EXPECT_EQ(readFile(file("text.txt")), "Unterschrieben ä\r\n");
    EXPECT_FALSE(fileExistsLong(file("text.asc")));
    EXPECT_EQ(passphraseDialogs(), 0u);
    EXPECT_NE(protocol().find("PGP: Signieren fehlgeschlagen: Passphrase fehlt oder ist falsch"),
              std::string::npos);
}

TEST_F(PassphrasePgpTest, PassphraseFromTheDialogSignsAndTheAgentKeepsIt) {
    app.batch = false;
    writeFile(file("text.txt"), "Unterschrieben\r\n");
    // The inputs follow the order of the dialogs: tick signing and send in the compose dialog,
    // then fill in and confirm the pass phrase dialog that sending opens.
    ui.queueDialogCheck(CC_SIGN, true);
    ui.pressButton(CC_SEND);
    ui.queueDialogText(PASSPHRASE_FIELD, TEST_PASSPHRASE);
    ui.pressButton(PASSPHRASE_OK);
    ASSERT_EQ(composeDialog(app, false), ComposeOutcome::Sent);
    EXPECT_EQ(passphraseDialogs(), 1u);
    auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flags & FLAG_SIGNED, FLAG_SIGNED);
    writeFile(file("text.asc"),
              buildArmour(out[0].extra[EXTRA_SIGNATURE - 1], PGP_MESSAGE_BEGIN, PGP_MESSAGE_END));
    writeFile(file("text.txt"), bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]));
    // Verifies against the stored body in the home of the signer, so it proves that the pass
    // phrase led to a real signature and not just to a set flag.
    EXPECT_EQ(checkVerdict(settings(), dir.path(), passphraseGnupgHome()),
              std::make_pair(std::string("GOOD Pass User <pass@box.de>\n"), PGP_EXIT_OK));
    EXPECT_EQ(protocol().find(TEST_PASSPHRASE), std::string::npos);

    // The agent now holds the pass phrase: a batch run signs without asking.
    app.batch = true;
    writeFile(file("text.txt"), "Noch eine\r\n");
    app.compose.signFlag = true;
    EXPECT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    out = outgoingRecords();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].flags & FLAG_SIGNED, FLAG_SIGNED);
    // Still the one dialog from the first message, so the second signature came without asking.
    EXPECT_EQ(passphraseDialogs(), 1u);
}

TEST_F(PassphrasePgpTest, WrongOrCancelledPassphraseIsRefused) {
    const std::string WRONG = "nicht die richtige";
    app.batch = false;
    writeFile(file("text.txt"), "Unterschrieben\r\n");
    // Queues one wrong answer for each permitted try, no more and no fewer, since the dialogs of
    // the second half draw on the same script.
    for (int i = 0; i < PGP_PASSPHRASE_TRIES; ++i) {
        ui.queueDialogText(PASSPHRASE_FIELD, WRONG);
        ui.pressButton(PASSPHRASE_OK);
    }
    app.compose.signFlag = true;
    EXPECT_EQ(writeComposedMessage(app, false), WriteResult::SigningFailed);
    EXPECT_EQ(passphraseDialogs(), static_cast<std::size_t>(PGP_PASSPHRASE_TRIES));
    EXPECT_EQ(readFile(file("text.txt")), "Unterschrieben\r\n");

    // Through the compose dialog: "Abbruch" ends the asking, the error box shows, nothing
    // goes out.
    ui.queueDialogCheck(CC_SIGN, true);
    ui.pressButton(CC_SEND);
    ui.pressButton(PASSPHRASE_CANCEL);
    EXPECT_EQ(composeDialog(app, false), ComposeOutcome::Failed);
    // One dialog more than before: cancelling ends the asking at once and does not use up the
    // remaining tries.
    EXPECT_EQ(passphraseDialogs(), static_cast<std::size_t>(PGP_PASSPHRASE_TRIES) + 1);
    // The error, then where the dialog put the text aside.
    ASSERT_GE(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[ui.boxes().size() - 2].text, "Ein Fehler ist aufgetreten");
    EXPECT_TRUE(outgoingRecords().empty());
    // The text given up on in the dialog is kept under a name of its own, so a failed signature
    // does not cost the user the message.
    EXPECT_EQ(readFile(file("ungesendet1.txt")), "Unterschrieben\r\n");
    EXPECT_EQ(protocol().find(WRONG), std::string::npos);
}

}  // namespace
}  // namespace lv::test
