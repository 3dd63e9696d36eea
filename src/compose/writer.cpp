// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/writer.h"

#include <sys/stat.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/long_operation.h"
#include "app/sort_settings.h"
#include "compose/pgp_commands.h"
#include "compose/pgp_status.h"
#include "compose/random.h"
#include "compose/support_files.h"
#include "platform/encoding.h"
#include "settings/line_reader.h"
#include "system/frame.h"
#include "system/services.h"
#include "zconnect/sort.h"

namespace lv {
namespace {

// Turns the compose state and the user's working files into messages in the outgoing board, by two
// routes. A composed message has its files converted to CP437, passes through PGP if asked, and is
// joined in out.txt as header, blank line, comment and body; the sorter then reads that file and
// calls back into storeOutgoingCopy. A generated message skips files and sorter and fills its
// index record directly. Both routes end in appendToOutgoing and draw their ids from the same
// midCounter. The lengths and the PGP signature must be settled before the header is built,
// because the header states them.
constexpr std::string_view CRLF = "\r\n";

// Zeros go in front until the width is reached: 42 with 5 digits gives "00042". A longer number is
// kept whole, not cut. Meant for values from zero up, as the zeros would land before a minus sign.
std::string padded(int value, int digits) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < digits)
        s.insert(0, static_cast<std::size_t>(digits - static_cast<int>(s.size())), '0');
    return s;
}

// The cast keeps a minus sign out of message ids: a counter of -1 would print as 4294967295.
std::string counterText(const App& app) {
    return std::to_string(static_cast<std::uint32_t>(app.settings.settings.midCounter));
}

// Applies `convert` to each line and ends each with CR LF. The new text is complete in memory
// before the file is replaced, so a failed read leaves the file alone. A missing file counts as
// success, which lets callers convert optional files without asking first.
template <typename Convert>
bool convertFileLines(const std::string& dataPath, const std::string& path, Convert convert) {
    if (!fileExistsLong(path))
        return true;
    std::string bytes;
    if (!readWorkFile(path, bytes))
        return false;
    std::string out;
    // Only a first guess: CP437 to UTF-8 can double a byte, and the string then grows by itself.
    out.reserve(bytes.size() + 2);
    std::size_t pos = 0;
    std::string line;
    while (readLine(bytes, pos, line)) out.append(convert(line)).append(CRLF);
    return replaceThroughAside(path, dataPath + "temp.tmp", out, 0600, false);
}

// Values may come from received messages: a control byte could end the line early at
// the box, so every byte below 0x20 becomes a blank.
void headerLine(std::string& out, std::string_view key, std::string_view value) {
    // Only the value is blanked. The tab after the colon is itself below 0x20 and has to be added
    // outside that call.
    out.append(key).append(":\t").append(blankControlBytes(value)).append(CRLF);
}

// Leaves the whole line out for an empty value, where headerLine would still write the key with
// nothing after it.
void headerLineIfSet(std::string& out, std::string_view key, std::string_view value) {
    if (!value.empty())
        headerLine(out, key, value);
}

// Copies `length` bytes of `path` to `out`; false when the file holds fewer.
bool copyBytes(const std::string& path, std::uint64_t length, std::ofstream& out) {
    // Returns before opening, so komm.txt may be missing when commentLength is 0.
    if (length == 0)
        return true;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string chunk(1 << 16, '\0');
    while (length > 0) {
        // The last chunk is cut to what remains: 100000 bytes are copied as 65536 and then 34464.
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, chunk.size()));
        in.read(chunk.data(), static_cast<std::streamsize>(n));
        // A short read has to fail the copy, since the header already written promises the full
        // length in LEN.
        if (static_cast<std::size_t>(in.gcount()) != n)
            return false;
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        length -= n;
    }
    return static_cast<bool>(out);
}

// Two bytes or fewer count as empty: after conversion a file with one blank line is just its CR
// LF. A single letter makes 3 bytes and counts. Results below zero also become 0.
std::uint32_t measuredLength(const std::string& path) {
    const std::int64_t n = fileLength(path);
    return n <= 2 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(n, MAX_BODY_FILE));
}

