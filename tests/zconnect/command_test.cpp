// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Tests the helpers around external packers: filling names into a command template, the table of
// packer templates, and listing and clearing a directory. Templates pass through substituteCommand
// and then splitCommandLine, so the expectations are plain words and do not depend on how a value
// is quoted. The directory tests use real files and symbolic links in a temporary directory.
struct SubstituteRow {
    const char* name;
    std::string commandTemplate, archive, file;
    std::vector<std::string> words;  // the command line split as runAndWait splits it
};

class Substitute : public testing::TestWithParam<SubstituteRow> {};

TEST_P(Substitute, EachValueIsOneWord) {
    const SubstituteRow& row = GetParam();
    std::string command;
    ASSERT_TRUE(substituteCommand(row.commandTemplate, row.archive, row.file, command));
    EXPECT_EQ(splitCommandLine(command), row.words) << command;
}

// An empty $F leaves no empty argument between p.zip and -d. In a$Xb the unknown $X is dropped,
// giving ab, and $$ adds no word. The archive named $F.zip stays as it is although the file is
// nein: inserted values are not searched for variables again.
INSTANTIATE_TEST_SUITE_P(
    Rows, Substitute,
    testing::Values(
        SubstituteRow{"Unpack", "PKUNZIP $A", "/d/p.zip", "", {"PKUNZIP", "/d/p.zip"}},
        SubstituteRow{"Pack",
                      "PKZIP $A $F",
                      "/d/p.zip",
                      "/d/lora0.puf",
                      {"PKZIP", "/d/p.zip", "/d/lora0.puf"}},
        SubstituteRow{"LowerCase", "LHA A $a $f", "x.lzh", "y", {"LHA", "A", "x.lzh", "y"}},
        SubstituteRow{"Blanks",
                      "zip $A $F",
                      "/mein ordner/p.zip",
                      "a b",
                      {"zip", "/mein ordner/p.zip", "a b"}},
        SubstituteRow{
            "EmptyFileAddsNoWord", "unzip $A $F -d", "p.zip", "", {"unzip", "p.zip", "-d"}},
        SubstituteRow{"OtherDollarDropped", "a$Xb $$ $A", "p", "", {"ab", "p"}},
        SubstituteRow{"TrailingDollarDropped", "arj e $A $", "p", "", {"arj", "e", "p"}},
        SubstituteRow{"GluedToText", "lha xw=$A", "/d/x y", "", {"lha", "xw=/d/x y"}},
        SubstituteRow{"ValueWithDollar", "zip $A", "$F.zip", "nein", {"zip", "$F.zip"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubstituteCommand, ValueWithADoubleQuoteIsRefused) {
    // Starts with old text so that the check below shows a refusal empties the output and does not
    // leave the former command in it.
    std::string command = "alt";
    EXPECT_FALSE(substituteCommand("zip $A", "a\"b", "", command));
    EXPECT_EQ(command, "");
}

TEST(PackerTemplates, EveryUnpackTemplateTakesTheDirectoryLast) {
    for (const PackerTemplates& packer : kPackers) {
        std::string command;
        // The directory goes in as the archive value and must come out as a word of its own; a
        // template that glued it to an option would fail here.
        ASSERT_TRUE(substituteCommand(packer.unpackCommand, "/d/p", "", command));
        const auto words = splitCommandLine(command);
        EXPECT_NE(std::find(words.begin(), words.end(), "/d/p"), words.end()) << packer.name;
        EXPECT_EQ(packer.extension.front(), '.') << packer.name;
    }
}

TEST(ListDirectoryFiles, ByNameWithoutDirectoriesAndLinks) {
    test::TempDir dir;
    // The expected order is that of unsigned byte values: B (0x42) before a (0x61), and 0xE4 after
    // all ASCII names.
    for (const char* name : {"b", "a", "B", "\xe4", "a.brt"})
        test::writeFile(dir.path() + name, "x");
    std::filesystem::create_directory(dir.path() + "sub");
    // Points to a regular file, so a listing that followed links would include it.
    std::filesystem::create_symlink("/etc/passwd", dir.path() + "link");
    EXPECT_EQ(listDirectoryFiles(dir.path()),
              (std::vector<std::string>{"B", "a", "a.brt", "b", "\xe4"}));
    // A missing directory gives an empty list, not an error.
    EXPECT_TRUE(listDirectoryFiles(dir.path() + "fehlt/").empty());
}

TEST(ClearDirectory, DeletesFilesAndOnRequestTheDirectory) {
    test::TempDir dir;
    const std::string target = dir.path() + "temp2/";
    std::filesystem::create_directory(target);
    test::writeFile(target + "a", "x");
    test::writeFile(target + "b", "y");
    // The link leads out of the directory to be cleared. The link has to go, or the directory
    // would not be empty, but the file it points to must keep its content.
    std::filesystem::create_symlink(dir.path() + "ziel", target + "link");
    test::writeFile(dir.path() + "ziel", "bleibt");
    clearDirectory(target, false);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_TRUE(std::filesystem::is_empty(target));
    EXPECT_EQ(test::readFile(dir.path() + "ziel"), "bleibt");
    test::writeFile(target + "c", "z");
    clearDirectory(target, true);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "temp2"));
}

}  // namespace
}  // namespace lv
