#include <gtest/gtest.h>

#include <sys/stat.h>

#include "compose/outgoing_buffers.h"
#include "compose/pgp_commands.h"
#include "compose/writer.h"
#include "compose_fixture.h"
#include "pgp_adapter.h"
#include "platform/process.h"
#include "system/services.h"

namespace lv::test {
namespace {

using pgp::Operation;

struct CommandRow {
    const char* name;
    std::function<std::string(const Settings&, const std::string&)> build;
    std::string expected;
    Operation op;
};

class PgpCommandTest : public ::testing::TestWithParam<CommandRow> {};

// The command lines the program builds are exactly the ones the adapter takes apart.
TEST_P(PgpCommandTest, BuiltAndUnderstood) {
    Settings s;
    s.pgpDirectory = "/opt/pgp/";
    s.pgpId = "Anna Berg";
    const CommandRow& row = GetParam();
    const std::string command = row.build(s, "/d/");
    EXPECT_EQ(command, row.expected);
    std::vector<std::string> words = splitCommandLine(command);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], "/opt/pgp/pgp");
    const pgp::Request r = pgp::parseRequest({words.begin() + 1, words.end()});
    EXPECT_EQ(r.op, row.op);
    if (r.op == Operation::Encrypt) {
        EXPECT_EQ(r.user, "bert@box.de");
        EXPECT_EQ(r.localUser, "Anna Berg");
        EXPECT_EQ(r.files, std::vector<std::string>{"/d/text.txt"});
    }
    if (r.op == Operation::ExportKey) {
        EXPECT_EQ(r.user, "Anna Berg");
        EXPECT_EQ(r.files, std::vector<std::string>{"/d/mykey.asc"});
    }
}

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
    unsetenv("LORIVANE_TERMINAL");
    EXPECT_EQ(pgp::terminalCommand({"/x/pgp", "--hold", "gpg", "--full-generate-key"}),
              (std::vector<std::string>{"x-terminal-emulator", "-e", "/x/pgp", "--hold", "gpg",
                                        "--full-generate-key"}));
}

TEST(PgpAdapter, OutputNamesReplaceTheExtension) {
    EXPECT_EQ(pgp::withExtension("/d/text.txt", ".asc"), "/d/text.asc");
    EXPECT_EQ(pgp::withExtension("/d/text.asc", ""), "/d/text");
    EXPECT_EQ(pgp::withExtension("/d.x/text", ".asc"), "/d.x/text.asc");
}

TEST(PgpAdapter, ArmourRoundTripsEveryLength) {
    for (std::size_t n : {0u, 1u, 2u, 3u, 47u, 48u, 49u, 200u}) {
        std::string bytes;
        for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(i * 37 + 11);
        const std::string text = pgp::armour(bytes, "MESSAGE");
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
        ASSERT_TRUE(pgp::dearmour(buildArmour(stored, PGP_MESSAGE_BEGIN, PGP_MESSAGE_END), back));
        EXPECT_EQ(back, bytes) << n;
    }
    std::string none;
    EXPECT_FALSE(pgp::dearmour("no armour here\r\n", none));
}

TEST(PgpAdapter, ChecksumIsTheOpenPgpCrc24) {
    EXPECT_EQ(pgp::crc24(""), 0xB704CEu);
    // The worked value of the OpenPGP standard's reference routine for "123456789".
    EXPECT_EQ(pgp::crc24("123456789"), 0x21CF02u);
}

class RealPgpTest : public ComposeTest {
  protected:
    void SetUp() override {
        if (testGnupgHome().empty())
            GTEST_SKIP() << "gpg is not installed";
        useAdapter();
        app.compose.recipient = {"test@box.de"};
        app.compose.subject = "PGP";
    }
    int run(const std::string& command) { return runAndWait(ui, clock, command, true, dir.path()); }
};

TEST_F(RealPgpTest, SignedMessageVerifies) {
    writeFile(file("text.txt"), "Unterschrieben ä\r\n");
    app.compose.signFlag = true;
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flags & FLAG_SIGNED, FLAG_SIGNED);
    const std::string sig = out[0].extra[EXTRA_SIGNATURE - 1];
    ASSERT_FALSE(sig.empty());
    EXPECT_EQ(sig.find("-----"), std::string::npos);  // armour lines are not taken
    EXPECT_FALSE(fileExistsLong(file("text.asc")));
    const std::string body = bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]);
    EXPECT_EQ(body, "Unterschrieben \x84\r\n");

    writeFile(file("text.asc"), buildArmour(sig, PGP_MESSAGE_BEGIN, PGP_MESSAGE_END));
    writeFile(file("text.txt"), body);
    EXPECT_EQ(run(pgpCheckCommand(app.settings.settings, dir.path())), 0);
    writeFile(file("text.txt"), "Verändert\r\n");
    EXPECT_NE(run(pgpCheckCommand(app.settings.settings, dir.path())), 0);
}