// Creates the special boards first when the table is too short, so that the index BOARD_OUTGOING
// exists.
Board& outgoingBoard(App& app) {
    if (app.boards.boards.size() < static_cast<std::size_t>(FIRST_USER_BOARD))
        makeSpecialBoards(app.boards);
    return app.boards.boards[BOARD_OUTGOING];
}

// The loaded list is released before the append and loaded again afterwards, also when the append
// failed, so the user's view is not left without its list.
bool appendToOutgoing(App& app, const IndexRecord& record, std::string_view body) {
    const bool released = releaseOutgoingList(app);
    std::string dir = app.box.messageDir;
    bool ok = ensureDirectory(app.ui, dir) && appendMessage(dir, outgoingBoard(app), record, body);
    if (released)
        reloadOutgoingList(app);
    return ok;
}

// The user's text.txt and komm.txt as they were before the writer converted or replaced
// them, kept under a second name and put back unless the message was written, so a
// failed send leaves them in the user's own encoding. The writer replaces these files
// only by renaming onto them, so a hard link keeps the old contents without taking room
// on a full disk (a copy where links are not possible); putting back is a rename too.
class UserFilesBackup {
  public:
    explicit UserFilesBackup(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            if (!fileExistsLong(path))
                continue;
            const std::string backup = path + BACKUP_SUFFIX;
            // A leftover backup must go first: both the link and the copy fail when the target
            // name exists.
            deleteFileLong(backup);
            std::error_code ec;
            std::filesystem::create_hard_link(path, backup, ec);
            // copy_file clears `ec` when it succeeds, so the check below judges whichever attempt
            // ran last. Only paths that really have a backup enter kept_.
            if (ec)
                std::filesystem::copy_file(path, backup, ec);
            if (!ec)
                kept_.push_back(path);
        }
    }
    // A copy would run the destructor a second time on the same backup names.
    UserFilesBackup(const UserFilesBackup&) = delete;
    UserFilesBackup& operator=(const UserFilesBackup&) = delete;
    // Runs on every return of the writer, so its error exits need no restoring code of their own.
    ~UserFilesBackup() {
        for (const std::string& path : kept_) {
            const std::string backup = path + BACKUP_SUFFIX;
            // A backup that cannot be put back stays: it is the only copy left.
            if (written_)
                deleteFileLong(backup);
            else
                std::rename(backup.c_str(), path.c_str());
        }
    }
    void written() { written_ = true; }

  private:
    static constexpr const char* BACKUP_SUFFIX = ".orig";
    std::vector<std::string> kept_;
    // Starts as false so that leaving early means putting the files back.
    bool written_ = false;
};

}  // namespace

bool convertFileToOem(const std::string& dataPath, const std::string& path) {
    // The whole file decides between UTF-8 and CP1252, so that one odd line cannot
    // change the reading of the others.
    if (!fileExistsLong(path))
        return true;
    std::string bytes;
    if (!readWorkFile(path, bytes))
        return false;
    // Plain ASCII passes as UTF-8. A CP1252 "ä" (0xE4) followed by an ordinary letter does not,
    // and sends the whole file down the CP1252 path, which goes through UTF-8 to reach CP437.
    if (isValidUtf8(bytes))
        return convertFileLines(dataPath, path, [](const std::string& l) { return utf8ToOem(l); });
    return convertFileLines(dataPath, path,
                            [](const std::string& l) { return utf8ToOem(cp1252ToUtf8(l)); });
}

// No look at the whole file is needed here: in CP437 each byte is a character by itself, so lines
// convert independently.
bool convertFileToAnsi(const std::string& dataPath, const std::string& path) {
    return convertFileLines(dataPath, path, [](const std::string& l) { return oemToUtf8(l); });
}

std::string ownAddress(const App& app) {
    const PointData& p = app.settings.point;
    return p.userName + "@" + p.boxName + p.domain;
}

