#include "zconnect/sort.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/frame.h"
#include "app/services.h"
#include "platform/ui.h"
#include "store/append_batch.h"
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

// The message's index record, straight from the header values; the body offset, the
// body length and the flags are set as it is written.
std::size_t appendRecordOf(std::string& out, const HeaderFields& f, PackedTimestamp arrival) {
    IndexRecordTexts texts{f.recipients,
                           {f.sender, f.messageId, f.reference, f.subject, f.date, f.description,
                            f.replyTo, f.discussionIn, f.route},
                           {}};
    texts.extra[EXTRA_POSTAL_ADDRESS - 1] = f.postalAddress;
    texts.extra[EXTRA_TELEPHONE - 1] = f.telephone;
    texts.extra[EXTRA_ORGANISATION - 1] = f.organisation;
    texts.extra[EXTRA_MAILER - 1] = f.mailer;
    texts.extra[EXTRA_SIGNATURE - 1] = f.pgpSignature;
    IndexRecordNumbers numbers;
    numbers.arrival = arrival;
    numbers.commentLength = f.commentLength;
    return appendIndexRecord(out, numbers, texts);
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

// timestampNow once per second of the clock: working out the local time again for every
// message would cost more than routing it.
class ArrivalClock {
  public:
    PackedTimestamp now() {
        const std::time_t second = std::time(nullptr);
        if (second != second_) {
            second_ = second;
            value_ = timestampNow();
        }
        return value_;
    }

  private:
    std::time_t second_ = -1;
    PackedTimestamp value_ = 0;
};

// Has the files of the boards a sort routes to created by a thread of its own while the
// sort goes on routing, so that filing finds them there (see createBoardFiles). Without
// the thread the filing creates them as before; creating is idempotent, so a batch filed
// while the thread still runs may open a file the thread is creating.
class BoardFileCreator {
  public:
    explicit BoardFileCreator(std::string messageDir) : messageDir_(std::move(messageDir)) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
        }
    }
    ~BoardFileCreator() { finish(); }
    BoardFileCreator(const BoardFileCreator&) = delete;
    BoardFileCreator& operator=(const BoardFileCreator&) = delete;

    void add(int board, std::uint32_t boardId) {
        if (!thread_.joinable())
            return;
        const auto index = static_cast<std::size_t>(board);
        if (index >= seen_.size())
            seen_.resize(index + 1, false);
        if (seen_[index])
            return;
        seen_[index] = true;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(boardId);
        }
        wake_.notify_one();
    }
    // Waits until every board added has its files.
    void finish() {
        if (!thread_.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

  private:
    void run() {
        std::vector<std::uint32_t> taken;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return done_ || !queue_.empty(); });
                if (queue_.empty())
                    return;  // done and nothing left
                taken.swap(queue_);
            }
            for (const std::uint32_t id : taken) createBoardFiles(messageDir_, id);
            taken.clear();
        }
    }

    std::string messageDir_;
    std::vector<bool> seen_;  // by board index; the routing thread's own
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::uint32_t> queue_;
    bool done_ = false;
    std::thread thread_;
};

struct LoopOutcome {
    SortStatus status = SortStatus::Sorted;
    int messages = 0;
    int filings = 0;
};

// Filings are collected and then written board by board, so that the appends to one
// board meet files that are already open however many boards a buffer touches, and go
// out in a few large writes. The bound limits the memory a batch takes.
constexpr std::size_t kFilingBatch = 1 << 18;

struct PendingFiling {
    std::size_t headerPos = 0;  // the message's first header byte in the buffer
    std::size_t bodyPos = 0;
    std::uint32_t bodyLength = 0;  // body bytes present in the buffer
    int board = 0;
    PackedTimestamp arrival = 0;
    MessageFlags flags = 0;
    ArrivalUpdate update = ArrivalUpdate::SetLastArrival;
};

struct FilingBatch {
    std::vector<PendingFiling> filings;
    // Reused by fileBatch.
    std::vector<std::size_t> boardStart;
    std::vector<PreparedFiling> prepared;
    std::vector<BoardFilings> runs;
};

// The records are encoded by the filing threads, each reading the message's header once
// more where it lies in the buffer: keeping every encoded record until its board is
// written would take more memory than the buffer's headers, and fresh memory costs more
// than reading a header.
class HeaderRecordEncoder final : public RecordEncoder {
  public:
    explicit HeaderRecordEncoder(std::string_view buffer) : buffer_(buffer) {}
    std::size_t appendRecord(std::string& out, const PreparedFiling& filing) const override {
        thread_local HeaderFields fields;
        std::size_t pos = filing.source;
        readHeader(buffer_, pos, fields);
        return appendRecordOf(out, fields, filing.arrival);
    }

