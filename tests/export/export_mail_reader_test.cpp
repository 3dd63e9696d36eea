// SPDX-License-Identifier: GPL-3.0-or-later
// A real mail reader opens the export: neomutt, in batch form on a terminal, pipes every
// message of a Maildir folder or of the mbox file to a small collector, which notes its
// subject. The reader lists as many messages as the store has, with the same subjects.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "system/services.h"

namespace lv::test {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// The subjects of a board as lorivane-cli list shows the store.
std::vector<std::string> storeSubjects(const ExportStore& store, const std::string& board) {
    const CliOutcome r = store.cli({"list", board});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> subjects;
    for (const std::string& line : lines(r.out))
        subjects.push_back(line.substr(line.rfind('\t') + 1));
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

// The subjects neomutt finds in `mailbox`, one per message it piped.
std::vector<std::string> readerSubjects(const ExportStore& store, const std::string& mailbox) {
    const std::string dir = store.outDir();
    const std::string noted = dir + "subjects.txt";
    writeFile(noted, "");
    writeFile(dir + "collect.sh",
              // Reads the whole message: a reader that stopped early would break the pipe.
              "sed -n '1,/^$/s/^Subject: //p' >> '" + noted + "'\n");
    // A folder that exists: a first start would otherwise ask to create ~/Mail, and the
    // pushed keys would answer that question.
    writeFile(
        dir + "muttrc",
        "set folder=\"" + dir +
            "\"\nset quit=yes\nset move=no\nset mark_old=no\nset wait_key=no\nset charset=utf-8\n"
            "set pipe_split=yes\nset pipe_decode=yes\nset header_cache=\"\"\n"
            "push \"<tag-pattern>~A<enter><tag-prefix><pipe-message>sh " +
            dir + "collect.sh<enter><quit>\"\n");
    CliProcess p;
    p.program = "/usr/bin/env";
    p.args = {"timeout", "120", "neomutt", "-n", "-F", dir + "muttrc", "-R", "-f", mailbox};
    p.terminal = true;
    p.env = {{"TERM", "xterm"}, {"LINES", "24"},     {"COLUMNS", "80"},
             {"HOME", dir},     {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    const CliOutcome r = runCli(p);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> subjects = lines(readFile(noted));
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

std::string text(const std::string& mid, const std::string& board, const std::string& subject,
                 const std::string& body) {
    return zcMessage({"MID: " + mid, "EDA: 20240523141500W+1", "EMP: " + board,
                      "ABS: anna@box.zer (Anna)", "BET: " + subject},
                     body);
}

TEST(ExportMailReader, NeomuttListsTheStoresMessagesAndSubjects) {
    if (!programInstalled("neomutt"))
        GTEST_SKIP() << "neomutt is not installed (scripts/install-deps.sh installs it)";
    ExportStore store;
    const std::string board = "/Z-NETZ/GR\x81SSE.WELT";
    ASSERT_EQ(store.import(text("a@b", board,
                                "Gr\x81\xE1"
                                "e",
                                "eins\r\n") +
                           text("b@b", board, "From here", "From here\r\nFrom there\r\n") +
                           text("c@b", board, "Zweiter Betreff", "drei\r\n") +
                           text("d@b", "pia@punkt.boxp.zer", "privat an Pia", "vier\r\n") +
                           text("e@b", "/ANDERES", "anderes Brett", "f\x81nf\r\n")),
              5);
    ASSERT_EQ(store.exportTo({"--maildir", store.outDir() + "mail"}).status, 0);
    ASSERT_EQ(store.exportTo({"--mbox", store.outDir() + "alles.mbox"}).status, 0);
    const struct {
        const char* name;
        std::string mailbox;
        std::vector<std::string> boards;  // whose messages it holds
    } rows[] = {
        {"MaildirBoard",
         store.outDir() + "mail/.Z-NETZ.GR%C3%BCSSE%2EWELT",
         {"/Z-NETZ/GRüSSE.WELT"}},
        {"MaildirInbox", store.outDir() + "mail", {"0"}},
        {"MaildirOther", store.outDir() + "mail/.ANDERES", {"/ANDERES"}},
        {"Mbox", store.outDir() + "alles.mbox", {"0", "/ANDERES", "/Z-NETZ/GRüSSE.WELT"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> expected;
        for (const std::string& b : r.boards) {
            const std::vector<std::string> s = storeSubjects(store, b);
            expected.insert(expected.end(), s.begin(), s.end());
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(readerSubjects(store, r.mailbox), expected);
    }
}

}  // namespace
}  // namespace lv::test