std::string ownSenderLine(const App& app) {
    std::string s = ownAddress(app);
    if (!app.settings.settings.realName.empty())
        s += " (" + utf8ToOem(app.settings.settings.realName) + ")";
    return s;
}

std::string composedMessageId(const App& app, int random) {
    const PointData& p = app.settings.point;
    return counterText(app) + padded(random, MID_RANDOM_DIGITS) + "@" + p.pointName + "." +
           p.boxName + p.domain;
}

std::string generatedMessageId(const App& app, int random) {
    const PointData& p = app.settings.point;
    return counterText(app) + padded(random, MID_RANDOM_DIGITS) + "@" + p.pointName + p.domain;
}

// The id is built before the counter moves on, so it carries the old value and the next id of
// either kind gets the following one.
std::string nextComposedMessageId(App& app) {
    std::string id = composedMessageId(app, randomBelow(COMPOSED_MID_RANDOM_RANGE));
    ++app.settings.settings.midCounter;
    return id;
}

std::string nextGeneratedMessageId(App& app) {
    std::string id = generatedMessageId(app, randomBelow(GENERATED_MID_RANDOM_RANGE));
    ++app.settings.settings.midCounter;
    return id;
}

// Adds no header lines itself: it fills publicKeyText, and the callers place the key in a header
// or an index record when the result is true.
bool appendPublicKeyHeaders(App& app) {
    const Settings& s = app.settings.settings;
    if (s.pgpDirectory.empty() || !app.compose.sendKeyFlag)
        return false;
    const std::string key = app.dataPath + "mykey.asc";
    // An existing mykey.asc is reused without running PGP, so it must already hold the key that
    // pgpId names.
    if (!fileExistsLong(key))
        runPgp(app, pgpExportKeyCommand(s, app.dataPath));
    readArmourText(key, PGP_KEY_BEGIN, PGP_KEY_COMPARED, app.compose.publicKeyText);
    return true;
}

// Expects commentLength, bodyLength and pgpSignature to be final. It can change state and start
// PGP, because appendPublicKeyHeaders may export the key.
std::string composedHeader(App& app, bool binary, const std::string& messageId,
                           const std::string& dateText) {
    const Settings& s = app.settings.settings;
    ComposeState& c = app.compose;
    std::string h;
    for (const std::string& r : c.recipient) headerLine(h, "EMP", r);
    headerLine(h, "ABS", ownSenderLine(app));
    headerLineIfSet(h, "TELEFON", s.telephone);
    headerLineIfSet(h, "POST", utf8ToOem(s.postalAddress));
    headerLineIfSet(h, "ORG", utf8ToOem(s.organisation));
    if ((s.pgpFlags & PGP_KEY_REQUESTABLE) != 0)
        headerLine(h, "PGP-Key-Avail", utf8ToOem(s.keyAvailInfo));
    headerLine(h, "BET", utf8ToOem(c.subject));
    h.append("ROT:").append(CRLF);
    headerLine(h, "EDA", dateText);
    headerLineIfSet(h, "BEZ", c.referenceMid);
    headerLine(h, "MID", messageId);
    if (binary) {
        headerLine(h, "TYP", "BIN");
        // The FILE line depends on commentFieldText being filled, not on the file name.
        if (!c.commentFieldText.empty())
            headerLine(h, "FILE", c.fileHeaderName);
    }
    // KOM says how many of the LEN bytes belong to the comment, which comes first in the body.
    if (c.commentLength > 0)
        headerLine(h, "KOM", std::to_string(c.commentLength));
    headerLineIfSet(h, "OEM", c.originalRecipient);
    headerLineIfSet(h, "OABS", c.originalSender);
    // LEN covers comment and body: 120 and 880 bytes give KOM 120 and LEN 1000. The sum is taken
    // in 64 bits so that it cannot wrap.
    headerLine(h, "LEN",
               std::to_string(static_cast<std::uint64_t>(c.bodyLength) + c.commentLength));
    headerLineIfSet(h, "DISKUSSION-IN", c.discussionIn);
    if (c.receiptFlag)
        h.append("EB:").append(CRLF);
    if (appendPublicKeyHeaders(app)) {
        headerLine(h, "PGP-ID", s.pgpId);
        headerLine(h, "PGP-PUBLIC-KEY", c.publicKeyText);
    }
    if (c.signFlag)
        headerLine(h, "STAT", "NOCIPHER");
    if (c.encryptFlag)
        headerLine(h, "CRYPT", "PGP");
    // With encryption on, signing is left to runPgpEncrypt and pgpSignature is not refreshed, so
    // it may still hold an earlier message's signature and must stay out.
    if (!c.encryptFlag && c.signFlag && !c.pgpSignature.empty()) {
        headerLine(h, "SIGNED", "PGP");
        headerLine(h, "PGP-SIG", c.pgpSignature);
    }
    headerLine(h, "MAILER", std::string(MAILER_PREFIX) + app.versionText);
    return h;
}

