// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/outgoing_buffers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "compose/buffer_writer.h"
#include "platform/encoding.h"
#include "store/store_files.h"
#include "system/frame.h"
#include "system/services.h"

namespace lv {
namespace {

// Turns the queued messages of the outgoing board into the buffer files handed to a call or an
// export. buildOutgoingBuffers clears earlier buffers, finds or loads the board's message list and
// goes through its records in order; each accepted record adds the text of outgoingHeader, an
// empty line and the body bytes copied from the board's body file. Janus2 splits the messages
// between a mail file and a board file by their recipients. The result is all or nothing: one
// damaged record or one file error removes the target files and empties `written`, so no message
// counts as sent.
constexpr std::string_view CRLF = "\r\n";

// Stored values came from messages; no control byte may break the header's lines.
void line(std::string& out, std::string_view key, std::string_view value) {
    // Only the value is filtered, since the keys are literals of this file. An empty value still
    // makes a line: key BET with no subject gives "BET:", a tab and CR LF.
    out.append(key).append(":\t").append(blankControlBytes(value)).append(CRLF);
}

void lineIfSet(std::string& out, std::string_view key, std::string_view value) {
    if (!value.empty())
        line(out, key, value);
}

// A queued message as the user finds it in the outgoing board: subject, first recipient
// and record number, as far as the record gives them.
std::string messageName(const MessageList& list, int n) {
    // Also called for records that decodeIndexRecord refused, so each part is read singly and left
    // out when empty. Subject "Test" to /A/B as record 3 gives: Nachricht "Test" an /A/B (Nr. 3 im
    // Ausgang).
    std::string name = "Nachricht";
    const std::string subject = recordField(list, n, SLOT_SUBJECT);
    if (!subject.empty())
        name += " \"" + oemToUtf8(blankControlBytes(subject)) + "\"";
    const std::vector<std::string> recipients = recordRecipients(list, n);
    if (!recipients.empty() && !recipients.front().empty())
        name += " an " + oemToUtf8(blankControlBytes(recipients.front()));
    return name + " (Nr. " + std::to_string(n) + " im Ausgang)";
}

// Every recipient must begin with '/', so a message to "/A" and "USER@BOX" counts as mail. The
// test for an empty list is needed because all_of is true for an empty range.
bool onlyBoards(const IndexRecord& r) {
    return !r.recipients.empty() &&
           std::all_of(r.recipients.begin(), r.recipients.end(),
                       [](const std::string& x) { return !x.empty() && x[0] == '/'; });
}

}  // namespace

std::string janus2MailBufferPath(const App& app) {
    return app.dataPath + "lora" + std::to_string(app.settings.activeBox) + ".prv";
}

std::string janus2BoardBufferPath(const App& app) {
    return app.dataPath + "lora" + std::to_string(app.settings.activeBox) + ".brt";
}

std::string outgoingHeader(const App& app, const IndexRecord& r) {
    std::string h;
    for (const std::string& e : r.recipients) line(h, "EMP", e);
    line(h, "ABS", r.sender);
    lineIfSet(h, "ANTWORT-AN", r.replyTo);
    lineIfSet(h, "DISKUSSION-IN", r.discussion);
    line(h, "BET", r.subject);
    if ((r.flags & FLAG_BINARY) != 0)
        lineIfSet(h, "ZUSAMMENFASSUNG", r.description);
    line(h, "MID", r.messageId);
    lineIfSet(h, "BEZ", r.reference);
    line(h, "EDA", r.date);
    // The EXTRA_ constants count from 1, the array from 0.
    lineIfSet(h, "POST", r.extra[EXTRA_POSTAL_ADDRESS - 1]);
    lineIfSet(h, "TELEFON", r.extra[EXTRA_TELEPHONE - 1]);
    lineIfSet(h, "ORG", r.extra[EXTRA_ORGANISATION - 1]);
    lineIfSet(h, "MAILER", r.extra[EXTRA_MAILER - 1]);
    if (r.commentLength > 0)
        line(h, "KOM", std::to_string(r.commentLength));
    // Written even for 0, unlike KOM. It has to equal the number of bytes that
    // buildOutgoingBuffers copies after the header, and both take it from bodyLength.
    line(h, "LEN", std::to_string(r.bodyLength));
    line(h, "ROT", r.route);
    if ((r.flags & FLAG_BINARY) != 0)
        line(h, "TYP", "BIN");
    // The setting is UTF-8 and is converted here; the record's own fields go out in the character
    // set they were stored in.
    if ((r.flags & FLAG_KEY_AVAILABLE) != 0)
        line(h, "PGP-KEY-AVAIL", utf8ToOem(app.settings.settings.keyAvailInfo));
    // The flags are tested independently of each other, so a signed record that also has
    // FLAG_STAT_CTL gets two STAT lines.
    if ((r.flags & FLAG_SIGNED) != 0) {
        line(h, "PGP-SIG", r.extra[EXTRA_SIGNATURE - 1]);
        line(h, "STAT", "NOCIPHER");
        line(h, "SIGNED", "PGP");
    }
    if ((r.flags & FLAG_ENCRYPTED) != 0)
        line(h, "CRYPT", "PGP");
    // Appended by hand because line() would put a tab after the colon.
    if ((r.flags & FLAG_RECEIPT_REQUESTED) != 0)
        h.append("EB:").append(CRLF);
    if ((r.flags & FLAG_KEY_REQUEST) != 0)
        line(h, "PGP", "REQUEST");
    if ((r.flags & FLAG_STAT_CTL) != 0)
        line(h, "STAT", "CTL");
    if ((r.flags & FLAG_STAT_AUTO) != 0)
        line(h, "STAT", "AUTO");
    lineIfSet(h, "PGP-ID", r.extra[EXTRA_PGP_ID - 1]);
    lineIfSet(h, "PGP-PUBLIC-KEY", r.extra[EXTRA_PGP_KEY - 1]);
    return h;
}

OutgoingBuild buildOutgoingBuffers(App& app, BufferForm form) {
    OutgoingBuild result;
    const bool janus2 = form == BufferForm::OfLoginFormat && app.settings.point.loginFormat == 1;
    const std::string puf = app.box.outgoingBuffer;
    const std::string prv = janus2MailBufferPath(app);
    const std::string brt = janus2BoardBufferPath(app);
    // All three names are cleared whatever the form, so that a buffer of the other login format
    // does not stay beside the new ones.
    deleteFileLong(puf);
    deleteFileLong(prv);
    deleteFileLong(brt);
    if (app.boards.boards.size() <= static_cast<std::size_t>(BOARD_OUTGOING))
        return result;
    const Board& board = app.boards.boards[BOARD_OUTGOING];

    // The shown list stays untouched unless it is the outgoing board itself.
    MessageList local;
    // The list in memory is used when it already shows the outgoing board; otherwise a private
    // copy is loaded, which has to be released after the loop.
    const MessageList* list = &app.messageList;
    if (!app.messageList.loaded || app.messageList.boardId != board.boardId) {
        loadMessageList(app.ui, local, app.box.messageDir, board);
        list = &local;
    }
    const int count = recordCount(*list);
    if (count == 0)
        return result;

    // The position is the target number used in the loop: for Janus2, 0 is mail and 1 is boards;
    // for Janus there is only 0.
    const std::vector<std::string> targets =
        janus2 ? std::vector<std::string>{prv, brt} : std::vector<std::string>{puf};
    std::vector<int> perFile(targets.size(), 0);
    // Each buffer file is made when its first message goes into it.
    std::vector<std::unique_ptr<BufferWriter>> writers(targets.size());
    const store::OpenFile bodies(
        ::open(bodyFilePath(app.box.messageDir, board.boardId).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat bodyStat {};
    // When the body file cannot be opened the size is 0, and the records that reach the body check
    // are reported as damaged, not as a file error.
    const std::uint64_t bodySize = bodies.fd() >= 0 && ::fstat(bodies.fd(), &bodyStat) == 0
                                       ? static_cast<std::uint64_t>(bodyStat.st_size)
                                       : 0;
    bool ok = true;
    // A file error ends the loop, but a damaged record does not, so that the user gets the names
    // of all damaged ones at once.
    for (int n = 1; n <= count && ok; ++n) {
        IndexRecord r;
        if (!decodeIndexRecord(recordBytes(*list, n), r)) {
            result.damaged.push_back(messageName(*list, n));
            continue;
        }
        std::size_t target = 0;
        if (janus2) {
            // Messages the choice leaves out are neither written nor damaged; they simply stay
            // queued. With EXCHANGE_MAIL a message to boards alone is passed over here, before its
            // body is looked at.
            const int choice = app.compose.exchangeChoice;
            if (onlyBoards(r)) {
                if (choice != EXCHANGE_ALL && choice != EXCHANGE_BOARDS)
                    continue;
                target = 1;
            } else {
                if (choice != EXCHANGE_ALL && choice != EXCHANGE_MAIL)
                    continue;
                target = 0;
            }
        }
        // A record that claims more body than the file holds is damaged.
        if (bodies.fd() < 0 || static_cast<std::uint64_t>(r.bodyOffset) + r.bodyLength > bodySize) {
            result.damaged.push_back(messageName(*list, n));
            continue;
        }
        if (!writers[target]) {
            writers[target] = std::make_unique<BufferWriter>(targets[target]);
        }
        std::string head = outgoingHeader(app, r);
        head.append(CRLF);
        // The body is not tried after a failed header, and the record number is noted only when
        // both went in.
        ok = writers[target]->append(head) &&
             writers[target]->appendFrom(bodies.fd(), r.bodyOffset, r.bodyLength);
        if (ok) {
            result.written.insert(n);
            ++perFile[target];
        }
    }
    // Each opened writer is finished even after an error, and before the files are deleted below.
    // A failing finish makes the whole build fail, since messages already counted may not be in
    // the file.
    for (const std::unique_ptr<BufferWriter>& w : writers) {
        if (w && !w->finish()) {
            ok = false;
            result.written.clear();
        }
    }
    if (list == &local)
        releaseMessageList(local);
    // With damaged records alone `ok` stays true, which tells the caller that it may still fetch
    // mail; a file error sets it to false.
    if (!ok || !result.damaged.empty()) {
        for (const std::string& t : targets) deleteFileLong(t);
        result.ok = ok;
        result.written.clear();
        std::string text(OUTGOING_BUILD_ERROR);
        // The user deals with the damaged messages first; the others wait with them.
        for (const std::string& name : result.damaged) {
            logProtocol(app.dataPath, "Nicht lesbar: " + name);
            text += "\r\nNicht lesbar: " + name;
        }
        if (ok)
            text += "\r\n" + std::string(OUTGOING_DAMAGED_HINT);
        app.ui.messageBox(text, "Meldung", Icon::None);
        return result;
    }
    // Only files that received a message are reported. Janus2 with two mails and no board message
    // gives one entry, the .prv file, with a count of 2.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (perFile[i] > 0) {
            result.files.push_back(targets[i]);
            result.messagesPerFile.push_back(perFile[i]);
        }
    }
    return result;
}

}  // namespace lv
