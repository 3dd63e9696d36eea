// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>

#include "cli/compose_commands.h"
#include "compose_fixture.h"

namespace lv::test {
namespace {

// Calls the compose and outgoing commands directly on the fixture's app, then checks the printed
// text, the outgoing buffer and the stored records. The constructor saves the board list and opens
// temporary files for output and errors, which stay open until the destructor.
class CliTest : public ComposeTest {
  protected:
    CliTest() {
        saveBoardList(app.box.boardList, app.boards);
        out = std::tmpfile();
        err = std::tmpfile();
    }
    ~CliTest() override {
        std::fclose(out);
        std::fclose(err);
    }
    static std::string contents(std::FILE* f) { return streamText(f); }
    std::FILE* out;
    std::FILE* err;
};

TEST_F(CliTest, ComposeThenOutgoing) {
    writeFile(file("body.txt"), "Hallo über CLI\n");
    ASSERT_EQ(cliCompose(app,
                         {"--to", "/T/TEST", "--to", "bert@box.de", "--subject", "CLI", "--text",
                          file("body.txt"), "--ref", "1@x.de"},
                         stdin, out, err),
              0)
        << contents(err);
    const std::string printed = contents(out);
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // output.
    EXPECT_EQ(printed.rfind("MID: 0", 0), 0u) << printed;
    EXPECT_EQ(app.settings.settings.midCounter, 1);
    // A fresh stream, because out already holds what compose printed.
    std::FILE* out2 = std::tmpfile();
    ASSERT_EQ(cliOutgoing(app, out2, err), 0);
    // Two recipients, a board and a user, still count as one message in the buffer.
    EXPECT_EQ(contents(out2), app.box.outgoingBuffer + "\t1\n");
    std::fclose(out2);
    const std::string buffer = readFile(app.box.outgoingBuffer);
    EXPECT_NE(buffer.find("BEZ:\t1@x.de\r\n"), std::string::npos);
    // The UTF-8 "ü" is stored as the single byte \x81 and LF as CR LF. The literal is split
    // because "b" is a hex digit.
    EXPECT_NE(buffer.find("\r\n\r\nHallo \x81"
                          "ber CLI\r\n"),
              std::string::npos);
    EXPECT_EQ(boardRecords("/T/TEST").size(), 1u);
}

TEST_F(CliTest, BinaryWithComment) {
    // The explicit length is needed because the first byte is NUL.
    writeFile(file("a.bin"), std::string("\0\1\2", 3));
    ASSERT_EQ(
        cliCompose(app, {"--to", "bert@box.de", "--binary", file("a.bin"), "--comment", "Daten"},
                   stdin, out, err),
        0);
    const auto o = outgoingRecords();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].subject, "a.bin");
    EXPECT_EQ(o[0].description, "Daten");
    EXPECT_EQ(o[0].flags, FLAG_BINARY);
}

TEST_F(CliTest, BadArguments) {
    EXPECT_EQ(cliCompose(app, {"--subject", "x"}, stdin, out, err), 2);
    EXPECT_EQ(cliCompose(app, {"--to"}, stdin, out, err), 2);
    // A missing text file gives 1, while wrong arguments give 2.
    EXPECT_EQ(cliCompose(app, {"--to", "a@b", "--subject", "x", "--text", file("fehlt.txt")}, stdin,
                         out, err),
              1);
    EXPECT_TRUE(outgoingRecords().empty());
}

}  // namespace
}  // namespace lv::test
