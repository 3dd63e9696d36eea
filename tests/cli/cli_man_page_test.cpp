// SPDX-License-Identifier: GPL-3.0-or-later
// The built manual pages of lorivane-cli against what the program's --help prints: every
// command with its synopsis, every general option, and no command that --help does not
// name.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/temp_dir.h"

namespace lv::test {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The lines of --help below `heading` up to the next line that starts in column 0, each
// entry (two blanks in) joined with its continuation lines (four blanks in).
std::vector<std::string> helpEntries(const std::string& help, const std::string& heading) {
    std::vector<std::string> entries;
    bool inside = false;
    for (const std::string& line : lines(help)) {
        if (line.rfind(heading, 0) == 0) {
            inside = true;
        } else if (inside && !line.empty() && line[0] != ' ') {
            break;
        } else if (inside && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            entries.push_back(line.substr(2));
        } else if (inside && line.rfind("    ", 0) == 0 && line[4] != ' ' &&
                   line.rfind("      ", 0) != 0) {
            entries.back() += " " + line.substr(4);
        }
    }
    return entries;
}

// The tags (".TP" then ".B TAG") of a manual page's section, as plain text.
std::vector<std::string> manTags(const std::string& page, const std::string& section) {
    std::vector<std::string> tags;
    const std::vector<std::string> all = lines(page);
    bool inside = false;
    int depth = 0;  // inside .RS/.RE: an option of the command above
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].rfind(".SH ", 0) == 0) {
            inside = all[i] == ".SH " + section;
            continue;
        }
        depth += all[i] == ".RS" ? 1 : all[i] == ".RE" ? -1 : 0;
        if (!inside || depth > 0 || all[i] != ".TP" || i + 1 >= all.size() ||
            all[i + 1].rfind(".B ", 0) != 0)
            continue;
        std::string tag;
        const std::string roff = all[i + 1].substr(3);
        for (std::size_t k = 0; k < roff.size(); ++k) {
            if (roff[k] == '\\' && k + 1 < roff.size() && roff[k + 1] == '-') {
                tag += '-';
                ++k;
            } else {
                tag += roff[k];
            }
        }
        tags.push_back(tag);
    }
    return tags;
}

std::string firstWord(const std::string& text) {
    return text.substr(0, text.find(' '));
}

std::set<std::string> firstWords(const std::vector<std::string>& texts) {
    std::set<std::string> words;
    for (const std::string& t : texts) words.insert(firstWord(t));
    return words;
}

TEST(CliManPage, NamesWhatHelpNames) {
    CliProcess p;
    p.args = {"--help"};
    const CliOutcome help = runCli(p);
    ASSERT_EQ(help.status, 0);
    const std::vector<std::string> commands = helpEntries(help.out, "Befehle");
    const std::vector<std::string> options = helpEntries(help.out, "Allgemeine Angaben");
    ASSERT_FALSE(commands.empty()) << help.out;
    ASSERT_FALSE(options.empty()) << help.out;

    const std::string german =
        readFile(std::string(LV_BINARY_DIR) + "/packaging/man/de/lorivane-cli.1");
    const std::string english =
        readFile(std::string(LV_BINARY_DIR) + "/packaging/man/en/lorivane-cli.1");
    ASSERT_FALSE(german.empty());
    ASSERT_FALSE(english.empty());

    // The German page says what --help says, word for word.
    EXPECT_EQ(manTags(german, "BEFEHLE"), commands);
    EXPECT_EQ(manTags(german, "ALLGEMEINE ANGABEN"), options);
    // The English page has the same commands and options, in English words.
    EXPECT_EQ(firstWords(manTags(english, "COMMANDS")), firstWords(commands));
    EXPECT_EQ(firstWords(manTags(english, "OPTIONS")), firstWords(options));
    for (const auto& [page, sections] :
         {std::pair{german,
                    std::vector<std::string>{"EXIT-STATUS", "UMGEBUNG", "DATEIEN", "BEISPIELE"}},
          std::pair{english,
                    std::vector<std::string>{"EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES"}}}) {
        for (const std::string& section : sections)
            EXPECT_NE(page.find("\n.SH " + section + "\n"), std::string::npos) << section;
        for (const char* variable :
             {"LORIVANE_DATA", "LORIVANE_CAPI_LIB", "LORIVANE_CAPI_TRACE", "XDG_DATA_HOME"})
            EXPECT_NE(page.find("\n.B " + std::string(variable)), std::string::npos) << variable;
    }
}

}  // namespace
}  // namespace lv::test