WriteResult writeComposedMessage(App& app, bool binary) {
    // PGP and the sort of the message (with lv.bat) wait for programs.
    LongOperation busy(app);
    ComposeState& c = app.compose;
    const Settings& s = app.settings.settings;
    const std::string& d = app.dataPath;
    const std::string komm = d + "komm.txt";
    const std::string text = d + "text.txt";
    const std::string asc = d + "text.asc";
    const std::string outPath = d + "out.txt";
    // The PGP flags hold for one message. composedHeader reads them, so on the normal path they
    // are reset only after the header is built.
    auto resetPgp = [&c] {
        c.encryptFlag = false;
        c.signFlag = false;
        c.sendKeyFlag = false;
    };

    // Without this, a missing komm.txt would leave the previous message's comment length in the
    // header.
    c.commentLength = 0;
    c.bodyLength = 0;
    // Has to come before the first conversion, or the backup would hold converted text.
    UserFilesBackup originals({komm, text});
    if (fileExistsLong(komm)) {
        if (!convertFileToOem(d, komm))
            return WriteResult::FileError;
        c.commentLength = measuredLength(komm);
        if (c.commentLength == 0)
            deleteFileLong(komm);
    }
    std::string bodyPath = binary ? c.chosenFile : text;
    if (!binary) {
        const bool hasText = fileExistsLong(text);
        if (hasText && !convertFileToOem(d, text))
            return WriteResult::FileError;
        // Never send in the clear or unsigned what was meant to be encrypted or signed:
        // the message is refused with the user's text as it was, the reason goes into
        // the protocol.
        auto refuse = [&](WriteResult result, const std::string& reason) {
            deleteFileLong(asc);
            const char* what = result == WriteResult::SigningFailed ? "Signieren" : "Verschlüsseln";
            logProtocol(d, std::string("PGP: ") + what + " fehlgeschlagen: " + reason);
            resetPgp();
            return result;
        };
        // An empty string means that PGP can run; otherwise it is the reason written to the
        // protocol.
        const std::string missing = !hasText                 ? "kein Text"
                                    : s.pgpDirectory.empty() ? "kein PGP-Verzeichnis eingestellt"
                                                             : "";
        if (c.encryptFlag) {
            // An old text.asc would otherwise pass for the result of this run if PGP wrote
            // nothing.
            deleteFileLong(asc);
            if (!missing.empty() || c.recipient.empty())
                return refuse(WriteResult::EncryptionFailed,
                              missing.empty() ? "kein Empfänger" : missing);
            const int status = runPgpEncrypt(app, c.recipient.front(), c.signFlag);
            std::string armour;
            // The exit status alone is not enough: text.asc must also contain a PGP message.
            // `armour` serves only this test, as the file itself becomes the body.
            if (status != PGP_EXIT_OK ||
                !readArmourText(asc, PGP_MESSAGE_BEGIN, PGP_MESSAGE_COMPARED, armour))
                return refuse(WriteResult::EncryptionFailed, pgpFailureText(status));
            // From here on text.txt is the encrypted text, so the length measured below is that of
            // the ciphertext.
            if (std::rename(asc.c_str(), text.c_str()) != 0)
                return refuse(WriteResult::EncryptionFailed, "text.asc nicht umbenannt");
        } else if (c.signFlag) {
            // Keeps an earlier signature from going out with this text if the new one cannot be
            // read.
            c.pgpSignature.clear();
            deleteFileLong(asc);
            if (!missing.empty())
                return refuse(WriteResult::SigningFailed, missing);
            const int status = runPgp(app, pgpSignCommand(s, d));
            if (status != PGP_EXIT_OK ||
                !readArmourText(asc, PGP_MESSAGE_BEGIN, PGP_MESSAGE_COMPARED, c.pgpSignature) ||
                c.pgpSignature.empty())
                return refuse(WriteResult::SigningFailed, pgpFailureText(status));
            // The signature now lives in pgpSignature and leaves as a header line; text.txt stays
            // the readable body.
            deleteFileLong(asc);
        }
        c.bodyLength = measuredLength(text);
    } else {
        // The chosen file goes out unconverted, and one of one or two bytes counts in full, unlike
        // in measuredLength.
        const std::int64_t n = fileLength(c.chosenFile);
        c.bodyLength = static_cast<std::uint32_t>(std::min<std::int64_t>(n, MAX_BODY_FILE));
    }
    // Each part is capped by itself, but the two together can still exceed the limit.
    if (static_cast<std::uint64_t>(c.bodyLength) + c.commentLength > MAX_BODY_FILE) {
        resetPgp();
        return WriteResult::FileError;
    }

    // The id is drawn after the checks above, so a message refused there uses up no counter value.
    const std::string header =
        composedHeader(app, binary, nextComposedMessageId(app), edaNow(app.settings.currentZone));
    bool ok;
    {
        std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        out.write(CRLF.data(), static_cast<std::streamsize>(CRLF.size()));
        // The comment must precede the body, as KOM counts from the start of the content. The
        // chain stops at the first failure.
        ok = static_cast<bool>(out) && copyBytes(komm, c.commentLength, out) &&
             copyBytes(bodyPath, c.bodyLength, out);
        // Closing flushes the buffer, so a full disk may show only here; the sorter also needs the
        // finished file.
        out.close();
        ok = ok && static_cast<bool>(out);
    }
    if (!ok) {
        deleteFileLong(outPath);
        resetPgp();
        return WriteResult::FileError;
    }

    SortContext ctx(app.ui, app.clock, app.boards);
    prepareSort(app, ctx);
    ctx.sortingOwnMessage = true;
    ctx.noRefiling = c.noRefiling;
    bool copied = false;
    // `copied` is captured by reference and stays false if the sorter never calls back, which the
    // final check treats as a failure.
    ctx.storeOutgoingCopy = [&app, &copied](const HeaderFields& f, std::string_view body) {
        copied = storeOutgoingCopy(app, f, body);
    };
    const SortResult r = sortBuffer(ctx, outPath);
    // A board number below zero leaves the user's current board unchanged.
    if (ctx.currentBoard >= 0)
        app.currentBoard = ctx.currentBoard;
    deleteFileLong(outPath);
    resetPgp();
    if (r.status != SortStatus::Sorted || !copied)
        return WriteResult::FileError;
    // Only now may the originals go; on each earlier return the destructor puts them back.
    originals.written();
    return WriteResult::Written;
}

