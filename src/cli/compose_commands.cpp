// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/compose_commands.h"

#include <unistd.h>

#include <optional>
#include <string_view>

#include "app/box.h"
#include "cli/cli_app.h"
#include "cli/cli_voice.h"
#include "cli/json_output.h"
#include "compose/outgoing_buffers.h"
#include "compose/support_files.h"
#include "compose/writer.h"
#include "platform/terminal_text.h"
#include "system/services.h"

namespace lv {

namespace {

// Turns two command lines into calls on the message writer and the outgoing builder, reporting
// through exit codes. Both commands load the boards first and pass their input through
// `app.compose` rather than as arguments. Composing fills that state, leaves the body in a work
// file under the data path, runs the writer and then reads the outgoing board back to learn the
// new message id. Wrong arguments end with CLI_USAGE, failed reading, writing or building with
// CLI_FAILED.
int refuse(std::FILE* err, const std::string& text) {
    return cliComplain(err, text, CLI_USAGE);
}

// An empty string counts as blank too, since the search then also yields npos.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

int cliCompose(App& app, const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
               std::FILE* err) {
    ComposeState& c = app.compose;
    // `c` refers to the App's own state, so this reset keeps recipients or fields of an earlier
    // message out of this one.
    c = ComposeState{};
    std::optional<std::string> textFile, subject, comment, binaryFile;
    bool emptyAllowed = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The one flag without a value, so it is handled before the check below and may stand
        // last.
        if (a == "--empty") {
            emptyAllowed = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            return refuse(err, a + " braucht einen Wert");
        }
        // The next argument is taken as it is, even if it starts with dashes: `--subject --empty`
        // sets the subject to "--empty".
        const std::string& v = args[++i];
        // Once the recipient limit is reached, a further --to fails this condition and ends in the
        // refusal at the bottom of the chain.
        if (a == "--to" && c.recipient.size() < MAX_COMPOSE_RECIPIENTS) {
            if (blank(v)) {
                return refuse(err, "leerer Empfänger");
            }
            c.recipient.push_back(v);
        } else if (a == "--subject") {
            // Given twice, the last value wins; only --to accumulates.
            subject = v;
        } else if (a == "--text") {
            textFile = v;
        } else if (a == "--ref") {
            c.referenceMid = v;
        } else if (a == "--binary") {
            binaryFile = v;
        } else if (a == "--comment") {
            comment = v;
        } else {
            return refuse(err, "unbekannte Angabe " + a);
        }
    }
    const bool binary = binaryFile.has_value();
    if (c.recipient.empty() || (!subject && !binary)) {
        return refuse(err, "--to und --subject sind nötig");
    }
    if (binary && textFile) {
        return refuse(err, "--text und --binary schließen sich aus");
    }
    // A binary message's subject is its description; --comment is its older name.
    if (comment && (!binary || subject)) {
        return refuse(err, binary ? "--subject und --comment geben beide die Beschreibung"
                                  : "--comment nur mit --binary");
    }
    std::string body;
    if (!binary) {
        // A script's pipe is the text; a terminal is read only when asked to.
        if (textFile ? *textFile == STANDARD_STREAM : isatty(fileno(in)) == 0) {
            body = readAllInput(in);
        } else if (textFile && !readWorkFile(*textFile, body)) {
            return cliComplain(err, *textFile + " kann nicht gelesen werden", CLI_FAILED);
        }
        // Without --text and with a terminal as input, nothing was read and the body is still
        // empty here.
        if (blank(body) && !emptyAllowed) {
            return refuse(err, "der Text ist leer (--empty schickt ihn trotzdem)");
        }
    } else if (!regularFileExists(*binaryFile)) {
        return cliComplain(err, *binaryFile + " fehlt oder ist keine reguläre Datei", CLI_FAILED);
    }
    loadBoards(app);
    const std::string text = app.dataPath + "text.txt";
    // An empty body writes no text.txt further down, so a leftover one has to go first or its text
    // could be taken for this message's.
    deleteFileLong(text);
    deleteFileLong(app.dataPath + "komm.txt");
    if (binary) {
        const std::size_t slash = binaryFile->rfind('/');
        // "/tmp/plan.pdf" gives "plan.pdf"; a path without a slash is used whole.
        const std::string name =
            slash == std::string::npos ? *binaryFile : binaryFile->substr(slash + 1);
        // As "Senden" takes the dialog's fields: a description becomes the subject and
        // the file name goes into the file header, where the reader finds it.
        const std::string description = subject.value_or(comment.value_or(""));
        c.chosenFile = *binaryFile;
        c.commentFieldText = description;
        c.fileHeaderName = name;
        // An empty description, even from an explicit `--subject ""`, falls back to the file name.
        c.subject = description.empty() ? name : description;
    } else {
        c.subject = *subject;
        if (!body.empty() && !writeWorkFile(text, body))
            return cliComplain(err, text + " kann nicht geschrieben werden", CLI_FAILED);
    }
    const WriteResult r = writeComposedMessage(app, binary);
    // Removed only after the writer has returned, and before its result is checked, so a failure
    // leaves no text behind either.
    deleteFileLong(text);
    if (r != WriteResult::Written)
        return cliComplain(err, "Ein Fehler ist aufgetreten", CLI_FAILED);
    saveSettings(app.settings, app.dataPath);
    // The new message is the last one of the outgoing board.
    MessageList list;
    loadMessageList(app.ui, list, app.box.messageDir, app.boards.boards[BOARD_OUTGOING]);
    // The record count serves as the index of the last record.
    printTerminalText(out, "MID: " + recordField(list, recordCount(list), SLOT_MESSAGE_ID) +
                               " in den Ausgang gelegt\n");
    return CLI_OK;
}

int cliOutgoing(App& app, std::FILE* out, std::FILE* err, bool json) {
    loadBoards(app);
    app.compose.exchangeChoice = EXCHANGE_ALL;
    const OutgoingBuild b = buildOutgoingBuffers(app);
    // Damaged entries fail the command even if the build itself reports success.
    if (!b.ok || !b.damaged.empty())
        return cliComplain(err, OUTGOING_BUILD_ERROR, CLI_FAILED);
    if (json) {
        // Starts as an array so that no files prints `[]`; a default json value would print
        // `null`.
        nlohmann::json files = nlohmann::json::array();
        for (std::size_t i = 0; i < b.files.size(); ++i)
            files.push_back({{"file", b.files[i]}, {"messages", b.messagesPerFile[i]}});
        printCliJson(out, files);
        return CLI_OK;
    }
    for (std::size_t i = 0; i < b.files.size(); ++i)
        printTerminalText(out, b.files[i] + "\t" + std::to_string(b.messagesPerFile[i]) + "\n");
    return CLI_OK;
}

}  // namespace lv
