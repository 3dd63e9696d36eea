// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/pgp_commands.h"

#include <algorithm>

#include "cli/board_lookup.h"
#include "cli/cli_voice.h"
#include "compose/pgp_operations.h"
#include "compose/pgp_status.h"
#include "compose/replies.h"
#include "compose/support_files.h"
#include "platform/encoding.h"
#include "platform/terminal_text.h"

namespace lv {
namespace {

// The pass phrase line, its line end removed; false at end of input.
bool readPassphrase(std::FILE* in, std::string& passphrase) {
    passphrase.clear();
    // Stops after the first '\n' and leaves later lines unread.
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in))
        passphrase.push_back(static_cast<char>(c));
    // Input with CR LF line ends leaves a '\r' that would otherwise become part of the pass
    // phrase: "abc\r\n" gives "abc".
    if (!passphrase.empty() && passphrase.back() == '\r')
        passphrase.pop_back();
    // An empty line counts as no pass phrase, just like the end of input.
    return !passphrase.empty();
}

// Message N of BOARD as the message being read, as "show" names it.
bool openForReading(App& app, const std::string& boardText, const std::string& numberText,
                    std::FILE* err) {
    const int board = findCliBoard(err, app.boards, boardText);
    if (board < 0)
        return false;
    // The list has to be loaded before the number is checked, because recordCount takes the upper
    // limit from it. Numbers start at 1: in a board of 12 messages, 1 to 12 are accepted, 0 and 13
    // are not.
    loadMessageList(app.ui, app.messageList, app.box.messageDir,
                    app.boards.boards[static_cast<std::size_t>(board)]);
    int number = 0;
    if (!parseCliNumber(numberText, number) || number < 1 ||
        number > recordCount(app.messageList)) {
        cliComplain(err, "keine Nachricht " + numberText, CLI_USAGE);
        return false;
    }
    // The PGP operations get only `app`, so the choice of message reaches them through these three
    // fields. They are set once both board and number have proved valid.
    app.currentBoard = board;
    app.currentMessage = number;
    app.viewLevel = ViewLevel::Message;
    return true;
}

// The plain text comes back through the work file "text" in the data directory, not as a return
// value.
int decrypt(App& app, std::FILE* out) {
    if (decryptMessage(app, true) != PgpOutcome::Done)
        return CLI_FAILED;
    std::string plain;
    // The result is kept rather than tested at once, so that the decrypted text is removed even
    // when reading it failed.
    const bool read = readWorkFile(app.dataPath + "text", plain);
    // Nobody quotes it after this program: it goes as at shutdown.
    removeDecryptedText(app);
    if (!read)
        return CLI_FAILED;
    printTerminalText(out, oemToUtf8(plain));
    return CLI_OK;
}

// 0 good, 1 bad (or gpg failed), 3 cannot be checked: unsigned, no key, uncheckable.
int check(App& app, std::FILE* out, std::FILE* err) {
    const SignatureCheck c = checkSignature(app);
    if (c.outcome == PgpOutcome::NotSigned)
        return cliComplain(err, "Nachricht wurde nicht mit PGP unterschrieben", CLI_CANNOT_CHECK);
    if (c.outcome == PgpOutcome::NotReading)
        return CLI_FAILED;
    // Printed for good and bad signatures alike, before the outcome is turned into a status.
    printTerminalText(out, verdictText(c.status, c.verdict, c.detail) + "\n");
    if (c.outcome == PgpOutcome::Done)
        return CLI_OK;
    // Either the exit code or the start of the verdict is enough; rfind with position 0 is a test
    // for a prefix.
    const bool uncheckable = c.status == PGP_EXIT_NO_KEY || c.status == PGP_EXIT_UNCHECKABLE ||
                             c.verdict.rfind("NOKEY", 0) == 0 ||
                             c.verdict.rfind("UNCHECKABLE", 0) == 0;
    return uncheckable ? CLI_CANNOT_CHECK : CLI_FAILED;
}

}  // namespace

// Checks run from the cheapest on: the words, the PGP directory, then the pass phrase, so standard
// input is not read for a call that is refused anyway.
int cliPgp(App& app, const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
           std::FILE* err) {
    std::vector<std::string> words;
    bool passphraseFromInput = false;
    for (const std::string& a : args) {
        if (a == "--passphrase-stdin")
            passphraseFromInput = true;
        else
            words.push_back(a);
    }
    const bool known = (words.size() == 2 && words[0] == "request") ||
                       (words.size() == 3 && (words[0] == "decrypt" || words[0] == "check"));
    if (!known)
        return cliComplain(err, "request ADRESSE | decrypt BRETT N | check BRETT N erwartet",
                           CLI_USAGE);
    // For "check" a missing directory means that no verdict is possible, which has its own status;
    // for the others it is a plain failure.
    if (app.settings.settings.pgpDirectory.empty())
        return cliComplain(err, "kein PGP-Verzeichnis eingestellt",
                           words[0] == "check" ? CLI_CANNOT_CHECK : CLI_FAILED);
    if (passphraseFromInput && !readPassphrase(in, app.compose.pgpPassphrase))
        return cliComplain(err, "keine Passphrase auf der Standardeingabe", CLI_USAGE);
    // Stays as it is when openForReading refuses the board or the number.
    int status = CLI_USAGE;
    if (words[0] == "request") {
        status = sendKeyRequest(app, utf8ToOem(words[1])) ? CLI_OK : CLI_FAILED;
        if (status == CLI_OK)
            printTerminalText(out,
                              "Schlüsselanforderung an " + words[1] + " in den Ausgang gelegt\n");
    } else if (openForReading(app, words[1], words[2], err)) {
        status = words[0] == "decrypt" ? decrypt(app, out) : check(app, out, err);
    }
    // clear() only resets the length, so the characters are overwritten first. The operations
    // above set `status` instead of returning, so that their failures pass through here as well.
    std::fill(app.compose.pgpPassphrase.begin(), app.compose.pgpPassphrase.end(), '\0');
    app.compose.pgpPassphrase.clear();
    return status;
}

}  // namespace lv