// Works from the header as the sorter parsed it from out.txt, so the outgoing record matches what
// was written there. The arrival time is the moment of filing, while the date comes from the
// header.
bool storeOutgoingCopy(App& app, const HeaderFields& f, std::string_view body) {
    IndexRecord record;
    MessageFlags flags = headerFlags(f);
    if (f.receiptRequested)
        flags |= FLAG_RECEIPT_REQUESTED;
    record.flags = flags;
    record.arrival = timestampNow();
    record.bodyLength = static_cast<std::uint32_t>(body.size());
    record.commentLength = f.commentLength;
    record.recipients = f.recipients;
    record.sender = f.sender;
    record.messageId = f.messageId;
    record.reference = f.reference;
    record.subject = f.subject;
    record.date = f.date;
    record.description = f.description;
    record.replyTo = f.replyTo;
    record.discussion = f.discussionIn;
    record.route = f.route;
    // The EXTRA_ numbers count from 1 and the array from 0, hence the -1 on each.
    record.extra[EXTRA_POSTAL_ADDRESS - 1] = f.postalAddress;
    record.extra[EXTRA_TELEPHONE - 1] = f.telephone;
    record.extra[EXTRA_ORGANISATION - 1] = f.organisation;
    record.extra[EXTRA_MAILER - 1] = f.mailer;
    record.extra[EXTRA_SIGNATURE - 1] = f.pgpSignature;
    // The own key travels on with the queued message.
    record.extra[EXTRA_PGP_ID - 1] = f.pgpId;
    record.extra[EXTRA_PGP_KEY - 1] = f.pgpPublicKey;
    return appendToOutgoing(app, record, body);
}

