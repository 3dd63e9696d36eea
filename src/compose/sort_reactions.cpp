// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/sort_reactions.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compose/pgp_commands.h"
#include "compose/pgp_status.h"
#include "compose/support_files.h"
#include "compose/templates.h"
#include "compose/writer.h"
#include "platform/encoding.h"
#include "settings/settings_file.h"
#include "system/frame.h"
#include "system/services.h"
#include "zconnect/reactions.h"

namespace lv {
namespace {

void logReaction(const App& app, std::string_view text) {
    // The text can contain values of a received message, such as its id, which may hold control
    // bytes.
    logProtocol(app.dataPath, blankControlBytes(text));
}

// What one sort remembers between its messages. What the bounds left out is logged once,
// with its count, when the sort is over (its reactions are dropped).
struct SortMemory {
    explicit SortMemory(const App& app) : app(app) {}
    ~SortMemory() {
        if (answersLeftOut > 0)
            logReaction(app, std::to_string(answersLeftOut) +
                                 " automatische Antworten nicht geschrieben (höchstens " +
                                 std::to_string(MAX_AUTOMATIC_ANSWERS) + " je Sortierlauf)");
        if (keysLeftOut > 0)
            logReaction(app, std::to_string(keysLeftOut) +
                                 " weitere Schlüssel nicht aufgenommen (höchstens " +
                                 std::to_string(MAX_KEY_IMPORTS) + " je Sortierlauf)");
    }
    SortMemory(const SortMemory&) = delete;
    SortMemory& operator=(const SortMemory&) = delete;

    // Takes one of the automatic answers of this sort; false (and counted) when none is left.
    bool takeAnswer() {
        if (answers < MAX_AUTOMATIC_ANSWERS) {
            ++answers;
            return true;
        }
        ++answersLeftOut;
        return false;
    }

    const App& app;
    std::set<std::string> keyAnswered;  // upper-cased sender addresses
    std::set<std::string> keysOffered;  // pgp.lst entries handed to PGP (or refused)
    std::string receiptFor;             // MID of the message last answered with a receipt
    // pgp.lst as read at the first key of the sort, with what the sort added since.
    std::optional<std::string> keyList;
    std::size_t answers = 0;
    std::size_t answersLeftOut = 0;
    std::size_t keysLeftOut = 0;
};

// The writer's mode flags for one generated message, cleared again afterwards.
class GeneratedMode {
  public:
    // The object must live until storeGeneratedMessage has returned, so callers give it a name; an
    // unnamed temporary would clear the flags at the end of its own statement. The destructor sets
    // the flags to false rather than to their former values, so two modes must not be nested.
    GeneratedMode(ComposeState& c, bool keyRequest, bool keyWithReceipt, bool keyAnswer) : c_(c) {
        c_.keyRequestMode = keyRequest;
        c_.keyWithReceipt = keyWithReceipt;
        c_.keyAnswerMode = keyAnswer;
    }
    ~GeneratedMode() {
        c_.keyRequestMode = false;
        c_.keyWithReceipt = false;
        c_.keyAnswerMode = false;
    }
    // The destructor of a copy would clear the flags while the original is still in use.
    GeneratedMode(const GeneratedMode&) = delete;
    GeneratedMode& operator=(const GeneratedMode&) = delete;

