// SPDX-License-Identifier: GPL-3.0-or-later
// lorivane-cli as scripts run it: the real program with its standard input piped (or a
// terminal), over a data directory it set up itself.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_process.h"
#include "cli_store.h"
#include "support/temp_dir.h"

namespace lv::test {
namespace {

// A bad command line (and a text that is not there) exits 2 and changes nothing.
struct Refused {
    const char* name;
    std::vector<std::string> args;  // after --data DIR; empty "--data" first: none given
    std::string input = {};
    bool terminal = false;
};

class CliRefuses : public CliStore, public ::testing::WithParamInterface<Refused> {};

TEST_P(CliRefuses, WithStatusTwoAndChangesNothing) {
    const Refused& r = GetParam();
    const std::string before = directorySnapshot(dir.path());
    CliProcess p;
    p.args = r.args;
    p.input = r.input;
    p.terminal = r.terminal;
    for (std::string& a : p.args) {
        if (a == "TEXT")
            a = text;
    }
    if (p.args.front() != "--data") {
        p.args.insert(p.args.begin(), {"--data", dir.path()});
    }
    // "--data ''" must not fall back to $LORIVANE_DATA (this store) or the default.
    p.env.emplace("LORIVANE_DATA", dir.path());
    const CliOutcome o = run(p);
    EXPECT_EQ(o.status, 2) << o.out << o.err;
    EXPECT_FALSE(o.err.empty());
    EXPECT_EQ(directorySnapshot(dir.path()), before);
    EXPECT_EQ(directorySnapshot(home.path()), "");
}

const std::vector<std::string> COMPOSE = {"compose", "--to", "x@y.de", "--subject", "Betreff"};

std::vector<std::string> compose(std::vector<std::string> more) {
    std::vector<std::string> args = COMPOSE;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliRefuses,
    ::testing::Values(
        Refused{"EmptyDataDirectory", {"--data", "", "box", "--name", "ANDERS"}},
        Refused{"EmptyBoxNumber", {"--box", "", "box", "--name", "ANDERS"}},
        Refused{"EmptyRecipient", {"compose", "--to", "", "--subject", "S", "--text", "TEXT"}},
        Refused{"BlankRecipient", {"compose", "--to", "  ", "--subject", "S", "--text", "TEXT"}},
        Refused{"PortThatIsAFile", {"box", "--port", "/etc/passwd"}},
        Refused{"PortThatIsMissing", {"box", "--port", "/dev/lorivane-keine-leitung"}},
        Refused{"PortComTen", {"box", "--port", "COM10"}},
        Refused{"PortInLowerCase", {"box", "--port", "tcp"}},
        Refused{"JanusAndJanus2", {"box", "--janus", "--janus2"}},
        Refused{"CapiAndComport", {"box", "--capi", "--name", "X", "--comport"}},
        Refused{"NegativeBaudRate", {"settings", "baudRate", "-1"}},
        Refused{"ZeroBaudRate", {"settings", "baudRate", "0"}},
        Refused{"ComPortSettingThatIsAFile", {"settings", "comPort", "/etc/passwd"}},
        Refused{"OrderOfAnEmptyName", {"maps", "order", ""}},
        Refused{"OrderWithOneBlankName", {"maps", "order", "/A/B", " ", "--create"}},
        Refused{"CancelOfAnEmptyName", {"maps", "cancel", ""}},
        Refused{"EmptyTextOnThePipe", compose({})},
        Refused{"OnlyALineEndOnThePipe", compose({}), "\n"},
        Refused{"EmptyTextFile", compose({"--text", "/dev/null"})},
        Refused{"NoTextFromATerminal", compose({}), "", true},
        Refused{"TextAndBinary", compose({"--text", "TEXT", "--binary", "TEXT"})},
        Refused{"CommentOfATextMessage", compose({"--text", "TEXT", "--comment", "K"})},
        Refused{"SubjectAndCommentOfABinary", compose({"--binary", "TEXT", "--comment", "K"})}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// Where the text of a message written from a script comes from.
struct Written {
    const char* name;
    std::vector<std::string> args;  // after compose --to x@y.de
    std::string input;
    std::vector<std::string> lines;  // expected in `show --raw`
};

class CliComposes : public CliStore, public ::testing::WithParamInterface<Written> {};

TEST_P(CliComposes, TheGivenText) {
    const Written& w = GetParam();
    // A file named "-" in the working directory is not what "--text -" means.
    writeFile(outside.path() + "-", "aus der Datei\n");
    writeFile(outside.path() + "bild.png", std::string("\x89PNG\r\n\x1a\n", 8));
    std::vector<std::string> args = {"--data", dir.path(), "compose", "--to", "x@y.de"};
    for (const std::string& a : w.args) {
        args.push_back(a == "TEXT" ? text : a);
    }
    CliProcess p;
    p.args = args;
    p.input = w.input;
    p.directory = outside.path();
    const CliOutcome o = run(p);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string shown = lastQueued();
    for (const std::string& line : w.lines) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in:\n" << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliComposes,
    ::testing::Values(
        Written{"TextOnThePipe",
                {"--subject", "Y"},
                "Text\n",
                {"BET: Y\n", "LEN: 6\n", "\n\nText\r\n"}},
        Written{"DashIsThePipe",
                {"--subject", "Y", "--text", "-"},
                "Eingabe\n",
                {"LEN: 9\n", "\n\nEingabe\r\n"}},
        Written{"AFileBeforeThePipe",
                {"--subject", "Y", "--text", "TEXT"},
                "Eingabe\n",
                {"\n\nHallo\r\n"}},
        Written{"EmptyWhenAsked", {"--subject", "Y", "--empty"}, "", {"BET: Y\n", "LEN: 0\n"}},
        Written{"BinaryWithSubject",
                {"--binary", "bild.png", "--subject", "Das Bild"},
                "",
                {"BET: bild.png\n", "BESCHREIBUNG: Das Bild\n", "Flags: 0001\n"}},
        Written{"BinaryAlone",
                {"--binary", "bild.png"},
                "ungelesen\n",
                {"BET: bild.png\n", "LEN: 8\n"}}),
    [](const ::testing::TestParamInfo<Written>& info) { return std::string(info.param.name); });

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
            if (command.size() > 1 && command[1] == "--raw" && !terminal) {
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
