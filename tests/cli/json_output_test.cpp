// SPDX-License-Identifier: GPL-3.0-or-later
// lorivane-cli --json read back with a JSON parser: one document per command, UTF-8,
// with the documented fields; store texts converted from the DOS code page, binary
// bodies never printed.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"
#include "cli_store.h"
#include "support/temp_dir.h"

namespace lv::test {
namespace {

using nlohmann::json;

// Runs the command-line program over a prepared store and checks its --json output field by field.
// The set-up goes through the program's own commands: one import of two messages, then one
// composed binary message, so the tests can address messages by fixed numbers. document() is the
// path from arguments to parsed JSON, and it also checks the exit status and the error stream.
// Tests chain its results: the board id read from boards becomes the argument of list and show.
class CliJson : public CliStore {
  protected:
    void SetUp() override {
        CliStore::SetUp();
        // A subject and a sender in the DOS code page: "Grüße" from "Jürgen".
        const std::string body = "Zeile \x84\r\n";
        // LEN counts the body's bytes including the line end: "Zeile " is 6, \x84 is 1 and CR LF
        // are 2, so 9 for the first message; the second body is 1 + 2 = 3. The literal is split
        // before the "e" of "Grüße" because a hex escape takes every hex digit that follows, and
        // "\xe1e" would be one escape.
        writeFile(outside.path() + "puffer",
                  "EMP: /T/JSON\r\nABS: j@box.de (J\x81rgen)\r\nBET: Gr\x81\xe1"
                  "e\r\nEDA: 20260101120000W+1\r\nMID: 1@box.de\r\nROT: box\r\nLEN: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body +
                      // A body in ISO 8859-1, as its CHARSET header says.
                      "EMP: /T/JSON\r\nABS: j@box.de\r\nBET: iso\r\nCHARSET: ISO1\r\n"
                      "EDA: 20260101120000W+1\r\nMID: 2@box.de\r\nROT: box\r\nLEN: 3\r\n\r\n"
                      "\xe4\r\n");
        ASSERT_EQ(cli({"import", outside.path() + "puffer"}).status, 0);
        // The length is given because the bytes contain a NUL, at which a plain C string would
        // end; with it the file gets all 10 bytes.
        writeFile(outside.path() + "bild.png", std::string("\x89PNG\r\n\x1a\n\0\xff", 10));
        const CliOutcome binary =
            cli({"compose", "--to", "x@y.de", "--binary", outside.path() + "bild.png"});
        ASSERT_EQ(binary.status, 0) << binary.err;
    }
    // The command's output as a document; a parse error fails the test.
    json document(std::vector<std::string> args) {
        // args is a copy, so the flag can be appended here, and args[0] stays the command name for
        // the failure message below.
        args.push_back("--json");
        const CliOutcome o = cli(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        json parsed;
        try {
            parsed = json::parse(o.out);
        } catch (const json::parse_error& e) {
            // After a parse error the returned document is null, so a later at() on it throws and
            // ends the test instead of comparing nothing.
            ADD_FAILURE() << args[0] << ": " << e.what() << "\n" << o.out;
        }
        return parsed;
    }
};

TEST_F(CliJson, InfoAndBox) {
    const json info = document({"info"});
    EXPECT_EQ(info.at("dataDirectory"), dir.path());
    EXPECT_EQ(info.at("box"), 0);
    EXPECT_EQ(info.at("boxName"), "BOX");

    const json box = document({"box"});
    EXPECT_EQ(box.at("box"), "BOX");
    EXPECT_EQ(box.at("domain"), ".de");
    EXPECT_EQ(box.at("point"), "P");
    EXPECT_EQ(box.at("user"), "u");
    EXPECT_EQ(box.at("number"), "127.0.0.1:1");
    EXPECT_EQ(box.at("login"), "Janus");
    EXPECT_EQ(box.at("passwordSet"), false);
    EXPECT_EQ(box.at("capi"), false);
    EXPECT_TRUE(box.at("port").is_string());
    EXPECT_TRUE(box.at("packer").is_string());
    EXPECT_TRUE(box.at("ownNumber").is_string());
}

TEST_F(CliJson, BoardsListAndShow) {
    const json boards = document({"boards"});
    ASSERT_TRUE(boards.is_array());
    const json* board = nullptr;
    for (const json& b : boards) {
        // The pointer refers into boards, which is const and lives to the end of the test.
        if (b.at("name") == "/T/JSON")
            board = &b;
    }
    ASSERT_NE(board, nullptr) << boards.dump();
    EXPECT_EQ(board->at("messages"), 2);
    EXPECT_EQ(board->at("new"), 2);
    EXPECT_EQ(board->at("holdDays"), 14);
    EXPECT_TRUE(board->at("lastArrival").is_string());
    EXPECT_TRUE(boards.at(1).at("lastArrival").is_null()) << "the archive board is empty";
    // The id is a number in the JSON, while the command line of list and show needs it as text.
    const std::string id = std::to_string(board->at("id").get<int>());

    const json list = document({"list", id});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].at("number"), 1);
    EXPECT_EQ(list[0].at("flags"), 0);
    EXPECT_EQ(list[0].at("new"), true);
    // The imported byte \x81 comes back as the two UTF-8 bytes C3 BC.
    EXPECT_EQ(list[0].at("sender"), "j@box.de (J\xc3\xbcrgen)");
    EXPECT_EQ(list[0].at("subject"),
              "Gr\xc3\xbc\xc3\x9f"
              "e");
    EXPECT_EQ(list[0].at("messageId"), "1@box.de");
    EXPECT_TRUE(list[0].at("arrival").is_string());

