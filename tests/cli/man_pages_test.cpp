// SPDX-License-Identifier: GPL-3.0-or-later
// The man pages of lorivane and lorivane-testbox, in German and English, against the
// programs' own --help: every option a program takes is described in both pages, and no
// page describes an option the program does not have. Each page names the environment,
// the exit statuses and the files.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli_process.h"

namespace lv::test {
namespace {

const std::string MAN_DIR = std::string(LV_FIXTURES) + "/../../packaging/man/";
const std::string TESTBOX = std::string(LV_BINARY_DIR) + "/tools/testbox/lorivane-testbox";

std::string readPage(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The long options in a text: "--name" in --help, "\-\-name" in roff.
std::set<std::string> options(const std::string& text, bool roff) {
    const std::regex pattern(roff ? R"(\\-\\-([a-z]+(\\-[a-z]+)*))" : R"(--([a-z]+(-[a-z]+)*))");
    std::set<std::string> found;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern);
         m != std::sregex_iterator(); ++m) {
        found.insert(std::regex_replace((*m)[1].str(), std::regex(R"(\\-)"), "-"));
    }
    return found;
}

// The options a page describes: those opening an item (.TP followed by the option).
std::set<std::string> describedOptions(const std::string& page) {
    std::set<std::string> found;
    std::istringstream lines(page);
    std::string line;
    bool item = false;
    while (std::getline(lines, line)) {
        if (item) {
            for (const std::string& o : options(line, true)) {
                found.insert(o);
            }
        }
        item = line == ".TP";
    }
    return found;
}

struct Page {
    const char* name;
    std::string program;
    const char* page;
    // The window program's page also names its environment, files and lock.
    bool hasEnvironment;
};

void PrintTo(const Page& p, std::ostream* os) {
    *os << p.page;
}

class ManPages : public ::testing::TestWithParam<Page> {};

TEST_P(ManPages, DescribeEveryOptionOfTheProgramInBothLanguages) {
    const Page& p = GetParam();
    CliProcess help;
    help.program = p.program;
    help.args = {"--help"};
    const CliOutcome out = runCli(help);
    ASSERT_EQ(out.status, 0) << out.err;
    const std::set<std::string> taken = options(out.out, false);
    ASSERT_FALSE(taken.empty()) << out.out;
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(std::string(language) + "/" + p.page);
        const std::string page = readPage(MAN_DIR + language + "/" + p.page);
        ASSERT_FALSE(page.empty());
        EXPECT_EQ(describedOptions(page), taken);
    }
}

TEST_P(ManPages, NameTheEnvironmentExitStatusAndFiles) {
    const Page& p = GetParam();
    const struct {
        const char* language;
        const char* environment;
        const char* exitStatus;
        const char* files;
    } headings[] = {{"de", ".SH UMGEBUNG", ".SH EXIT-STATUS", ".SH DATEIEN"},
                    {"en", ".SH ENVIRONMENT", ".SH EXIT STATUS", ".SH FILES"}};
    for (const auto& h : headings) {
        SCOPED_TRACE(std::string(h.language) + "/" + p.page);
        const std::string page = readPage(MAN_DIR + h.language + "/" + p.page);
        EXPECT_NE(page.find(h.exitStatus), std::string::npos);
        if (p.hasEnvironment) {
            EXPECT_NE(page.find(h.environment), std::string::npos);
            EXPECT_NE(page.find(h.files), std::string::npos);
            EXPECT_NE(page.find("lorivane.lock"), std::string::npos);
            for (const char* variable : {"LORIVANE_DATA", "LORIVANE_CAPI_TRACE", "XDG_DATA_HOME"}) {
                EXPECT_NE(page.find(variable), std::string::npos) << variable;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ManPages,
                         ::testing::Values(Page{"lorivane", LORIVANE, "lorivane.1", true},
                                           Page{"testbox", TESTBOX, "lorivane-testbox.1", false}),
                         [](const ::testing::TestParamInfo<Page>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lv::test
