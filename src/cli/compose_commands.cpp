#include "cli/compose_commands.h"

#include <unistd.h>

#include <optional>
#include <string_view>

#include "app/box.h"
#include "compose/outgoing_buffers.h"
#include "compose/support_files.h"
#include "compose/writer.h"
#include "platform/terminal_text.h"
#include "system/services.h"

namespace lv {

namespace {

constexpr int COMPOSE_OK = 0;
constexpr int COMPOSE_FAILED = 1;
constexpr int COMPOSE_BAD_ARGUMENTS = 2;

// Where the text of a text message comes from.
inline constexpr std::string_view FROM_STDIN = "-";

int refuse(std::FILE* err, const std::string& text) {
    std::fprintf(err, "lorivane-cli compose: %s\n", text.c_str());
    return COMPOSE_BAD_ARGUMENTS;
}

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string readAll(std::FILE* in) {
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        bytes.append(buffer, n);
    }
    return bytes;
}

}  // namespace

int cliCompose(App& app, const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
               std::FILE* err) {
    ComposeState& c = app.compose;
    c = ComposeState{};
    std::optional<std::string> textFile, subject, comment, binaryFile;
    bool emptyAllowed = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--empty") {
            emptyAllowed = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            return refuse(err, a + " braucht einen Wert");
        }
        const std::string& v = args[++i];
        if (a == "--to" && c.recipient.size() < MAX_COMPOSE_RECIPIENTS) {
            if (blank(v)) {
                return refuse(err, "leerer Empfänger");
            }
            c.recipient.push_back(v);
        } else if (a == "--subject") {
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
        if (textFile ? *textFile == FROM_STDIN : isatty(fileno(in)) == 0) {
            body = readAll(in);
        } else if (textFile && !readWorkFile(*textFile, body)) {
            std::fprintf(err, "lorivane-cli compose: %s kann nicht gelesen werden\n",
                         textFile->c_str());
            return COMPOSE_FAILED;
        }
        if (blank(body) && !emptyAllowed) {
            return refuse(err, "der Text ist leer (--empty schickt ihn trotzdem)");
        }
    } else if (!regularFileExists(*binaryFile)) {
        std::fprintf(err, "lorivane-cli compose: %s fehlt oder ist keine reguläre Datei\n",
                     binaryFile->c_str());
        return COMPOSE_FAILED;
    }
    loadBoards(app);
    const std::string text = app.dataPath + "text.txt";
    deleteFileLong(text);
    deleteFileLong(app.dataPath + "komm.txt");
    if (binary) {
        const std::size_t slash = binaryFile->rfind('/');
        const std::string name =
            slash == std::string::npos ? *binaryFile : binaryFile->substr(slash + 1);
        // As "Senden" takes the dialog's fields: a description becomes the subject and
        // the file name goes into the file header, where the reader finds it.
        const std::string description = subject.value_or(comment.value_or(""));
        c.chosenFile = *binaryFile;
        c.commentFieldText = description;
        c.fileHeaderName = name;
        c.subject = description.empty() ? name : description;
    } else {
        c.subject = *subject;
        if (!body.empty() && !writeWorkFile(text, body)) {
            std::fprintf(err, "lorivane-cli compose: %s kann nicht geschrieben werden\n",
                         text.c_str());
            return COMPOSE_FAILED;
        }
    }
    const WriteResult r = writeComposedMessage(app, binary);
    deleteFileLong(text);
    if (r != WriteResult::Written) {
        std::fprintf(err, "lorivane-cli compose: Ein Fehler ist aufgetreten\n");
        return COMPOSE_FAILED;
    }
    saveSettings(app.settings, app.dataPath);
    // The new message is the last one of the outgoing board.
    MessageList list;
    loadMessageList(app.ui, list, app.box.messageDir, app.boards.boards[BOARD_OUTGOING]);
    printTerminalText(out, "MID: " + recordField(list, recordCount(list), SLOT_MESSAGE_ID) + "\n");
    return COMPOSE_OK;
}

int cliOutgoing(App& app, std::FILE* out, std::FILE* err) {
    loadBoards(app);
    app.compose.exchangeChoice = EXCHANGE_ALL;
    const OutgoingBuild b = buildOutgoingBuffers(app);
    if (!b.ok || !b.damaged.empty()) {
        std::fprintf(err, "lorivane-cli outgoing: %s\n", std::string(OUTGOING_BUILD_ERROR).c_str());
        return 1;
    }
    for (std::size_t i = 0; i < b.files.size(); ++i)
        printTerminalText(out, b.files[i] + "\t" + std::to_string(b.messagesPerFile[i]) + "\n");
    return 0;
}

}  // namespace lv
