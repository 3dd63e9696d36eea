#include "zconnect/sort.h"

#include <algorithm>
#include <memory>

#include "app/frame.h"
#include "app/services.h"
#include "platform/ui.h"
#include "zconnect/batch.h"
#include "zconnect/mapped_file.h"

namespace lv {
namespace {

MessageFlags filingFlags(const HeaderFields& f, bool own, const RouteTarget& target) {
    MessageFlags flags = 0;
    if (f.binary)
        flags |= FLAG_BINARY;
    if (f.keyAvailable)
        flags |= FLAG_KEY_AVAILABLE;
    if (f.charsetIso1)
        flags |= FLAG_CHARSET_ISO1;
    if (!f.pgpSignature.empty())
        flags |= FLAG_SIGNED;
    if (f.encrypted)
        flags |= FLAG_ENCRYPTED;
    if (own)
        flags |= FLAG_READ;
    if (own && target.board == BOARD_PRIVATE && !target.listMatch)
        flags |= FLAG_OWN_COPY;
    return flags;
}

// Fills `record` from the header; assigning into the same record again and again keeps
// its storage, so filing allocates nothing per message once it has warmed up.
void fillRecord(IndexRecord& record, const HeaderFields& f, MessageFlags flags,
                PackedTimestamp arrival) {
    record.bodyLength = f.bodyLength;
    record.arrival = arrival;
    record.flags = flags;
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
    record.extra[EXTRA_POSTAL_ADDRESS - 1] = f.postalAddress;
    record.extra[EXTRA_TELEPHONE - 1] = f.telephone;
    record.extra[EXTRA_ORGANISATION - 1] = f.organisation;
    record.extra[EXTRA_MAILER - 1] = f.mailer;
    record.extra[EXTRA_SIGNATURE - 1] = f.pgpSignature;
    record.extra[EXTRA_PGP_ID - 1].clear();
    record.extra[EXTRA_PGP_KEY - 1].clear();
}

bool defective(const HeaderFields& f) {
    return f.recipients.empty() || !f.lenPresent || f.messageId.empty();
}

// Steps of the progress bar; repainting more often shows nothing new.
constexpr int kProgressSteps = 100;

// The progress window "Sortiere..." from the start of a sort to its end.
class ProgressWindow {
  public:
    explicit ProgressWindow(Ui& ui) : ui_(ui) { ui_.openProgress(kSortProgressTitle); }
    ~ProgressWindow() { ui_.closeProgress(); }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    void update(std::size_t position, std::size_t total) {
        if (total == 0)
            return;
        const int step = static_cast<int>(static_cast<double>(position) / total * kProgressSteps);
        if (step == shown_)
            return;
        shown_ = step;
        ui_.setProgress(static_cast<double>(step) / kProgressSteps);
    }

