// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A store for lorivane-cli tests, set up through the real program as a script would.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/temp_dir.h"

namespace lv::test {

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
    // The stored form of the newest queued message (`show --raw` of the outgoing board).
    std::string lastQueued() {
        const CliOutcome listed = cli({"list", "2"});
        const std::string count =
            std::to_string(std::count(listed.out.begin(), listed.out.end(), '\n'));
        return cli({"show", "--raw", "2", count}).out;
    }
    TempDir dir;
    TempDir home;
    TempDir outside;
    const std::string text = outside.path() + "text.txt";
};

}  // namespace lv::test