  private:
    std::string_view buffer_;
};

// Files the batch, each board's messages in buffer order. False on a write error.
bool fileBatch(SortContext& ctx, std::string_view buffer, AppendSession& session,
               FilingBatch& batch, LoopOutcome& out) {
    // A counting sort by board keeps the buffer order within each board.
    const std::size_t boardCount = ctx.boards.boards.size();
    batch.boardStart.assign(boardCount + 1, 0);
    for (const PendingFiling& p : batch.filings) {
        ++batch.boardStart[static_cast<std::size_t>(p.board) + 1];
    }
    batch.runs.clear();
    for (std::size_t b = 0; b < boardCount; ++b) {
        const std::size_t count = batch.boardStart[b + 1];
        batch.boardStart[b + 1] += batch.boardStart[b];
        if (count > 0)
            batch.runs.push_back({&ctx.boards.boards[b], {}, 0});
    }
    batch.prepared.resize(batch.filings.size());
    for (const PendingFiling& p : batch.filings) {
        batch.prepared[batch.boardStart[static_cast<std::size_t>(p.board)]++] = {
            p.headerPos, buffer.substr(p.bodyPos, p.bodyLength), p.flags, p.arrival, p.update};
    }
    // boardStart[b] is now where board b's filings end.
    std::size_t begin = 0;
    for (BoardFilings& run : batch.runs) {
        const auto b = static_cast<std::size_t>(run.board - ctx.boards.boards.data());
        run.filings = std::span<const PreparedFiling>(batch.prepared)
                          .subspan(begin, batch.boardStart[b] - begin);
        begin = batch.boardStart[b];
    }
    const bool ok = appendFilingsToBoards(session, batch.runs, HeaderRecordEncoder(buffer));
    for (const BoardFilings& run : batch.runs) {
        out.filings += static_cast<int>(run.written);
    }
    batch.filings.clear();
    return ok;
}

LoopOutcome sortMessages(SortContext& ctx, std::string_view buffer, const std::string& messageDir,
                         AppendSession& session, ProgressWindow& progress) {
    LoopOutcome out;
    const std::vector<MailingList> lists = buildMailingListTable(ctx.boards);
    const RoutingRules rules{ctx.sortingOwnMessage, ctx.settings.createCrossposts,
                             ctx.settings.copyOwnMailToPm, ctx.settings.holdDaysForNewBoards};
    BoardRouteCache routeCache;
    ArrivalClock arrivalClock;
    BoardFileCreator creator(messageDir);
    FilingBatch batch;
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
                const PackedTimestamp now = arrivalClock.now();
                for (std::size_t r = 1; r <= f.recipients.size(); ++r) {
                    const auto target =
                        routeRecipient(ctx.boards, lists, f, candidates, r, rules, now, routeCache);
                    if (!target)
                        continue;
                    // The automatic reactions see the message before it is filed.
                    if (ctx.reactions) {
                        ctx.reactions(RecipientFiling{f, body, r, *target, ctx.sortingOwnMessage});
                    }
                    creator.add(target->board,
                                ctx.boards.boards[static_cast<std::size_t>(target->board)].boardId);
                    const bool keepArrival = ctx.sortingOwnMessage && !target->listMatch;
                    batch.filings.push_back({headerPos, pos,
                                             static_cast<std::uint32_t>(body.size()), target->board,
                                             now, filingFlags(f, ctx.sortingOwnMessage, *target),
                                             keepArrival ? ArrivalUpdate::KeepLastArrival
                                                         : ArrivalUpdate::SetLastArrival});
                }
            }
            if (ctx.sortingOwnMessage && ctx.storeOutgoingCopy)
                ctx.storeOutgoingCopy(f, body);
        }
        pos += body.size();
        progress.update(pos, buffer.size());
        if (batch.filings.size() >= kFilingBatch && !fileBatch(ctx, buffer, session, batch, out)) {
            out.status = SortStatus::FileError;
            return out;
        }
        if (truncated) {
            out.status = SortStatus::Defective;
            break;
        }
    }
    creator.finish();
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
            const LoopOutcome out = sortMessages(ctx, file.bytes(), messageDir, *session, progress);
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
