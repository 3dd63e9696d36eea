// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/pgp_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <tuple>
#include <utility>

#include "app/commands_extract.h"
#include "compose/compose_dialog.h"
#include "compose/pgp_commands.h"
#include "compose/pgp_status.h"
#include "compose/replies.h"
#include "compose/shown_message.h"
#include "compose/support_files.h"
#include "compose/templates.h"
#include "compose/writer.h"
#include "settings/line_reader.h"
#include "settings_dialogs/user_lists.h"
#include "system/frame.h"
#include "system/services.h"

namespace lv {
namespace {

// The first checks of decrypting and checking: a message read, the flag, a PGP directory.
PgpOutcome precondition(App& app, MessageFlags flag, std::string_view missingFlagText) {
    // Has to come first: the flag test reads the record of currentMessage, which needs a message
    // being read.
    if (!readingMessage(app)) {
        showMessage(app.ui, "Sie müssen eine Nachricht lesen!");
        return PgpOutcome::NotReading;
    }
    if ((recordFlags(app.messageList, app.currentMessage) & flag) == 0) {
        showMessage(app.ui, missingFlagText);
        return flag == FLAG_ENCRYPTED ? PgpOutcome::NotEncrypted : PgpOutcome::NotSigned;
    }
    if (app.settings.settings.pgpDirectory.empty()) {
        showMessage(app.ui, "Kein PGP-Verzeichnis eingestellt");
        return PgpOutcome::NoPgpDirectory;
    }
    // Done means here that the caller may go on, not that anything was carried out.
    return PgpOutcome::Done;
}

// The body of the message being read, unchanged, into dataPath + name (replaced): the
// silent extraction.
bool extractBody(App& app, const std::string& name) {
    deleteFileLong(app.dataPath + name);
    ExtractionRequest request;
    request.message = app.currentMessage;
    request.mode = ExtractMode::GivenName;
    request.directory = app.dataPath;
    request.name = name;
    request.workingFile = true;
    // Success only when the extraction reports exactly the requested path; any other result, such
    // as a different name, counts as failure.
    return extractMessage(app, request) == app.dataPath + name;
}

// The user's text.txt moved aside while the check needs that name, and put back after.
class TextAside {
  public:
    explicit TextAside(const std::string& dataPath)
        : text_(dataPath + "text.txt"), aside_(dataPath + "text.txt.pgp") {
        // moved_ notes whether there is a file to put back. Without a text.txt it stays false and
        // the destructor renames nothing.
        moved_ = fileExistsLong(text_) && std::rename(text_.c_str(), aside_.c_str()) == 0;
    }
    ~TextAside() {
        deleteFileLong(text_);
        if (moved_)
            std::rename(aside_.c_str(), text_.c_str());
    }
    // A copy would run the destructor's delete and rename a second time on the same names.
    TextAside(const TextAside&) = delete;
    TextAside& operator=(const TextAside&) = delete;
    // Has meaning only right after construction: a text.txt that is still there could not be
    // moved. Once extractBody has written the message's text under that name, this would be true
    // as well.
    bool failed() const { return fileExistsLong(text_); }

