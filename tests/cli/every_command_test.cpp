// SPDX-License-Identifier: GPL-3.0-or-later
// Every lorivane-cli command run as a script runs it, with good and bad command lines:
// the exit status, what stdout and stderr hold, and that a refused or reading command
// left every file of the data directory as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_process.h"
#include "cli_store.h"
#include "support/temp_dir.h"
#include "system/services.h"

namespace lv::test {
namespace {

// The board the fixture's buffer creates: the first board after the three fixed ones.
constexpr const char* BOARD_ID = "3";
// Has to match the EMP line that message() writes: rows that pass this name and rows that pass
// BOARD_ID mean the same board.
constexpr const char* BOARD_NAME = "/T/EINS";

// One message as it stands in a buffer: header lines, a blank line, the body. LEN has to agree
// with the body, here the 4 bytes of "Text" with no line end after them, because SetUp puts a
// second message directly behind the first. The callers pass different MIDs, so no message repeats
// one that is already stored.
std::string message(const std::string& mid, const std::string& subject) {
    return "EMP: " + std::string(BOARD_NAME) + "\r\nABS: hans@box.de\r\nBET: " + subject +
           "\r\nEDA: 20260101120000W+1\r\nMID: " + mid + "\r\nROT: box\r\nLEN: 4\r\n\r\nText";
}

// The store of CliStore plus board 3 with two messages in it, and a second buffer that is written
// but not yet imported. GoogleTest builds a new fixture for each test, so a command that deletes
// or renames something has no effect on the next row.
class EveryCommand : public CliStore {
  protected:
    void SetUp() override {
        // Comes first: the import below needs the box that this sets up, and the rows need the
        // text file it writes.
        CliStore::SetUp();
        // The order gives the message numbers the rows use: "Eins" becomes message 1 of the board
        // and "Zwei" message 2. Changing the order or adding a message shifts what `show 3 2` or
        // `delete 3 1` refers to.
        writeFile(buffer, message("1@box.de", "Eins") + message("2@box.de", "Zwei"));
        const CliOutcome sorted = cli({"import", buffer});
        ASSERT_EQ(sorted.status, 0) << sorted.err;
        // Left for the Import row, which expects "Nachrichten: 1, abgelegt: 1". If it were
        // imported here, its message would already be stored when that row runs.
        writeFile(secondBuffer, message("3@box.de", "Drei"));
    }
    // The words of a row with its placeholders filled in.
    std::vector<std::string> filled(const std::vector<std::string>& args) const {
        std::vector<std::string> words;
        for (const std::string& a : args) {
            // Compares whole words, case included: "TEXT" becomes the path of the text file, while
            // the search word "tEX" goes through as it is. A row cannot pass one of the three
            // placeholder words literally.
            if (a == "TEXT")
                words.push_back(text);
            else if (a == "BUFFER")
                words.push_back(secondBuffer);
            else if (a == "OUTSIDE")
                words.push_back(outside.path() + "auslagerung.txt");
            else
                words.push_back(a);
        }
        return words;
    }
    // Both buffers lie in `outside`, not in the data directory, so they do not show up in the
    // snapshots. `outside` belongs to the base class and is therefore constructed before these
    // initialisers use it.
    const std::string buffer = outside.path() + "puffer";
    const std::string secondBuffer = outside.path() + "puffer2";
};

// MayChange switches the comparison off; it does not demand a change. A row for a writing command
// has to say so, since Unchanged is the default.
enum class Store { Unchanged, MayChange };

// One command line and what it must lead to. The last two fields have defaults so that most rows
// can stop after `err`. An empty `out` or `err` is found in any text, so it checks nothing about
// that stream.
struct Row {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;  // after --data DIR
    // In the table 0 is done and 2 is a refused command line; `pgp check` without a PGP directory
    // gives 3.
    int status;
    std::string out;  // stdout holds this
    std::string err;  // stderr holds this (for a refusal: "lorivane-cli: COMMAND: ...")
    Store store = Store::Unchanged;
    // Used by `import -`, which reads its buffer from the pipe; for the other rows standard input
    // ends at once.
    std::string input = {};
};

// CliStore already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class EveryCommandRow : public EveryCommand, public ::testing::WithParamInterface<Row> {};

TEST_P(EveryCommandRow, ExitsAndPrintsAsDocumented) {
    const Row& r = GetParam();
    // Taken after SetUp, so the box, the queued message and the import belong to the starting
    // state and only the command under test can make a difference.
    const std::string before = directorySnapshot(dir.path());
    // cli() puts `--data DIR` in front, so a row that begins with an option, such as `--farbe
    // boards`, still names this store.
    const CliOutcome o = cli(filled(r.args), r.input);
    EXPECT_EQ(o.status, r.status) << "stdout:\n" << o.out << "stderr:\n" << o.err;
    EXPECT_NE(o.out.find(r.out), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(r.err), std::string::npos) << o.err;
    // A command that succeeds must print something. One that fails must begin stderr with the
    // program's name: rfind with position 0 matches at the very start or not at all.
    if (r.status == 0)
        EXPECT_FALSE(o.out.empty());
    else
        EXPECT_EQ(o.err.rfind("lorivane-cli: ", 0), 0u) << o.err;
    // The snapshot holds types and modes besides the contents, so a mere change of mode fails too.
    // It also catches half-done work: `delete 3 1 x` has to leave message 1 in place although its
    // first number is good.
    if (r.store == Store::Unchanged)
        EXPECT_EQ(directorySnapshot(dir.path()), before);
}

// A std::string so that a row can write B + "\t/T/EINS"; two character pointers cannot be added.
const std::string B = BOARD_ID;

// The expected values follow from the fixture. Board 3 holds messages 1 and 2, so 3 and 7 are
// numbers of no message, 99 is no board, and 0 is a fixed board that cannot be deleted. The box is
// BOX until a row renames it. The store was set up with `box`, not by the demo, so `demo` has to
// refuse it. Words such as TEXT, BUFFER and OUTSIDE are filled in by filled(). A new row for a
// writing command needs Store::MayChange.
INSTANTIATE_TEST_SUITE_P(
    Cli, EveryCommandRow,
    ::testing::Values(
        // Reading commands: done, and not a byte changed.
        Row{"Info", {"info"}, 0, "Datenverzeichnis: ", ""},
        Row{"Boards", {"boards"}, 0, B + "\t/T/EINS\t2\t2\t14\t", ""},
        Row{"ListById", {"list", B}, 0, "2\t0000\t", ""},
        Row{"ListByName", {"list", BOARD_NAME}, 0, "\thans@box.de\tZwei\n", ""},
        Row{"ShowAsTheViewShowsIt", {"show", B, "1"}, 0, "Betreff:      Eins", ""},
        Row{"ShowRawOptionAfterTheOperands", {"show", B, "2", "--raw"}, 0, "BET: Zwei\n", ""},
        Row{"ShowRawOptionFirst", {"show", "--raw", B, "2"}, 0, "MID: 2@box.de\n", ""},
        Row{"Check", {"check"}, 0, "keine Unstimmigkeiten", ""},
        Row{"SearchSubject",
            {"search", "--subject", "Zwei"},
            0,
            B + "\t/T/EINS\t2\thans@box.de",
            ""},
        Row{"SearchBodyInOneBoard", {"search", "--board", B, "--body", "tEX"}, 0, "\tEins\n", ""},
        Row{"ExportMbox", {"export", "--mbox", "OUTSIDE", B}, 0, "Exportiert: 2 Nachrichten", ""},
        Row{"SettingsAll", {"settings"}, 0, "baudRate\t", ""},
        Row{"SettingsOne", {"settings", "boxName"}, 0, "boxName\tBOX\n", ""},
        Row{"Help", {"help"}, 0, "Exit-Status:", ""},
        Row{"HelpOfACommand", {"help", "delete"}, 0, "Aufruf: lorivane-cli delete BRETT N...", ""},
        Row{"CommandHelp", {"list", "--help"}, 0, "Aufruf: lorivane-cli list BRETT [--json]", ""},
        // Commands that write: done, with what they did said on stdout.
        Row{"Import", {"import", "BUFFER"}, 0, "Nachrichten: 1, abgelegt: 1", "", Store::MayChange},
        Row{"ImportFromStandardInput",
            {"import", "-"},
            0,
            "Nachrichten: 1, abgelegt: 1",
            "",
            Store::MayChange,
            message("4@box.de", "Vier")},
        Row{"CheckRepair", {"check", "--repair"}, 0, "keine Unstimmigkeiten", "", Store::MayChange},
        Row{"Compose",
            {"compose", "--to", "a@b.de", "--subject=S", "--text", "TEXT"},
            0,
            "in den Ausgang gelegt\n",
            "",
            Store::MayChange},
        Row{"Outgoing", {"outgoing"}, 0, "\t1\n", "", Store::MayChange},
        Row{"Box", {"box", "--name=NEU"}, 0, "Box:\tNEU\n", "", Store::MayChange},
        Row{"SettingsSet",
            {"settings", "boxName", "ANDERE"},
            0,
            "boxName\tANDERE\n",
            "",
            Store::MayChange},
        Row{"MapsList", {"maps", "list"}, 0, "in den Ausgang gelegt", "", Store::MayChange},
        Row{"Archive", {"archive", B, "1"}, 0, "archiviert", "", Store::MayChange},
        Row{"Extract", {"extract", B, "1", "OUTSIDE"}, 0, "auslagerung.txt", "", Store::MayChange},
        Row{"ExtractToStandardOutput", {"extract", B, "2", "-"}, 0, "Text", "", Store::MayChange},
        Row{"NewBoardOptionsFirst",
            {"newboard", "--hold=5", "/NEU"},
            0,
            "/NEU",
            "",
            Store::MayChange},
        Row{"NewBoardWithADash",
            {"newboard", "--", "--STRICH"},
            0,
            "--STRICH",
            "",
            Store::MayChange},
        Row{"EditBoard", {"editboard", B, "--hold", "7"}, 0, "/T/EINS\n", "", Store::MayChange},
        Row{"Delete", {"delete", B, "1"}, 0, "1 Nachricht gelöscht", "", Store::MayChange},
        Row{"CrunchAll", {"crunch"}, 0, "Nachrichten gelöscht", "", Store::MayChange},
        Row{"DeleteBoard",
            {"deleteboard", BOARD_NAME},
            0,
            "1 Brett gelöscht",
            "",
            Store::MayChange},
        // Bad command lines: status 2, said on stderr, nothing changed.
        Row{"UnknownCommand", {"senden"}, 2, "", "unbekannter Befehl senden"},
        Row{"UnknownGeneralOption", {"--farbe", "boards"}, 2, "", "unbekannte Angabe --farbe"},
        Row{"UnknownOption",
            {"boards", "--farbe"},
            2,
            "",
            "lorivane-cli: boards: unbekannte Angabe --farbe"},
        Row{"FlagWithAValue", {"boards", "--json=ja"}, 2, "", "--json nimmt keinen Wert"},
        Row{"InfoWithAnExtraArgument", {"info", "mehr"}, 2, "", "überzähliges Argument mehr"},
        Row{"ListWithoutBoard", {"list"}, 2, "", "lorivane-cli: list: zu wenige Argumente"},
        Row{"ListOfAnUnknownId",
            {"list", "99"},
            2,
            "",
            "lorivane-cli: list: Brett 99 nicht gefunden"},
        Row{"ListOfTwoBoards", {"list", B, "1"}, 2, "", "überzähliges Argument 1"},
        Row{"ShowNotANumber", {"show", B, "x"}, 2, "", "lorivane-cli: show: keine Nachricht x"},
        Row{"ShowNoSuchMessage", {"show", B, "3"}, 2, "", "keine Nachricht 3"},
        Row{"ShowRawAsJson", {"show", B, "1", "--raw", "--json"}, 2, "", "schließen sich aus"},
        Row{"ImportWithoutFile", {"import"}, 2, "", "zu wenige Argumente"},
        Row{"CheckWithAnArgument", {"check", B}, 2, "", "überzähliges Argument"},
        Row{"SearchWithAnOperand", {"search", "Zwei"}, 2, "", "überzähliges Argument Zwei"},
        Row{"SearchInAnUnknownBoard",
            {"search", "--board", "99"},
            2,
            "",
            "lorivane-cli: search: Brett 99 nicht gefunden"},
        Row{"ExportWithoutTarget", {"export", B}, 2, "", "lorivane-cli: export: Ziel fehlt"},
        Row{"ExportOfAnUnknownBoard",
            {"export", "--mbox", "OUTSIDE", "99"},
            2,
            "",
            "lorivane-cli: export: Brett 99 nicht gefunden"},
        Row{"ComposeWithoutSubject",
            {"compose", "--to", "a@b.de", "--text", "TEXT"},
            2,
            "",
            "lorivane-cli: compose: --to und --subject sind nötig"},
        Row{"ComposeValueMissing",
            {"compose", "--to", "a@b.de", "--subject"},
            2,
            "",
            "--subject braucht einen Wert"},
        Row{"ComposeWithAnOperand", {"compose", "a@b.de"}, 2, "", "überzähliges Argument a@b.de"},
        Row{"OutgoingWithAnArgument", {"outgoing", "alle"}, 2, "", "überzähliges Argument alle"},
        Row{"CallOfAnUnknownBox", {"call", "KEINEBOX"}, 2, "", "lorivane-cli: call: keine Box"},
        Row{"CallWithTwoBoxes", {"call", "A", "B"}, 2, "", "überzähliges Argument B"},
        Row{"BoxUnknownOption",
            {"box", "--baud", "1"},
            2,
            "",
            "lorivane-cli: box: unbekannte Angabe --baud"},
        Row{"BoxPortThatIsNone", {"box", "--port", "COM10"}, 2, "", "--port erwartet"},
        Row{"SettingsUnknown",
            {"settings", "farbe"},
            2,
            "",
            "lorivane-cli: settings: unbekannte Einstellung farbe"},
        Row{"SettingsBadNumber", {"settings", "baudRate", "schnell"}, 2, "", "baudRate erwartet"},
        Row{"SettingsTooMany", {"settings", "boxName", "A", "B"}, 2, "", "überzähliges Argument B"},
        Row{"DemoOverAStore", {"demo"}, 2, "", "lorivane-cli: demo: Fehler: "},
        Row{"DemoBadPort", {"demo", "--port", "0"}, 2, "", "lorivane-cli: demo: "},
        Row{"MapsWithoutWord", {"maps"}, 2, "", "zu wenige Argumente"},
        Row{"MapsUnknownWord", {"maps", "alles"}, 2, "", "lorivane-cli: maps: "},
        Row{"PgpWithoutAddress", {"pgp", "request"}, 2, "", "zu wenige Argumente"},
        Row{"PgpUnknownWord", {"pgp", "sign", B, "1"}, 2, "", "lorivane-cli: pgp: "},
        Row{"PgpCheckWithoutPgp", {"pgp", "check", B, "1"}, 3, "", "kein PGP-Verzeichnis"},
        Row{"ArchiveWithoutNumber", {"archive", B}, 2, "", "zu wenige Argumente"},
        Row{"ArchiveOfAnUnknownBoard",
            {"archive", "99", "1"},
            2,
            "",
            "lorivane-cli: archive: Brett 99 nicht gefunden"},
        Row{"ExtractWithoutFile", {"extract", B, "1"}, 2, "", "zu wenige Argumente"},
        Row{"ExtractNoSuchMessage", {"extract", B, "7", "OUTSIDE"}, 2, "", "keine Nachricht 7"},
        Row{"NewBoardWithoutName", {"newboard"}, 2, "", "zu wenige Argumente"},
        Row{"NewBoardNameTaken", {"newboard", BOARD_NAME}, 2, "", "lorivane-cli: newboard: "},
        Row{"NewBoardHoldOutOfRange",
            {"newboard", "/X", "--hold", "40000"},
            2,
            "",
            "lorivane-cli: newboard: "},
        Row{"NewBoardTwoNames", {"newboard", "/X", "/Y"}, 2, "", "überzähliges Argument /Y"},
        Row{"EditBoardUnknown",
            {"editboard", "99", "--hold", "1"},
            2,
            "",
            "Brett 99 nicht gefunden"},
        Row{"EditBoardHoldNotANumber",
            {"editboard", B, "--hold", "x"},
            2,
            "",
            "lorivane-cli: editboard: "},
        Row{"DeleteWithoutNumber", {"delete", B}, 2, "", "zu wenige Argumente"},
        Row{"DeleteNotANumber",
            {"delete", B, "1", "x"},
            2,
            "",
            "lorivane-cli: delete: keine Nachricht x"},
        Row{"CrunchUnknownBoard",
            {"crunch", "99"},
            2,
            "",
            "lorivane-cli: crunch: Brett 99 nicht gefunden"},
        Row{"CrunchTwoBoards", {"crunch", B, "0"}, 2, "", "überzähliges Argument 0"},
        Row{"DeleteFixedBoard", {"deleteboard", "0"}, 2, "", "lorivane-cli: deleteboard: "},
        Row{"DeleteBoardUnknown", {"deleteboard", "99"}, 2, "", "Brett 99 nicht gefunden"},
        Row{"HelpOfAnUnknownCommand", {"help", "senden"}, 2, "", "unbekannter Befehl senden"}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A command that only reads, pointed at a data directory that is not there, says so and
// creates nothing.
TEST_F(EveryCommand, ReadingCommandsCreateNoDataDirectory) {
    // A path below a directory that exists, so a command could create it if it tried.
    const std::string missing = outside.path() + "fehlt/";
    const std::vector<std::vector<std::string>> commands = {
        {"info"},     {"boards"}, {"list", "0"}, {"show", "0", "1"},
        {"settings"}, {"check"},  {"search"},    {"export", "--mbox", outside.path() + "x.mbox"}};
    for (const std::vector<std::string>& command : commands) {
        // Built by hand because cli() would put the fixture's own data directory in front.
        CliProcess p;
        p.args = {"--data", missing};
        p.args.insert(p.args.end(), command.begin(), command.end());
        // run() points HOME and XDG_DATA_HOME at `home`, so a command that fell back to a default
        // directory would leave its traces there, where the last check looks.
        const CliOutcome o = run(p);
        EXPECT_EQ(o.status, 2) << command[0] << o.err;
        EXPECT_NE(o.err.find("lorivane-cli: " + command[0] + ": kein Datenverzeichnis"),
                  std::string::npos)
            << o.err;
        // A script reading stdout must not take a missing directory for an empty result.
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(fileExistsLong(missing)) << command[0];
        EXPECT_EQ(directorySnapshot(home.path()), "") << command[0];
    }
}

// Commands that only queue mail say so, and nothing on stderr claims it was sent.
TEST_F(EveryCommand, QueuingCommandsSayTheMailWaitsInTheOutgoingBoard) {
    // Without this setting a pgp command ends with "kein PGP-Verzeichnis", as the
    // PgpCheckWithoutPgp row shows, and `pgp request` below would not get as far as queuing.
    ASSERT_EQ(cli({"settings", "pgpDirectory", outside.path()}).status, 0);
    // These run one after the other on the same store, so each finds the mail the earlier ones
    // queued. `maps cancel` names a board that exists, `maps order` one that has not been created.
    const std::vector<std::vector<std::string>> commands = {
        {"compose", "--to", "a@b.de", "--subject", "S", "--text", text},
        {"maps", "list"},
        {"maps", "order", "/NEU/A"},
        {"maps", "cancel", BOARD_NAME},
        {"pgp", "request", "a@b.de"},
    };
    for (const std::vector<std::string>& command : commands) {
        const CliOutcome o = cli(command);
        EXPECT_EQ(o.status, 0) << command[0];
        EXPECT_EQ(o.err, "") << command[0];
        // The space in front and the line end behind are part of the check: the phrase has to
        // close a line that first says something else.
        EXPECT_NE(o.out.find(" in den Ausgang gelegt\n"), std::string::npos) << o.out;
    }
}

// The general options as --name=VALUE and after the command, as the others are.
TEST_F(EveryCommand, GeneralOptionsInEitherFormAndPlace) {
    // The reference: cli() gives `--data DIR` as two words before the command. The other spellings
    // must print exactly the same.
    const std::string boards = cli({"boards"}).out;
    // Without this, runs that all printed nothing would count as equal.
    ASSERT_NE(boards.find(BOARD_NAME), std::string::npos);
    // The joined form before the command, the separate form after it, and the joined form after it
    // together with --box=0, which must list the same boards as no --box at all.
    const std::vector<std::vector<std::string>> lines = {
        {"--data=" + dir.path(), "boards"},
        {"boards", "--data", dir.path()},
        {"boards", "--box=0", "--data=" + dir.path()},
    };
    for (const std::vector<std::string>& args : lines) {
        // Goes through run(), as cli() would add a `--data` of its own in front and the form under
        // test would no longer matter.
        CliProcess p;
        p.args = args;
        const CliOutcome o = run(p);
        EXPECT_EQ(o.status, 0) << args[0] << o.err;
        EXPECT_EQ(o.out, boards) << args[0];
    }
}

// The unpacker's own English complaint about a buffer that is no archive reaches nobody
// raw: one line says in the program's words what failed, with the unpacker's status.
TEST_F(EveryCommand, AnUnpackersOwnWordsAreSummarised) {
    const std::string packed = outside.path() + "puffer.zip";
    // Begins with the signature of a zip entry, but what follows is no valid entry, so unpacking
    // has to fail. None of the bytes is zero; a zero would end the string early, as it is built
    // from a plain literal.
    writeFile(packed, std::string("PK\x03\x04\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b"
                                  "\x0c\x0d\x0e\x0f\x10\x11\x12 kein Archiv"));
    const CliOutcome o = cli({"import", packed});
    // 1, not 2: the command line was good and the work itself failed.
    EXPECT_EQ(o.status, 1);
    // Stops before the number, so the test does not depend on which status the unpacker returns.
    EXPECT_EQ(o.err.rfind("lorivane-cli: import: Entpacken fehlgeschlagen (Status ", 0), 0u)
        << o.err;
    EXPECT_NE(o.err.find("der Puffer bleibt erhalten: " + packed + "\n"), std::string::npos)
        << o.err;
    // The summary ends with a line end of its own, so a count of one leaves no room for a line
    // from the unpacker.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    // The totals are printed after a failure too, all zero here, and compared as a whole so that
    // nothing else can slip into stdout.
    EXPECT_EQ(o.out, "Nachrichten: 0, abgelegt: 0, doppelt: 0\n");
}

}  // namespace
}  // namespace lv::test