  private:
    ComposeState& c_;
};

// One receipt per message, however many of its recipients are filed as private mail.
void sendReceipt(App& app, SortMemory& memory, const HeaderFields& f) {
    const std::string path = app.templateDir + RECEIPT_TEMPLATE_FILE;
    if (!fileExistsLong(path) || f.messageId == memory.receiptFor)
        return;
    memory.receiptFor = f.messageId;
    if (!memory.takeAnswer())
        return;
    const TemplateSource source = sortingTemplateSource(
        app, oemToUtf8(f.sender), oemToUtf8(f.messageId), oemToUtf8(f.subject));
    std::string text;
    for (const std::string& line : templateLines(path)) {
        if (text.size() >= RECEIPT_TEXT_LIMIT)
            break;
        text += expandTemplateLine(line, source, RECEIPT_TEXT_LIMIT - text.size());
        text += "\r\n";
    }
    const bool withKey = (app.settings.settings.pgpFlags & PGP_KEY_WITH_RECEIPT) != 0 &&
                         !app.settings.settings.pgpDirectory.empty();
    const GeneratedMode mode(app.compose, withKey, withKey, false);
    if (!storeGeneratedMessage(app, addressOf(f.sender), f.messageId, oemToUtf8("E:" + f.subject),
                               utf8ToOem(text), true))
        logReaction(app, "Empfangsbestätigung konnte nicht geschrieben werden: " + f.messageId);
}

void captureBoardList(App& app, std::string_view body) {
    if (body.size() > kBoardListLimit) {
        logReaction(app, "Brettliste mit " + std::to_string(body.size()) +
                             " Bytes ist zu lang und wird nicht übernommen");
        return;
    }
    if (!replaceFileAtomically(app.box.mapsList, boardListText(body)))
        logReaction(app, "Brettliste konnte nicht gespeichert werden: " + app.box.mapsList);
}

void answerKeyRequest(App& app, SortMemory& memory, const HeaderFields& f) {
    const std::string address = addressOf(f.sender);
    if (!memory.keyAnswered.insert(upperCase(address)).second || !memory.takeAnswer())
        return;
    const std::string text =
        "PGP-Public-Key von " + app.settings.settings.realName + " im Header\r\n";
    const GeneratedMode mode(app.compose, false, false, true);
    if (!storeGeneratedMessage(app, address, "", "PGP-Public-Key", utf8ToOem(text), true))
        logReaction(app, "Antwort auf die Key-Anforderung von " + address +
                             " konnte nicht geschrieben werden");
}

void importKey(App& app, SortMemory& memory, const HeaderFields& f) {
    const std::string entry = pgpListEntry(f.pgpId);
    if (entry.empty() || memory.keysOffered.count(entry) != 0)
        return;
    const std::string listPath = app.dataPath + PGP_KEY_LIST_FILE;
    if (!memory.keyList) {
        memory.keyList.emplace();
        if (fileExistsLong(listPath))
            readWorkFile(listPath, *memory.keyList);
    }
    if (pgpListHolds(*memory.keyList, entry))
        return;
    if (memory.keysOffered.size() >= MAX_KEY_IMPORTS) {
        ++memory.keysLeftOut;
        return;
    }
    memory.keysOffered.insert(entry);
    if (f.pgpPublicKey.size() > RECEIVED_KEY_TEXT_LIMIT || entry.size() > RECEIVED_KEY_ID_LIMIT) {
        logReaction(app, "PGP: Schlüssel " + entry + " ist zu lang und wird nicht aufgenommen");
        return;
    }
    const std::string asc = app.dataPath + "text.asc";
    deleteFileLong(asc);
    if (!writeWorkFile(asc, buildArmour(f.pgpPublicKey, PGP_KEY_BEGIN, PGP_KEY_END))) {
        deleteFileLong(asc);
        logReaction(app, "PGP: text.asc konnte nicht geschrieben werden");
        return;
    }
    const int status = runPgp(app, pgpAddKeyCommand(app.settings.settings, app.dataPath));
    deleteFileLong(asc);
    // Only a key PGP took is remembered: otherwise it could never be offered again.
    if (status != PGP_EXIT_OK) {
        logReaction(app,
                    "PGP: Schlüssel " + entry + " nicht aufgenommen: " + pgpFailureText(status));
        return;
    }
    const std::string addition = pgpListAddition(*memory.keyList, entry);
    if (appendWorkFile(listPath, addition))
        *memory.keyList += addition;
    else
        logReaction(app, std::string(PGP_KEY_LIST_FILE) + " konnte nicht geschrieben werden");
}

}  // namespace

void installSortReactions(App& app, SortContext& ctx) {
    auto memory = std::make_shared<SortMemory>(app);
    ctx.reactions = [&app, memory](const RecipientFiling& r) {
        const HeaderFields& f = r.header;
        // The user's own: being filed by the writer, or come back from the box.
        if (r.ownMessage || upperCase(addressOf(f.sender)) == upperCase(ownAddress(app)))
            return;
        const Settings& s = app.settings.settings;
        const PointData& p = app.settings.point;
        if (r.target.privateMail) {
            // Never a receipt for a receipt or another automatic message: two programs
            // would answer each other for ever.
            if (f.receiptRequested && !f.automatic)
                sendReceipt(app, *memory, f);
            const ListService service{utf8ToOem(p.mapsSender), utf8ToOem(p.mapsListReplySubject),
                                      p.boxName, p.boxName + p.domain};
            if (isListServiceReply(f, service))
                captureBoardList(app, r.body);
        }
        const bool pgp = !s.pgpDirectory.empty();
        if (pgp && (s.pgpFlags & PGP_KEY_REQUESTABLE) != 0 && upperCase(f.pgpCommand) == "REQUEST")
            answerKeyRequest(app, *memory, f);
        if (pgp && (s.pgpFlags & PGP_AUTO_IMPORT_KEYS) != 0 && !f.pgpPublicKey.empty())
            importKey(app, *memory, f);
    };
}

}  // namespace lv