// There is no early return between setting and clearing generatedMode, so it is reset on failure
// too; keep it that way when adding checks.
bool storeGeneratedMessage(App& app, const std::string& recipient, const std::string& reference,
                           const std::string& subject, std::string_view body, bool automatic) {
    ComposeState& c = app.compose;
    const Settings& s = app.settings.settings;
    c.generatedMode = true;
    IndexRecord record;
    record.recipients = {recipient};
    record.sender = ownSenderLine(app);
    record.extra[EXTRA_TELEPHONE - 1] = s.telephone;
    record.extra[EXTRA_POSTAL_ADDRESS - 1] = utf8ToOem(s.postalAddress);
    record.extra[EXTRA_ORGANISATION - 1] = utf8ToOem(s.organisation);
    record.extra[EXTRA_MAILER - 1] = std::string(MAILER_PREFIX) + app.versionText;
    record.messageId = nextGeneratedMessageId(app);
    record.date = edaNow(app.settings.currentZone);
    record.subject = utf8ToOem(subject);
    record.reference = reference;
    MessageFlags flags = 0;
    bool withKey = false;
    // A request wins over an answer. A request sets FLAG_KEY_REQUEST unless the key travels with a
    // receipt, an answer sets FLAG_STAT_CTL, and all three cases attach the key.
    if (c.keyRequestMode) {
        if (!c.keyWithReceipt)
            flags |= FLAG_KEY_REQUEST;
        withKey = true;
    } else if (c.keyAnswerMode) {
        flags |= FLAG_STAT_CTL;
        withKey = true;
    }
    if (withKey) {
        // appendPublicKeyHeaders refuses without this flag, so it is raised for the call and
        // cleared below.
        c.sendKeyFlag = true;
        if (appendPublicKeyHeaders(app)) {
            record.extra[EXTRA_PGP_ID - 1] = s.pgpId;
            record.extra[EXTRA_PGP_KEY - 1] = c.publicKeyText;
        }
    }
    // The board export skips messages with this flag or FLAG_STAT_CTL when it collects answered
    // ids, so an automatic receipt does not mark a message as replied to.
    if (automatic)
        flags |= FLAG_STAT_AUTO;
    c.sendKeyFlag = false;
    record.flags = flags;
    record.arrival = timestampNow();
    record.bodyLength = static_cast<std::uint32_t>(body.size());
    const bool ok = appendToOutgoing(app, record, body);
    c.generatedMode = false;
    return ok;
}

bool releaseOutgoingList(App& app) {
    if (!app.messageList.loaded || app.messageList.boardId != outgoingBoard(app).boardId)
        return false;
    releaseMessageList(app.messageList);
    return true;
}

// Call this only after releaseOutgoingList returned true; otherwise it would replace another
// board's loaded list with the outgoing one.
void reloadOutgoingList(App& app) {
    loadMessageList(app.ui, app.messageList, app.box.messageDir, outgoingBoard(app));
}

}  // namespace lv