    const json shown = document({"show", id, "1"});
    EXPECT_EQ(shown.at("board").get<int>(), board->at("id").get<int>());
    EXPECT_EQ(shown.at("number"), 1);
    EXPECT_EQ(shown.at("header").at("EMP"), json::array({"/T/JSON"}));
    EXPECT_EQ(shown.at("header").at("BET"),
              "Gr\xc3\xbc\xc3\x9f"
              "e");
    EXPECT_EQ(shown.at("header").at("MID"), "1@box.de");
    EXPECT_EQ(shown.at("binary"), false);
    EXPECT_EQ(shown.at("text"), "Zeile \xc3\xa4\r\n");
    // This body held 0xE4, which is "ä" in ISO 8859-1, while the first message needed 0x84 for the
    // same letter. Both give C3 A4, so the conversion follows the header of each message.
    EXPECT_EQ(document({"show", id, "2"}).at("text"), "\xc3\xa4\r\n");
}

TEST_F(CliJson, ABinaryBodyIsNeverPrinted) {
    const json queued = document({"list", "2"});
    ASSERT_EQ(queued.size(), 2u);
    const json shown = document({"show", "2", "2"});
    EXPECT_EQ(shown.at("binary"), true);
    // The key is present with a null value; at() would throw if it were left out.
    EXPECT_TRUE(shown.at("text").is_null());
    // No subject was given to compose, and the subject is the file's name without its directory.
    EXPECT_EQ(shown.at("header").at("BET"), "bild.png");
}

TEST_F(CliJson, SettingsAndOutgoing) {
    const json all = document({"settings"});
    ASSERT_TRUE(all.is_object());
    EXPECT_EQ(all.at("boxName"), "BOX");
    EXPECT_TRUE(all.at("baudRate").is_string());
    // An unset password is the word "leer" here, where the box command reports passwordSet as
    // false.
    EXPECT_EQ(all.at("boxPassword"), "leer");
    EXPECT_EQ(document({"settings", "domain"}), json({{"domain", ".de"}}));

    const json files = document({"outgoing"});
    ASSERT_EQ(files.size(), 1u) << files.dump();
    EXPECT_EQ(files[0].at("messages"), 2);
    EXPECT_TRUE(std::filesystem::is_regular_file(files[0].at("file").get<std::string>()));
}

}  // namespace
}  // namespace lv::test
