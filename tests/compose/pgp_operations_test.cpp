// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/pgp_operations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/commands_compose.h"
#include "app/dispatch.h"
#include "app/sort_settings.h"
#include "cli/pgp_commands.h"
#include "compose_fixture.h"
#include "system/services.h"
#include "zconnect/sort.h"

namespace lv::test {
namespace {

// A stand-in adapter: notes its command lines in calls.log; a check (two files) keeps
// what it was given as seen.asc / seen.txt, prints verdict.line and ends with
// verdict.status; a decryption (one file) writes plain.txt, when there is one, as "text".
const char* const FAKE_PGP = R"(#!/bin/sh
dir=$(dirname "$0")
echo "$*" >> "$dir/calls.log"
case "$1" in
  -*) exit 0 ;;
esac
if [ $# -eq 2 ]; then
  cp "$1" "$dir/seen.asc"; cp "$2" "$dir/seen.txt"
  cat "$dir/verdict.line"; exit $(cat "$dir/verdict.status")
fi
[ -f "$dir/plain.txt" ] && cp "$dir/plain.txt" "$(dirname "$1")/text"
exit 0
)";

// Runs the PGP operations with a shell script in place of the real adapter, so no gpg and no keys
// are needed. The fixture sorts one buffer into the board /T/TEST, which then holds message 1
// plain, message 2 encrypted and message 3 signed. A test picks one with read(), sets what the
// script will answer through files in `fake`, and starts the operation directly, by a menu event
// or through cliPgp. Results are read back from the message boxes, the outgoing records and the
// files that the script or the operation left behind.
class PgpOperationsTest : public ComposeTest {
  protected:
    PgpOperationsTest() {
        fake = dir.path() + "fakepgp/";
        installAdapterStandIn(fake, FAKE_PGP);
        app.settings.settings.pgpDirectory = fake;
        app.settings.settings.pgpId = "anna@box.de";
        // The program `true` exits with 0 and changes nothing, so an operation that opens the
        // editor goes on with its text as it was.
        app.settings.settings.editorProgram = "true";
        const std::string path = file("puffer");
        // The order in this buffer gives the message numbers the tests use. The signature has 70
        // characters on purpose: more than one armour line of 64, so the check has to wrap it.
        writeFile(path,
                  zconnectMessage({"EMP: /T/TEST", "ABS: bert@andere.de (Bert)", "MID: plain@b"},
                                  "klar") +
                      zconnectMessage({"EMP: /T/TEST", "ABS: bert@andere.de (Bert)", "MID: crypt@b",
                                       "CRYPT: PGP"},
                                      "-----BEGIN PGP MESSAGE-----\r\nXYZ\r\n") +
                      zconnectMessage({"EMP: /T/TEST", "ABS: bert@andere.de (Bert)", "MID: sig@b",
                                       "SIGNED: PGP", "PGP-SIG: " + std::string(70, 'S')},
                                      "unterschrieben\r\n"));
        SortContext ctx(app.ui, app.clock, app.boards);
        prepareSort(app, ctx);
        sortBuffer(ctx, path);
    }
    // Puts the application in the state of reading message n, counted from 1. The operations take
    // their message from this state, so board, list, number and view level must all fit together.
    void read(int n) {
        app.currentBoard = FIRST_USER_BOARD;
        loadMessageList(ui, app.messageList, app.box.messageDir,
                        app.boards.boards[FIRST_USER_BOARD]);
        app.currentMessage = n;
        app.viewLevel = ViewLevel::Message;
    }
    // Must run before a check: the script prints the first file and takes its exit status from the
    // second.
    void verdict(const std::string& line, int status) {
        writeFile(fake + "verdict.line", line + "\n");
        writeFile(fake + "verdict.status", std::to_string(status) + "\n");
    }
    // The script creates calls.log on its first run, so an empty result means that it was not
    // started.
    std::string calls() {
        return fileExistsLong(fake + "calls.log") ? readFile(fake + "calls.log") : "";
    }
    // back() on an empty list is undefined, hence the empty text when no box was shown.
    std::string lastBox() { return ui.boxes().empty() ? "" : ui.boxes().back().text; }
    std::string fake;
};

TEST_F(PgpOperationsTest, WrongMessageRunsNoPgp) {
    app.viewLevel = ViewLevel::MessageList;
    EXPECT_EQ(decryptMessage(app, false), PgpOutcome::NotReading);
    EXPECT_EQ(lastBox(), "Sie müssen eine Nachricht lesen!");
    EXPECT_EQ(checkSignature(app).outcome, PgpOutcome::NotReading);
    // Message 1 has neither a CRYPT nor a SIGNED header, so now the message itself is the reason
    // to refuse, no longer the view level.
    read(1);
    EXPECT_EQ(decryptMessage(app, false), PgpOutcome::NotEncrypted);
    EXPECT_EQ(lastBox(), "Nachricht wurde nicht mit PGP verschlüsselt");
    EXPECT_EQ(checkSignature(app).outcome, PgpOutcome::NotSigned);
    EXPECT_EQ(lastBox(), "Nachricht wurde nicht mit PGP unterschrieben");
    // Covers all four refusals above: they were decided before the adapter was started.
    EXPECT_TRUE(calls().empty());
}

TEST_F(PgpOperationsTest, MenuEntriesNeedAPgpDirectory) {
    for (int id : {61, 62, 63, 64, 65}) EXPECT_TRUE(commandAvailable(app, id)) << id;
    // The sole change between the two loops, so the entries close because of the empty directory.
    app.settings.settings.pgpDirectory.clear();
    for (int id : {61, 62, 63, 64, 65}) EXPECT_FALSE(commandAvailable(app, id)) << id;
}

TEST_F(PgpOperationsTest, DecryptedTextBelongsToItsMessage) {
    read(2);
    // There is no plain.txt yet, so the script exits with 0 but writes no `text`. Success
    // therefore depends on the decrypted file being there, not on the exit status alone.
    dispatch(app, Event{EventKind::Menu, MENU_PGP_DECRYPT});
    EXPECT_EQ(lastBox(), "Nachricht wurde nicht entschlüsselt");
    EXPECT_FALSE(fileExistsLong(file("text.asc")));

    writeFile(fake + "plain.txt", "geheim\r\n");
    ASSERT_EQ(decryptMessage(app, true), PgpOutcome::Done);
    EXPECT_EQ(readFile(file("text")), "geheim\r\n");
    struct stat st {};
    stat(file("text").c_str(), &st);
    // The mask drops the file type bits; 0600 leaves the plain text readable and writable for its
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Message id and board id together record which message the file `text` was decrypted from.
    EXPECT_EQ(app.compose.decryptedMid, "crypt@b");
    EXPECT_EQ(app.compose.decryptedBoardId, app.boards.boards[FIRST_USER_BOARD].boardId);
    EXPECT_FALSE(fileExistsLong(file("text.asc")));
}

TEST_F(PgpOperationsTest, VerdictShownInGerman) {
    struct Row {
        const char* line;
        int status;
        const char* box;
        const char* title;
    };
    // Word and exit status have to agree: "GOOD" with status 1 is reported as not checkable, just
    // like an empty line with status 64, and not as a valid signature.
    const Row rows[] = {
        {"GOOD Bert <bert@andere.de>", 0, "Gültige Unterschrift von Bert <bert@andere.de>",
         "Meldung"},
        {"BAD Bert <bert@andere.de>", 1, "Unterschrift ungültig", "Fehler"},
        {"NOKEY 0A1B2C3D", 2, "Schlüssel fehlt: 0A1B2C3D", "Fehler"},
        {"GOOD Bert", 1, "Unterschrift konnte nicht geprüft werden", "Fehler"},
        {"", 64, "Unterschrift konnte nicht geprüft werden", "Fehler"},
    };
    // The check hands the signed text to the adapter as a file. This draft is there to show that
    // doing so does not overwrite the user's own text.txt.
    writeFile(file("text.txt"), "mein Entwurf");
    read(3);
    for (const Row& r : rows) {
        verdict(r.line, r.status);
        dispatch(app, Event{EventKind::Menu, MENU_PGP_CHECK_SIGNATURE});
        ASSERT_FALSE(ui.boxes().empty());
        EXPECT_EQ(ui.boxes().back().text, r.box) << r.line;
        EXPECT_EQ(ui.boxes().back().title, r.title) << r.line;
    }
    EXPECT_EQ(readFile(fake + "seen.txt"), "unterschrieben\r\n");
    // The header's 70 characters come back as an armour block with lines of 64 and 6.
    EXPECT_EQ(readFile(fake + "seen.asc"), "-----BEGIN PGP MESSAGE-----\r\nVersion: 2.6\r\n\r\n" +
                                               std::string(64, 'S') + "\r\n" + std::string(6, 'S') +
                                               "\r\n-----END PGP MESSAGE-----\r\n");
    EXPECT_EQ(readFile(file("text.txt")), "mein Entwurf") << "the user's text is kept";
    EXPECT_FALSE(fileExistsLong(file("text.asc")));
    EXPECT_FALSE(fileExistsLong(file("verdict.txt")));
}

TEST_F(PgpOperationsTest, KeyRequestToTheSenderOrFromTheList) {
    read(1);
    // The choice is closed without an answer, which must leave the outgoing board empty.
    ui.closeChoice();
    dispatch(app, Event{EventKind::Menu, MENU_PGP_REQUEST_KEY});
    EXPECT_TRUE(outgoingRecords().empty());

    ui.answerChoice(0);
    dispatch(app, Event{EventKind::Menu, MENU_PGP_REQUEST_KEY});
    ASSERT_EQ(outgoingRecords().size(), 1u);
    const IndexRecord r = outgoingRecords()[0];
    EXPECT_EQ(r.recipients, (std::vector<std::string>{"bert@andere.de"}));
    EXPECT_EQ(r.subject, "PGP-Keyrequest");
    EXPECT_NE(r.flags & FLAG_KEY_REQUEST, 0);
    EXPECT_EQ(r.flags & FLAG_STAT_AUTO, 0);
    EXPECT_EQ(bodyOf(std::string(OUTGOING_BOARD_NAME), r),
              "Automatisch erzeugte Key-Anforderung\r\n");
    EXPECT_EQ(lastBox(),
              "Anforderung wurde abgeschickt. Die Antwort wird automatisch ausgewertet.");
    EXPECT_FALSE(app.compose.keyRequestMode);

    // At the board list the e-mail list is asked directly; no choice stores nothing.
    app.viewLevel = ViewLevel::BoardList;
    // Counted before the cancelled request, to show that it puts up no message box, neither a
    // success nor an error.
    const std::size_t boxes = ui.boxes().size();
    dispatch(app, Event{EventKind::Menu, MENU_PGP_REQUEST_KEY});
    EXPECT_EQ(outgoingRecords().size(), 1u);
    EXPECT_EQ(ui.boxes().size(), boxes);
    EXPECT_FALSE(ui.dialogs().empty());
}

TEST_F(PgpOperationsTest, CommandLine) {
    saveBoardList(app.box.boardList, app.boards);
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    verdict("GOOD Bert <bert@andere.de>", 0);
    // Messages are kept in the DOS code page, where 0x81 is ü and 0xE1 is ß; the command is
    // expected to print UTF-8.
    writeFile(fake + "plain.txt", "gr\x81\xE1\r\n");
    // Status 2 stands for a wrong call: the board has three messages, so 9 does not exist, and a
    // check needs a message number. The request comes last and accounts for the one outgoing
    // record expected below.
    const Row rows[] = {
        {{"check", "/T/TEST", "3"}, 0, "Gültige Unterschrift von Bert <bert@andere.de>\n"},
        {{"check", "3", "1"}, 3, ""},
        {{"decrypt", "/T/TEST", "2"}, 0, "grüß\r\n"},
        {{"decrypt", "/T/TEST", "9"}, 2, ""},
        {{"check", "/T/TEST"}, 2, ""},
        {{"request", "bert@andere.de"},
         0,
         "Schlüsselanforderung an bert@andere.de in den Ausgang gelegt\n"},
    };
    for (const Row& r : rows) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        EXPECT_EQ(cliPgp(app, r.args, stdin, out, err), r.status) << r.args[0] << streamText(err);
        EXPECT_EQ(streamText(out), r.out) << r.args[0];
        std::fclose(out);
        std::fclose(err);
    }
    EXPECT_FALSE(fileExistsLong(file("text"))) << "the plain text goes with the command";
    ASSERT_EQ(outgoingRecords().size(), 1u);
    EXPECT_EQ(outgoingRecords()[0].subject, "PGP-Keyrequest");

    // A bad signature failed (1); one whose key is missing could not be checked (3).
    const struct {
        const char* line;
        // What the script exits with. The command does not pass it on as it is: 2 with NOKEY
        // becomes 3.
        int adapterStatus;
        int status;
        const char* out;
    } verdicts[] = {
        {"BAD Bert <bert@andere.de>", 1, 1, "Unterschrift ungültig\n"},
        {"NOKEY 0123ABCD", 2, 3, "Schlüssel fehlt: 0123ABCD\n"},
    };
    for (const auto& v : verdicts) {
        verdict(v.line, v.adapterStatus);
        std::FILE* out = std::tmpfile();
        EXPECT_EQ(cliPgp(app, {"check", "/T/TEST", "3"}, stdin, out, stderr), v.status) << v.line;
        EXPECT_EQ(streamText(out), v.out);
        std::fclose(out);
    }
}

}  // namespace
}  // namespace lv::test