  private:
    Ui& ui_;
    int shown_ = -1;
};

struct LoopOutcome {
    SortStatus status = SortStatus::Sorted;
    int messages = 0;
    int filings = 0;
};

// Filings are collected and then written board by board, so that the appends to one
// board meet files that are already open however many boards a buffer touches. The
// batch bounds the memory this takes.
constexpr std::size_t kFilingBatch = 1 << 16;

struct PendingFiling {
    std::size_t headerPos = 0;   // the message's first header byte in the buffer
    std::size_t bodyLength = 0;  // body bytes present in the buffer
    int board = 0;
    MessageFlags flags = 0;
    PackedTimestamp arrival = 0;
    ArrivalUpdate update = ArrivalUpdate::SetLastArrival;
};

// Files the batch, each board's messages in buffer order; the header of a message is
// read again from the buffer, which is cheaper than keeping every record. False on a
// write error.
bool fileBatch(SortContext& ctx, std::string_view buffer, AppendSession& session,
               std::vector<PendingFiling>& batch, LoopOutcome& out) {
    std::stable_sort(
        batch.begin(), batch.end(),
        [](const PendingFiling& a, const PendingFiling& b) { return a.board < b.board; });
    HeaderFields f;
    IndexRecord record;
    bool ok = true;
    for (const PendingFiling& p : batch) {
        std::size_t bodyPos = p.headerPos;
        readHeader(buffer, bodyPos, f);
        fillRecord(record, f, p.flags, p.arrival);
        Board& board = ctx.boards.boards[static_cast<std::size_t>(p.board)];
        if (!appendMessage(session, board, record, buffer.substr(bodyPos, p.bodyLength),
                           p.update)) {
            ok = false;
            break;
        }
        ++out.filings;
    }
    batch.clear();
    return ok;
}

LoopOutcome sortMessages(SortContext& ctx, std::string_view buffer, AppendSession& session,
                         ProgressWindow& progress) {
    LoopOutcome out;
    const std::vector<MailingList> lists = buildMailingListTable(ctx.boards);
    const RoutingRules rules{ctx.sortingOwnMessage, ctx.settings.createCrossposts,
                             ctx.settings.copyOwnMailToPm, ctx.settings.holdDaysForNewBoards};
    std::vector<PendingFiling> batch;
    HeaderFields f;
    std::size_t pos = 0;
    while (pos < buffer.size()) {
        const std::size_t headerPos = pos;
        readHeader(buffer, pos, f);
        if (defective(f)) {
            out.status = SortStatus::Defective;
            break;
        }
        ++out.messages;
        // A length beyond the end files what is there; the buffer is then incomplete.
        const std::size_t available = buffer.size() - pos;
        const bool truncated = f.bodyLength > available;
        const std::string_view body = buffer.substr(pos, truncated ? available : f.bodyLength);
        if (!senderFiltered(f.sender, ctx.settings.filterEntries)) {
            if (!ctx.noRefiling) {
                // Only incoming private mail is matched against the lists.
                const bool anyMail =
                    std::any_of(f.recipients.begin(), f.recipients.end(),
                                [](const std::string& r) { return r.empty() || r[0] != '/'; });
                const std::vector<std::string> candidates =
                    anyMail && !lists.empty() && !ctx.sortingOwnMessage
                        ? listCandidates(f)
                        : std::vector<std::string>{};
                const PackedTimestamp now = timestampNow();
                for (std::size_t r = 1; r <= f.recipients.size(); ++r) {
                    const auto target =
                        routeRecipient(ctx.boards, lists, f, candidates, r, rules, now);
                    if (!target)
                        continue;
                    // The automatic reactions see the message before it is filed.
                    if (ctx.reactions) {
                        ctx.reactions(RecipientFiling{f, body, r, *target, ctx.sortingOwnMessage});
                    }
                    const bool keepArrival = ctx.sortingOwnMessage && !target->listMatch;
                    batch.push_back({headerPos, body.size(), target->board,
                                     filingFlags(f, ctx.sortingOwnMessage, *target), now,
                                     keepArrival ? ArrivalUpdate::KeepLastArrival
                                                 : ArrivalUpdate::SetLastArrival});
                }
            }
            if (ctx.sortingOwnMessage && ctx.storeOutgoingCopy)
                ctx.storeOutgoingCopy(f, body);
        }
        pos += body.size();
        progress.update(pos, buffer.size());
        if (batch.size() >= kFilingBatch && !fileBatch(ctx, buffer, session, batch, out)) {
            out.status = SortStatus::FileError;
            return out;
        }
        if (truncated) {
            out.status = SortStatus::Defective;
            break;
        }
    }
    if (!fileBatch(ctx, buffer, session, batch, out))
        out.status = SortStatus::FileError;
    return out;
}

}  // namespace

void logSortProtocol(const SortContext& ctx, std::string_view text) {
    logProtocol(ctx.dataPath, blankControlBytes(text));
}

ShownBoard rememberShownBoard(const SortContext& ctx) {
    ShownBoard shown;
    if (ctx.currentBoard < 0 || ctx.currentBoard > ctx.boards.boardLast())
        return shown;
    shown.known = true;
    shown.boardId = ctx.boards.boards[static_cast<std::size_t>(ctx.currentBoard)].boardId;
    shown.listLoaded = ctx.messageList != nullptr && ctx.messageList->loaded;
    return shown;
}

void finishSort(SortContext& ctx, const ShownBoard& shown) {
    if (!saveBoardList(ctx.boardListPath, ctx.boards)) {
        logSortProtocol(ctx, "Brettliste konnte nicht gespeichert werden: " + ctx.boardListPath);
    }
    if (shown.known) {
        const auto index = boardIndexById(ctx.boards, shown.boardId);
        ctx.currentBoard = index ? *index : BOARD_PRIVATE;
        if (shown.listLoaded && ctx.messageList != nullptr) {
            loadMessageList(ctx.ui, *ctx.messageList, ctx.messageDir,
                            ctx.boards.boards[static_cast<std::size_t>(ctx.currentBoard)]);
        }
    }
    if (ctx.refreshView)
        ctx.refreshView();
}

SortResult sortBuffer(SortContext& ctx, const std::string& path) {
    SortResult result;
    const ShownBoard shown = rememberShownBoard(ctx);
    if (!fileExistsLong(path)) {
        if (ctx.refreshView)
            ctx.refreshView();
        return result;
    }
    if (ctx.messageList != nullptr && ctx.messageList->loaded)
        releaseMessageList(*ctx.messageList);

    ProgressWindow progress(ctx.ui);
    ctx.currentBufferPath = path;
    runBeforeSortBatch(ctx.ui, ctx.clock, ctx.dataPath,
                       {ctx.currentBufferPath, ctx.settings.boxName, ctx.settings.userName});

    MappedFile file;
    result.status = SortStatus::Sorted;
    if (!file.open(path)) {
        result.status = SortStatus::FileError;
    } else if (static_cast<std::int64_t>(file.bytes().size()) >= kMinBufferLength) {
        std::string messageDir = ctx.messageDir;
        AppendSessionPtr session;
        if (ensureDirectory(ctx.ui, messageDir))
            session = openAppendSession(messageDir);
        if (!session) {
            result.status = SortStatus::FileError;
        } else {
            const LoopOutcome out = sortMessages(ctx, file.bytes(), *session, progress);
            result.status = out.status;
            result.messages = out.messages;
            result.filings = out.filings;
            if (!closeAppendSession(std::move(session)))
                result.status = SortStatus::FileError;
        }
    }

    if (result.status == SortStatus::Defective) {
        showMessage(ctx.ui, kDefectiveBufferText);
        logSortProtocol(ctx, std::string(kDefectiveBufferText) + ", er bleibt erhalten: " + path);
    } else if (result.status == SortStatus::FileError) {
        logSortProtocol(ctx, "Dateifehler beim Sortieren, der Puffer bleibt erhalten: " + path);
    }
    if (!ctx.suppressBoardSave)
        finishSort(ctx, shown);
    if (ctx.deleteBufferAfterSort && result.status == SortStatus::Sorted)
        deleteFileLong(path);
    return result;
}

}  // namespace lv
