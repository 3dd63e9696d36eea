// lorivane-cli as scripts run it: the real program with its standard input piped (or a
// terminal), over a data directory it set up itself.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/temp_dir.h"

namespace lv::test {
namespace {

// A point set up from the command line, with one message queued, so that every file a
// writing command would touch is already there.
class CliStore : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(text, "Hallo\n");
        ASSERT_EQ(cli({"box", "--name", "BOX", "--domain", ".de", "--point", "P", "--user", "u",
                       "--number", "127.0.0.1:1"})
                      .status,
                  0);
        const CliOutcome queued =
            cli({"compose", "--to", "a@b.de", "--subject", "S", "--text", text});
        ASSERT_EQ(queued.status, 0) << queued.err;
    }
    CliOutcome cli(std::vector<std::string> args, const std::string& input = "",
                   bool terminal = false) {
        args.insert(args.begin(), {"--data", dir.path()});
        CliProcess p;
        p.args = std::move(args);
        p.input = input;
        p.terminal = terminal;
        return run(p);
    }
    CliOutcome run(CliProcess p) {
        // Nothing reaches the test's own home or data directory.
        p.env.emplace("HOME", home.path());
        p.env.emplace("XDG_DATA_HOME", home.path());
        return runCli(p);
    }
    TempDir dir;
    TempDir home;
    TempDir outside;
    const std::string text = outside.path() + "text.txt";
};

// The control characters of `printed` that could drive a terminal: all but TAB, LF and
// the CR of a line end.
std::string controlsIn(const std::string& printed) {
    std::string found;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        const auto c = static_cast<unsigned char>(printed[i]);
        const bool lineEnd =
            c == '\n' || (c == '\r' && i + 1 < printed.size() && printed[i + 1] == '\n');
        if ((c < 0x20 && c != '\t' && !lineEnd) || c == 0x7F)
            found += "\\x" + std::to_string(c);
    }
    return found;
}

// A sender's escape sequences (title, colours, clearing the screen), backspace, BEL, DEL
// and a lone CR in the sender, the subject and the body.
TEST_F(CliStore, PrintsNoControlCharacterASenderWrote) {
    const std::string body = "Zeile\x1b[31m rot\x7f\rX\x08\r\n";
    writeFile(outside.path() + "puffer",
              "EMP: /T/STEUER\r\nABS: bo\x1b]0;Titel\x07se@b.de (B\x08ose)\r\n"
              "BET: Sub\x1b[2Jjekt\r\nEDA: 20260101120000W+1\r\nMID: 1@b.de\r\nROT: b\r\n"
              "LEN: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
    ASSERT_EQ(cli({"import", outside.path() + "puffer"}).status, 0);
    const std::vector<std::vector<std::string>> commands = {{"boards"},
                                                            {"list", "/T/STEUER"},
                                                            {"show", "/T/STEUER", "1"},
                                                            {"show", "--raw", "/T/STEUER", "1"}};
    for (const std::vector<std::string>& command : commands) {
        for (bool terminal : {false, true}) {
            const CliOutcome o = cli(command, "", terminal);
            EXPECT_EQ(o.status, 0) << command[0];
            EXPECT_NE(o.out.find(command[0] == "boards" ? "STEUER" : "jekt"), std::string::npos)
                << o.out;
            // Stored bytes to a pipe stay as they are: that is what --raw is for.
            if (command[1] == "--raw" && !terminal) {
                EXPECT_NE(o.out.find(body), std::string::npos);
                continue;
            }
            EXPECT_EQ(controlsIn(o.out), "")
                << command.back() << (terminal ? " terminal" : " pipe");
        }
    }
}

}  // namespace
}  // namespace lv::test
