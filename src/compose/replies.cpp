// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/replies.h"

#include <sys/stat.h>

#include "compose/compose_dialog.h"
#include "compose/pgp_commands.h"
#include "compose/pgp_operations.h"
#include "compose/shown_message.h"
#include "compose/support_files.h"
#include "compose/templates.h"
#include "compose/writer.h"
#include "platform/encoding.h"
#include "settings/line_reader.h"
#include "system/frame.h"
#include "system/services.h"

namespace lv {
namespace {

// Fills app.compose and the work files for a new message, a reply or a forward, then opens the
// compose dialog on them. Because app.compose still holds the values of the last message, each
// command sets or clears recipients, subject and answered-message fields itself. The body is built
// in text.txt by appending, so the order of calls is the order of the text: for a reply the
// template, the quote, the signature and the origin text. A binary forward uses komm.txt and
// file.dat instead.
void runTextCompose(App& app, bool privateMessage, bool withSignature) {
    deleteFileLong(app.dataPath + "text.txt");
    if (withSignature)
        appendSignature(app);
    appendOriginText(app, privateMessage);
    composeDialog(app, false);
}

// Only these two exact forms count; a line such as "---" is ordinary text and is quoted.
bool isSignatureSeparator(const std::string& line) {
    return line == "--" || line == "-- ";
}

// Quotes up to the signature separator, so the sender's signature is left out. "Hallo" becomes ">
// Hallo", and the result is UTF-8 whichever of the two character sets the text came in.
std::vector<std::string> quotedLines(std::string_view text, bool latin1) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    std::string line;
    while (readLine(text, pos, line)) {
        if (isSignatureSeparator(line))
            break;
        out.push_back("> " + (latin1 ? latin1ToUtf8(line) : oemToUtf8(line)));
    }
    return out;
}

// The decrypted text of the message being read, decrypting it when "text" belongs to
// another message or is missing.
bool decryptedTextOf(App& app, std::string& text) {
    ComposeState& c = app.compose;
    const std::string plain = app.dataPath + "text";
    const Board* board = shownBoard(app);
    const std::string mid = recordField(app.messageList, app.currentMessage, SLOT_MESSAGE_ID);
    // The file name is the same for every message, so board, message id and the file itself must
    // all match before the old text is reused.
    const bool current = board != nullptr && c.decryptedBoardId == board->boardId &&
                         c.decryptedMid == mid && fileExistsLong(plain);
    if (!current && decryptMessage(app, true) != PgpOutcome::Done)
        return false;
    return readWorkFile(plain, text);
}

// A message that answers nothing: the template variables must not take the values of the
// message answered last.
void forgetAnsweredMessage(ComposeState& c) {
    c.referenceMid.clear();
    c.answeredSender.clear();
    c.answeredMid.clear();
    c.answeredDate.clear();
    c.answeredFlags = 0;
}

}  // namespace

void removeDecryptedText(App& app) {
    deleteFileLong(app.dataPath + "text");
    // Cleared along with the file, so that a later file of the same name is not taken for the text
    // of this message.
    app.compose.decryptedBoardId = 0;
    app.compose.decryptedMid.clear();
}

void newMessage(App& app) {
    ComposeState& c = app.compose;
    c.subject.clear();
    forgetAnsweredMessage(c);
    c.recipient.clear();
    const PointData& p = app.settings.point;
    const Board* board = shownBoard(app);
    if (c.mapsMessageMode) {
        c.recipient.push_back(p.mapsUserName + "@" + p.boxName + p.domain);
    } else if (app.viewLevel != ViewLevel::BoardList && board != nullptr &&
               app.currentBoard >= FIRST_USER_BOARD) {
        // A leading ">" marks a mailing list board. If no address is found for it, the recipient
        // stays empty rather than becoming the board name.
        if (board->name.rfind(">", 0) == 0) {
            const std::string list = mailingListAddress(board->name);
            if (!list.empty())
                c.recipient.push_back(list);
        } else {
            c.recipient.push_back(board->name);
        }
    }
    deleteFileLong(app.dataPath + "text.txt");
    if (!c.mapsMessageMode)
        appendSignature(app);
    appendOriginText(app, false);
    composeDialog(app, false);
    // The mode holds for one message; left set, the next new message would go to the maps user
    // too.
    c.mapsMessageMode = false;
}

void letterToAuthor(App& app) {
    ComposeState& c = app.compose;
    c.subject.clear();
    forgetAnsweredMessage(c);
    c.recipient = {std::string(SUPPORT_ADDRESS)};
    deleteFileLong(app.dataPath + "text.txt");
    appendSignature(app);
    appendOriginText(app, false);
    composeDialog(app, false);
}

void startPrivateMessage(App& app) {
    // While a message is being read this is a private reply to it; otherwise an empty message
    // without a recipient.
    if (readingMessage(app)) {
        replyToMessage(app, true);
        return;
    }
    ComposeState& c = app.compose;
    c.subject.clear();
    forgetAnsweredMessage(c);
    c.recipient.clear();
    runTextCompose(app, true, true);
}