  private:
    std::string text_;
    std::string aside_;
    bool moved_ = false;
};

// The first two lines the adapter wrote to `path`.
std::pair<std::string, std::string> firstLines(const std::string& path) {
    std::string bytes;
    std::pair<std::string, std::string> lines;
    // An unreadable file gives two empty strings, which verdictText answers with its last, general
    // text.
    if (!readWorkFile(path, bytes))
        return lines;
    std::size_t pos = 0;
    readLine(bytes, pos, lines.first);
    readLine(bytes, pos, lines.second);
    return lines;
}

}  // namespace

// Writes the body to text.asc, runs PGP on it and judges by whether the file "text" exists, not by
// the exit status. `quiet` silences the failure messages below and the editor; the messages of
// precondition are shown regardless.
PgpOutcome decryptMessage(App& app, bool quiet) {
    const PgpOutcome pre =
        precondition(app, FLAG_ENCRYPTED, "Nachricht wurde nicht mit PGP verschlüsselt");
    if (pre != PgpOutcome::Done)
        return pre;
    const std::string asc = app.dataPath + "text.asc";
    const std::string plain = app.dataPath + "text";
    // Has to come before the run: the test below asks only whether the plain file exists, so one
    // left from another message would pass for this result.
    removeDecryptedText(app);
    if (!extractBody(app, "text.asc")) {
        deleteFileLong(asc);
        logProtocol(app.dataPath, "PGP: text.asc konnte nicht geschrieben werden");
        if (!quiet)
            showMessage(app.ui, "Nachricht wurde nicht entschlüsselt");
        return PgpOutcome::Failed;
    }
    const int status = runPgp(app, pgpDecryptCommand(app.settings.settings, app.dataPath));
    // Removed whatever the status, as the adapter has finished with it.
    deleteFileLong(asc);
    if (!fileExistsLong(plain)) {
        // The status may be PGP_EXIT_OK here; the protocol then says that PGP left no text.
        logProtocol(app.dataPath, "PGP: Entschlüsseln fehlgeschlagen: " + pgpFailureText(status));
        if (!quiet)
            showMessage(app.ui, "Nachricht wurde nicht entschlüsselt");
        return PgpOutcome::Failed;
    }
    // Only the owner may read and write the decrypted text.
    chmod(plain.c_str(), 0600);
    const Board* board = shownBoard(app);
    // Board and message ID together note which message the plain file belongs to. The board is 0
    // when none is shown.
    app.compose.decryptedBoardId = board != nullptr ? board->boardId : 0;
    app.compose.decryptedMid = recordField(app.messageList, app.currentMessage, SLOT_MESSAGE_ID);
    if (!quiet)
        openInEditor(app, plain);
    return PgpOutcome::Done;
}

// The exit status and the first word of the verdict have to agree before a specific text is
// chosen. Status PGP_EXIT_OK with a "BAD" line, or with an empty one, falls through to the last
// text.
std::string verdictText(int status, std::string_view verdict, std::string_view detail) {
    // Gives what follows the word: "GOOD user@box" gives "user@box". A bare "GOOD" lacks the blank
    // that is part of the word, so the name is then empty.
    const auto rest = [&](std::string_view word) {
        return verdict.rfind(word, 0) == 0 ? std::string(verdict.substr(word.size()))
                                           : std::string();
    };
    if (status == PGP_EXIT_OK && verdict.rfind("GOOD", 0) == 0)
        return "Gültige Unterschrift von " + rest("GOOD ") +
               (detail == PGP_DETAIL_EXPIRED_KEY ? " (Schlüssel abgelaufen)" : "");
    // The detail line separates a revoked key and an expired signature from a signature that does
    // not match; any other detail gives the plain text without a name.
    if (status == PGP_EXIT_FAILED && verdict.rfind("BAD", 0) == 0) {
        if (detail == PGP_DETAIL_REVOKED_KEY)
            return "Unterschrift ungültig: Schlüssel von " + rest("BAD ") + " widerrufen";
        if (detail == PGP_DETAIL_EXPIRED_SIGNATURE)
            return "Unterschrift ungültig: Unterschrift von " + rest("BAD ") + " abgelaufen";
        return "Unterschrift ungültig";
    }
    if (status == PGP_EXIT_NO_KEY && verdict.rfind("NOKEY", 0) == 0)
        return "Schlüssel fehlt: " + rest("NOKEY ");
    if (status == PGP_EXIT_UNCHECKABLE && verdict.rfind("UNCHECKABLE", 0) == 0)
        return "Unterschrift nicht prüfbar: " + rest("UNCHECKABLE ");
    return "Unterschrift konnte nicht geprüft werden";
}

// Rebuilds the stored signature as text.asc, extracts the body as text.txt and has PGP compare the
// two. The adapter's answer arrives in two ways, as exit status and as up to two lines in
// verdict.txt, and verdictText judges both together.
SignatureCheck checkSignature(App& app) {
    SignatureCheck check;
    check.outcome = precondition(app, FLAG_SIGNED, "Nachricht wurde nicht mit PGP unterschrieben");
    if (check.outcome != PgpOutcome::Done)
        return check;
    const std::string& d = app.dataPath;
    const std::string asc = d + "text.asc";
    const std::string verdictPath = d + "verdict.txt";
    IndexRecord record;
    decodeIndexRecord(recordBytes(app.messageList, app.currentMessage), record);
    deleteFileLong(asc);
    {
        // The block limits how long text.txt is in use: `aside` ends before the verdict is read
        // and any result is shown.
        TextAside aside(d);
        // The order of the tests matters: the body goes to text.txt only after the user's file was
        // moved and the signature written.
        if (aside.failed() ||
            !writeWorkFile(asc, buildArmour(record.extra[EXTRA_SIGNATURE - 1], PGP_MESSAGE_BEGIN,
                                            PGP_MESSAGE_END)) ||
            !extractBody(app, "text.txt")) {
            deleteFileLong(asc);
            check.outcome = PgpOutcome::Failed;
            app.ui.messageBox(verdictText(-1, ""), "Fehler", Icon::Error);
            return check;
        }
        // When the file cannot be opened, `out` is -1, which runPgp takes as no redirection; the
        // command still runs.
        const int out = ::open(verdictPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        check.status = runPgp(app, pgpCheckCommand(app.settings.settings, d), out);
        if (out >= 0)
            ::close(out);
        deleteFileLong(asc);
    }
    std::tie(check.verdict, check.detail) = firstLines(verdictPath);
    deleteFileLong(verdictPath);
    const std::string text = verdictText(check.status, check.verdict, check.detail);
    // The same condition as the first case of verdictText, so the outcome and the text shown
    // cannot disagree.
    if (check.status == PGP_EXIT_OK && check.verdict.rfind("GOOD", 0) == 0) {
        showMessage(app.ui, text);
    } else {
        check.outcome = PgpOutcome::Failed;
        // The three statuses named here are answers about the signature and go to the user alone.
        // Others mean that the check itself did not work and are also noted in the protocol.
        if (check.status != PGP_EXIT_FAILED && check.status != PGP_EXIT_NO_KEY &&
            check.status != PGP_EXIT_UNCHECKABLE)
            logProtocol(d, "PGP: Signaturprüfung fehlgeschlagen: " + pgpFailureText(check.status));
        app.ui.messageBox(text, "Fehler", Icon::Error);
    }
    return check;
}

bool sendKeyRequest(App& app, const std::string& address) {
    ComposeState& c = app.compose;
    // The mode applies to this one generated message, so it is reset straight after storing,
    // before the result is looked at.
    c.keyRequestMode = true;
    const bool ok = storeGeneratedMessage(app, address, "", "PGP-Keyrequest",
                                          "Automatisch erzeugte Key-Anforderung\r\n", false);
    c.keyRequestMode = false;
    if (!ok) {
        showMessage(app.ui, "Ein Fehler ist aufgetreten");
        return false;
    }
    showMessage(app.ui, "Anforderung wurde abgeschickt. Die Antwort wird automatisch ausgewertet.");
    return true;
}

void requestPublicKey(App& app) {
    std::string address;
    if (readingMessage(app)) {
        constexpr int FROM_SENDER = 0;
        constexpr int FROM_LIST = 1;
        constexpr int NO_CHOICE = 2;
        // Asked only while a message is read, as there is no sender otherwise. A result other than
        // the two offered sources ends the command.
        const int choice = app.ui.choose(ChoiceBox{"Lorivane", "Von wem den Public Key anfordern?",
                                                   "Absender|Emailliste", FROM_SENDER, NO_CHOICE});
        if (choice == FROM_SENDER)
            address = addressOf(recordField(app.messageList, app.currentMessage, SLOT_SENDER));
        else if (choice != FROM_LIST)
            return;
    }
    // Reached with an empty address when no message is read, when the list was chosen, or when the
    // sender field gave no address. Only the first chosen entry is used.
    if (address.empty()) {
        const std::vector<std::string> chosen = editEmailList(app, true);
        if (chosen.empty() || chosen.front().empty())
            return;
        address = chosen.front();
    }
    // The result can be dropped because sendKeyRequest tells the user about success and failure
    // itself.
    sendKeyRequest(app, address);
}

}  // namespace lv