TEST_F(RealPgpTest, EncryptedMessageDecrypts) {
    writeFile(file("text.txt"), "Geheim\r\n");
    app.compose.encryptFlag = true;
    app.compose.signFlag = true;
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flags & FLAG_ENCRYPTED, FLAG_ENCRYPTED);
    const std::string body = bodyOf(std::string(OUTGOING_BOARD_NAME), out[0]);
    EXPECT_EQ(body.rfind("-----BEGIN PGP MESSAGE-----\r\n", 0), 0u);
    EXPECT_EQ(body.find("Geheim"), std::string::npos);

    writeFile(file("text.asc"), body);
    EXPECT_EQ(run(pgpDecryptCommand(app.settings.settings, dir.path())), 0);
    EXPECT_EQ(readFile(file("text")), "Geheim\r\n");
    struct stat st {};
    ASSERT_EQ(stat(file("text").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RealPgpTest, OwnKeyGoesWithTheMessage) {
    writeFile(file("text.txt"), "Mit Schlüssel\r\n");
    app.compose.sendKeyFlag = true;
    ASSERT_EQ(writeComposedMessage(app, false), WriteResult::Written);
    EXPECT_TRUE(fileExistsLong(file("mykey.asc")));
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].extra[EXTRA_PGP_ID - 1], "test@box.de");
    const std::string key = out[0].extra[EXTRA_PGP_KEY - 1];
    ASSERT_GT(key.size(), 100u);
    std::string packets;
    ASSERT_TRUE(pgp::dearmour(buildArmour(key, PGP_KEY_BEGIN, PGP_KEY_END), packets));
    EXPECT_EQ(static_cast<unsigned char>(packets[0]) & 0x80, 0x80);  // an OpenPGP packet
    writeFile(file("text.asc"), buildArmour(key, PGP_KEY_BEGIN, PGP_KEY_END));
    EXPECT_EQ(run(pgpAddKeyCommand(app.settings.settings, dir.path())), 0);
}

TEST_F(RealPgpTest, KeyRequestCarriesTheOwnKey) {
    app.compose.keyRequestMode = true;
    ASSERT_TRUE(storeGeneratedMessage(app, "bert@box.de", "", "PGP-Keyrequest",
                                      "Automatisch erzeugte Key-Anforderung\r\n", false));
    app.compose.keyRequestMode = false;
    app.compose.keyWithReceipt = true;
    app.compose.keyRequestMode = true;
    ASSERT_TRUE(
        storeGeneratedMessage(app, "bert@box.de", "1@b", "Empfangsbestätigung", "ok\r\n", true));
    app.compose.keyRequestMode = false;
    EXPECT_FALSE(app.compose.sendKeyFlag);
    const auto out = outgoingRecords();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].flags, FLAG_KEY_REQUEST);
    EXPECT_EQ(out[1].flags, FLAG_STAT_AUTO);
    EXPECT_FALSE(out[1].extra[EXTRA_PGP_KEY - 1].empty());
    ASSERT_TRUE(buildOutgoingBuffers(app).ok);
    const std::string buffer = readFile(app.box.outgoingBuffer);
    EXPECT_NE(buffer.find("PGP:\tREQUEST\r\nPGP-ID:\ttest@box.de\r\nPGP-PUBLIC-KEY:\t"),
              std::string::npos);
    EXPECT_NE(buffer.find("BET:\tEmpfangsbest\x84tigung\r\n"), std::string::npos);
}

TEST_F(RealPgpTest, EncryptionToUnknownKeyIsRefused) {
    app.compose.recipient = {"niemand@nirgends.de"};
    writeFile(file("text.txt"), "Geheim\r\n");
    app.compose.encryptFlag = true;
    EXPECT_EQ(writeComposedMessage(app, false), WriteResult::EncryptionFailed);
    EXPECT_TRUE(outgoingRecords().empty());
    EXPECT_EQ(readFile(file("text.txt")), "Geheim\r\n");
}

}  // namespace
}  // namespace lv::test
