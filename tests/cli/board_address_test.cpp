// SPDX-License-Identifier: GPL-3.0-or-later
// A board named by its id in a script keeps naming that board: boards created before it
// in the sort order, a deleted board, a crunch and a switch to another box and back do
// not move it, and a deleted board's id names no later board.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "cli_store.h"
#include "support/temp_dir.h"

namespace lv::test {
namespace {

class BoardAddress : public CliStore {
  protected:
    // Board name -> id, from the first two columns of `boards`.
    std::map<std::string, std::string> ids(std::vector<std::string> args = {}) {
        args.push_back("boards");
        const CliOutcome o = cli(args);
        EXPECT_EQ(o.status, 0) << o.err;
        std::map<std::string, std::string> found;
        std::istringstream lines(o.out);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t tab = line.find('\t');
            const std::size_t next = line.find('\t', tab + 1);
            found[line.substr(tab + 1, next - tab - 1)] = line.substr(0, tab);
        }
        return found;
    }
    // The MID of message 1 of the board `board` names, or the complaint.
    std::string firstMid(const std::string& board, std::vector<std::string> args = {}) {
        args.insert(args.end(), {"show", "--raw", board, "1"});
        const CliOutcome o = cli(args);
        const std::size_t at = o.out.find("MID: ");
        return at == std::string::npos ? o.err : o.out.substr(at, o.out.find('\n', at) - at);
    }
    void import(const std::string& board, const std::string& mid) {
        writeFile(outside.path() + "puffer", "EMP: " + board +
                                                 "\r\nABS: a@b.de\r\nBET: x\r\n"
                                                 "EDA: 20260101120000W+1\r\nMID: " +
                                                 mid + "\r\nROT: b\r\nLEN: 1\r\n\r\nx");
        const CliOutcome o = cli({"import", outside.path() + "puffer"});
        ASSERT_EQ(o.status, 0) << o.err;
    }
};

TEST_F(BoardAddress, AnIdKeepsNamingItsBoard) {
    // /B first: it gets the lower id but sorts after /A.
    ASSERT_EQ(cli({"newboard", "/B"}).status, 0);
    ASSERT_EQ(cli({"newboard", "/A"}).status, 0);
    import("/B", "b@box");
    import("/A", "a@box");
    const std::map<std::string, std::string> before = ids();
    const std::string b = before.at("/B");
    const std::string a = before.at("/A");
    ASSERT_EQ(firstMid(b), "MID: b@box");
    ASSERT_EQ(firstMid(a), "MID: a@box");

    ASSERT_EQ(cli({"newboard", "/0"}).status, 0);
    EXPECT_EQ(firstMid(b), "MID: b@box") << "after newboard";

    ASSERT_EQ(cli({"deleteboard", a}).status, 0);
    EXPECT_EQ(firstMid(b), "MID: b@box") << "after deleteboard";
    ASSERT_EQ(cli({"newboard", "/C"}).status, 0);
    EXPECT_NE(ids().at("/C"), a) << "a deleted board's id is not given again";
    const CliOutcome gone = cli({"list", a});
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(gone.err.find("Brett " + a + " nicht gefunden"), std::string::npos) << gone.err;

    ASSERT_EQ(cli({"crunch"}).status, 0);
    EXPECT_EQ(firstMid(b), "MID: b@box") << "after crunch";

    // Box 1 with boards of its own, then box 0 again.
    ASSERT_EQ(cli({"--box", "1", "newboard", "/EINS"}).status, 0);
    const std::map<std::string, std::string> other = ids({"--box", "1"});
    EXPECT_EQ(other.count("/EINS"), 1u);
    EXPECT_EQ(other.count("/B"), 0u);
    EXPECT_EQ(firstMid(b, {"--box", "0"}), "MID: b@box") << "after the box switch";
    EXPECT_EQ(ids({"--box", "0"}).at("/B"), b);
}

}  // namespace
}  // namespace lv::test