void replyToMessage(App& app, bool privateReply) {
    if (!readingMessage(app)) {
        showMessage(app.ui, "Sie können nur auf Nachrichten antworten, die Sie lesen");
        return;
    }
    ComposeState& c = app.compose;
    const MessageList& list = app.messageList;
    const int n = app.currentMessage;
    const Board* board = shownBoard(app);
    // In the private board even a public reply is made private, so it cannot go to a discussion
    // board or to all the original recipients.
    if (app.currentBoard == BOARD_PRIVATE)
        privateReply = true;
    const std::string listAddress = board != nullptr ? mailingListAddress(board->name) : "";
    const std::string sender = recordField(list, n, SLOT_SENDER);
    c.recipient.clear();
    if (privateReply) {
        // On a mailing list board the reply-to field is passed over for the sender's own address,
        // so a private reply reaches the person wherever that field points.
        std::string to =
            listAddress.empty() ? recordField(list, n, SLOT_REPLY_TO) : addressOf(sender);
        // Without a reply-to address the sender is the one to answer.
        if (to.empty())
            to = addressOf(sender);
        c.recipient.push_back(to);
    } else if (!listAddress.empty()) {
        c.recipient.push_back(listAddress);
    } else {
        // Outside a mailing list the discussion field comes first; only when it is empty does the
        // reply go to the recipients of the original.
        const std::string disc = recordField(list, n, SLOT_DISCUSSION);
        if (!disc.empty())
            c.recipient.push_back(disc);
        else
            c.recipient = recordRecipients(list, n);
    }
    c.subject = oemToUtf8(recordField(list, n, SLOT_SUBJECT));
    c.referenceMid = recordField(list, n, SLOT_MESSAGE_ID);
    // The answered fields must be set before composeTemplateSource is called, as the template
    // variables take their values from them.
    c.answeredSender = oemToUtf8(sender);
    c.answeredMid = c.referenceMid;
    c.answeredFlags = recordFlags(list, n);
    c.answeredDate = edaAsDisplayDate(recordField(list, n, SLOT_DATE));

    const std::string textPath = app.dataPath + "text.txt";
    deleteFileLong(textPath);
    writeWorkFile(textPath, "");
    const TemplateSource source = composeTemplateSource(app);
    std::vector<std::string> lines;
    for (const std::string& l :
         templateLines(app.templateDir + (privateReply ? "preply.txt" : "oreply.txt")))
        lines.push_back(expandTemplateLine(l, source));
    // A binary message is answered with the template alone, without a quote.
    if ((c.answeredFlags & FLAG_BINARY) == 0) {
        if ((c.answeredFlags & FLAG_ENCRYPTED) != 0) {
            std::string plain;
            // If decryption fails the reply still opens, only without a quote.
            if (decryptedTextOf(app, plain)) {
                const std::vector<std::string> q = quotedLines(plain, false);
                lines.insert(lines.end(), q.begin(), q.end());
            }
            removeDecryptedText(app);
        } else {
            std::string body;
            readMessageBody(list, n, body);
            const std::vector<std::string> q =
                quotedLines(body, (c.answeredFlags & FLAG_CHARSET_ISO1) != 0);
            lines.insert(lines.end(), q.begin(), q.end());
        }
    }
    appendTextLines(app, lines);
    appendSignature(app);
    appendOriginText(app, privateReply);
    // The comparison ignores case and looks at three characters: "re: Test" stays as it is, "AW:
    // Test" becomes "Re: AW: Test".
    if (upperCase(c.subject.substr(0, 3)) != "RE:")
        c.subject = "Re: " + c.subject;
    composeDialog(app, false);
}

void forwardMessage(App& app) {
    if (!readingMessage(app)) {
        showMessage(app.ui, "Sie müssen die Nachricht lesen");
        return;
    }
    ComposeState& c = app.compose;
    const MessageList& list = app.messageList;
    const int n = app.currentMessage;
    c.forwardMode = true;
    deleteFileLong(app.dataPath + "komm.txt");
    const MessageFlags flags = recordFlags(list, n);
    const bool binary = (flags & FLAG_BINARY) != 0;
    const std::vector<std::string> recipients = recordRecipients(list, n);
    c.originalRecipient = recipients.empty() ? std::string() : recipients.front();
    c.originalSender = recordField(list, n, SLOT_SENDER);
    c.recipient.clear();
    forgetAnsweredMessage(c);  // a forward answers nothing
    c.subject = oemToUtf8(recordField(list, n, SLOT_SUBJECT));
    std::string body;
    readMessageBody(list, n, body);
    bool ok = true;
    if (!binary) {
        std::string text = "###Originalempfänger: " + oemToUtf8(c.originalRecipient) + "\r\n" +
                           "###Originalabsender : " + oemToUtf8(c.originalSender) + "\r\n\r\n";
        std::size_t pos = 0;
        std::string line;
        while (readLine(body, pos, line)) text.append(oemToUtf8(line)).append("\r\n");
        ok = writeWorkFile(app.dataPath + "text.txt", text);
    } else {
        // A binary body starts with its comment: of 1000 bytes with a comment length of 200, the
        // first 200 go to komm.txt and 800 to file.dat. The minimum keeps substr in range when the
        // recorded length exceeds the body.
        const std::size_t kom = std::min<std::size_t>(recordCommentLength(list, n), body.size());
        c.chosenFile = app.dataPath + "file.dat";
        ok = writeWorkFile(app.dataPath + "komm.txt", body.substr(0, kom)) &&
             convertFileToAnsi(app.dataPath, app.dataPath + "komm.txt") &&
             writeWorkFile(c.chosenFile, body.substr(kom));
        // Without a comment the file just written is empty and is removed again.
        if (kom == 0)
            deleteFileLong(app.dataPath + "komm.txt");
    }
    if (ok)
        composeDialog(app, binary);
    else
        showMessage(app.ui, COMPOSE_ERROR_TEXT);
    if (binary)
        deleteFileLong(app.dataPath + "file.dat");
    // Cleared whether or not the dialog was opened, so that the next message does not carry over
    // the forwarding data.
    c.originalRecipient.clear();
    c.originalSender.clear();
    c.forwardMode = false;
}

}  // namespace lv
