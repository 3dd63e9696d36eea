// SPDX-License-Identifier: GPL-3.0-or-later
// lorivane-cli export's command line: boards by id or exact name, and what it refuses
// (status 2: bad command line or unknown board; status 1: the target cannot be written),
// in each case before anything is written.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "export_fixture.h"

namespace lv::test {
namespace {

// Runs the export command against a small imported store, row by row from tables, and judges it by
// its exit status and by what lies on disk afterwards. The first test reads each mbox back to see
// which boards the arguments picked; the second compares snapshots of the target directory around
// each refused call. The rows of a test share one store, so the first test gives each row a target
// of its own and the second takes a new snapshot per row.
TEST(ExportCommandLine, BoardsByIdOrExactName) {
    ExportStore store;
    auto one = [](const std::string& mid, const std::string& board) {
        return zcMessage({"MID: " + mid, "EDA: 20240523141500W+1", "EMP: " + board,
                          "ABS: anna@box.zer", "BET: " + mid},
                         "x\r\n");
    };
    ASSERT_EQ(store.import(one("a@b", "/A") + one("u@b", "/GR\x81N") + one("c@b", "/C")), 3);
    // Board ids are handed out in order of creation from 3 on: /C has id 5.
    const struct {
        const char* name;
        std::vector<std::string> boards;
        // Empty for a refusal. /GRÜN is such a row: byte 0x81 is the small ü in CP437, so the
        // capital Ü matches no board, while /GRüN in UTF-8 and the raw byte both find <u@b>.
        std::vector<std::string> ids;  // the message ids exported
    } rows[] = {
        {"ByName", {"/A"}, {"<a@b>"}},
        {"ByUtf8NameOfACp437Board", {"/GRÜN"}, {}},
        {"ByCp437Name", {"/GR\x81N"}, {"<u@b>"}},
        {"ByUtf8LowerCaseUmlaut", {"/GRüN"}, {"<u@b>"}},
        {"ById", {"5"}, {"<c@b>"}},
        {"Two", {"/A", "5"}, {"<a@b>", "<c@b>"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string target = store.outDir() + r.name + ".mbox";
        std::vector<std::string> args{"--mbox", target};
        args.insert(args.end(), r.boards.begin(), r.boards.end());
        const CliOutcome out = store.exportTo(args);
        if (r.ids.empty()) {
            EXPECT_EQ(out.status, 2);
            EXPECT_FALSE(std::filesystem::exists(target));
            continue;
        }
        ASSERT_EQ(out.status, 0) << out.err;
        std::vector<std::string> ids;
        for (const ReadMessage& m : readExport("mbox", target)) ids.push_back(m["message-id"]);
        // The rows list their ids sorted, so the order within the file is not judged here.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, r.ids);
    }
}

TEST(ExportCommandLine, RefusalsWriteNothing) {
    ExportStore store;
    ASSERT_EQ(store.import(zcMessage({"MID: a@b", "EDA: 20240523141500W+1", "EMP: /A",
                                      "ABS: anna@box.zer", "BET: eins"},
                                     "x\r\n")),
              1);
    const std::string out = store.outDir();
    std::filesystem::create_directories(out + "papiere");
    writeFile(out + "papiere/brief.txt", "meins");
    // A plain file, so that a target below it, such as datei/m, cannot be created.
    writeFile(out + "datei", "keine Verzeichnis");
    const struct {
        const char* name;
        // UnknownBoard puts the good /A before the bad name: a call that wrote boards as it
        // resolved them would leave /A behind in m.
        std::vector<std::string> args;
        int status;
        const char* said;  // on standard error
    } rows[] = {
        {"NoTarget", {"/A"}, 2, "Ziel fehlt"},
        {"TwoTargets", {"--maildir", out + "m", "--mbox", out + "m.mbox"}, 2, "nur ein Ziel"},
        {"TargetWithoutValue", {"--maildir"}, 2, "braucht einen Wert"},
        {"UnknownOption", {"--maildir", out + "m", "--json2"}, 2, "unbekannte Angabe"},
        {"UnknownBoard", {"--maildir", out + "m", "/A", "/GIBTSNICHT"}, 2, "nicht gefunden"},
        {"UnknownBoardId", {"--maildir", out + "m", "99"}, 2, "nicht gefunden"},
        {"DirectoryOfOtherFiles", {"--maildir", out + "papiere"}, 1, "kein Maildir"},
        {"BelowAFile", {"--maildir", out + "datei/m"}, 1, "Fehler beim Schreiben"},
        {"MboxBelowAFile", {"--mbox", out + "datei/m.mbox"}, 1, "Fehler beim Schreiben"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Taken after the import and the files above, which lie in the same directory and must
        // stay unchanged too.
        const std::string before = directorySnapshot(out);
        const CliOutcome result = store.exportTo(r.args);
        EXPECT_EQ(result.status, r.status);
        EXPECT_NE(result.err.find(r.said), std::string::npos) << result.err;
        EXPECT_EQ(directorySnapshot(out), before);
    }
}

}  // namespace
}  // namespace lv::test
