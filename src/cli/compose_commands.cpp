/*
 * Writes one message through the App's ComposeState, or builds the buffer files from the messages
 * already queued. For a text message the given file is copied to text.txt in the data directory,
 * the writer runs, and text.txt is deleted again. Both commands load the board list first, and
 * compose reads the outgoing board afterwards to print the id of the new message.
 */
#include "cli/compose_commands.h"

#include "app/box.h"
#include "compose/outgoing_buffers.h"
#include "compose/writer.h"
#include "system/services.h"

namespace lv {

int cliCompose(App& app, const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    ComposeState& c = app.compose;
    // Starts from an empty state so that no recipient or reference of an earlier message is
    // carried along.
    c = ComposeState{};
    std::string textFile, binaryFile, comment;
    bool haveSubject = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The options here all take a value, so a last word standing alone is refused before its
        // name is looked at.
        if (i + 1 >= args.size()) {
            std::fprintf(err, "lorivane-cli compose: %s braucht einen Wert\n", a.c_str());
            return 2;
        }
        const std::string& v = args[++i];
        // Once MAX_COMPOSE_RECIPIENTS are collected, a further --to falls through to the last
        // branch and is refused there.
        if (a == "--to" && c.recipient.size() < MAX_COMPOSE_RECIPIENTS) {
            c.recipient.push_back(v);
        } else if (a == "--subject") {
            c.subject = v;
            haveSubject = true;
        } else if (a == "--text") {
            textFile = v;
        } else if (a == "--ref") {
            c.referenceMid = v;
        } else if (a == "--binary") {
            binaryFile = v;
        } else if (a == "--comment") {
            comment = v;
        } else {
            std::fprintf(err, "lorivane-cli compose: unbekannte Angabe %s\n", a.c_str());
            return 2;
        }
    }
    // A binary message may come without --subject, because its subject is derived below.
    if (c.recipient.empty() || (!haveSubject && binaryFile.empty())) {
        std::fprintf(err, "lorivane-cli compose: --to und --subject sind nötig\n");
        return 2;
    }
    loadBoards(app);
    const std::string text = app.dataPath + "text.txt";
    // Without --text nothing below writes text.txt, so a leftover file would stay there for this
    // message.
    deleteFileLong(text);
    deleteFileLong(app.dataPath + "komm.txt");
    const bool binary = !binaryFile.empty();
    if (binary) {
        if (!fileExistsLong(binaryFile)) {
            std::fprintf(err, "lorivane-cli compose: %s fehlt\n", binaryFile.c_str());
            return 1;
        }
        const std::size_t slash = binaryFile.rfind('/');
        const std::string name =
            slash == std::string::npos ? binaryFile : binaryFile.substr(slash + 1);
        c.chosenFile = binaryFile;
        c.commentFieldText = comment;
        c.fileHeaderName = name;
        // The subject of a binary message is its comment, or else the bare file name: /tmp/a.zip
        // without a comment gives a.zip, also when --subject was given.
        c.subject = comment.empty() ? name : comment;
    } else if (!textFile.empty() && !copyFileLong(textFile, text)) {
        std::fprintf(err, "lorivane-cli compose: %s kann nicht gelesen werden\n", textFile.c_str());
        return 1;
    }
    const WriteResult r = writeComposedMessage(app, binary);
    // Deleted before the result is checked, so the text does not stay behind after a failed write
    // either.
    deleteFileLong(text);
    if (r != WriteResult::Written) {
        std::fprintf(err, "lorivane-cli compose: Ein Fehler ist aufgetreten\n");
        return 1;
    }
    saveSettings(app.settings, app.dataPath);
    // The new message is the last one of the outgoing board.
    MessageList list;
    loadMessageList(app.ui, list, app.box.messageDir, app.boards.boards[BOARD_OUTGOING]);
    std::fprintf(out, "MID: %s\n",
                 blankControlBytes(recordField(list, recordCount(list), SLOT_MESSAGE_ID)).c_str());
    return 0;
}

int cliOutgoing(App& app, std::FILE* out, std::FILE* err) {
    loadBoards(app);
    app.compose.exchangeChoice = EXCHANGE_ALL;
    const OutgoingBuild b = buildOutgoingBuffers(app);
    // Damaged entries fail the command even when b.ok is set, and then no file is listed.
    if (!b.ok || !b.damaged.empty()) {
        std::fprintf(err, "lorivane-cli outgoing: %s\n", std::string(OUTGOING_BUILD_ERROR).c_str());
        return 1;
    }
    // files and messagesPerFile run in parallel: entry i of one belongs to entry i of the other.
    for (std::size_t i = 0; i < b.files.size(); ++i)
        std::fprintf(out, "%s\t%d\n", b.files[i].c_str(), b.messagesPerFile[i]);
    return 0;
}

}  // namespace lv
