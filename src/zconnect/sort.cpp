// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/sort.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/ui.h"
#include "store/append_batch.h"
#include "system/frame.h"
#include "system/services.h"
#include "zconnect/batch.h"
#include "zconnect/mapped_file.h"
#include "zconnect/sort_filing.h"

namespace lv {
namespace {

MessageFlags filingFlags(const HeaderFields& f, bool own, const RouteTarget& target) {
    MessageFlags flags = headerFlags(f);
    if (own)
        flags |= FLAG_READ;
    if (own && target.board == BOARD_PRIVATE && !target.listMatch)
        flags |= FLAG_OWN_COPY;
    return flags;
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
    // The board indices changed (the table was sorted): every board counts as not yet
    // added.
    void forgetIndices() { seen_.clear(); }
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

void reachStep(const SortContext& ctx, SortStep step) {
    if (ctx.stepReached)
        ctx.stepReached(step);
}

struct LoopOutcome {
    SortStatus status = SortStatus::Sorted;
    int messages = 0;
    int filings = 0;
    int duplicates = 0;
};

// What holds board indices while a sort routes, so that they are pointed at the same
// boards again when saving the board list has sorted the table.
struct RoutingIndices {
    SortFiler& filer;
    BoardFileCreator& creator;
    std::vector<MailingList>& lists;
    std::size_t savedBoards;  // boards 0 .. savedBoards - 1 are in the saved list
};

// Boards the routing created are put into the saved board list before anything is filed
// into them or their files are made, so that a kill never leaves board files that no
// board names. False when the list could not be saved; nothing may be filed into the
// new boards then.
bool saveCreatedBoards(SortContext& ctx, RoutingIndices& held) {
    BoardTable& table = ctx.boards;
    if (table.boards.size() == held.savedBoards) {
        return true;
    }
    // The batch being written still names its boards by index.
    if (!held.filer.settle(table)) {
        return false;
    }
    reachStep(ctx, SortStep::BoardsCreated);
    std::vector<std::uint32_t> ids;
    ids.reserve(table.boards.size());
    for (const Board& b : table.boards) ids.push_back(b.boardId);
    const bool saved = saveBoardList(ctx.boardListPath, table);
    std::unordered_map<std::uint32_t, int> indexOfId;
    for (int i = 0; i <= table.boardLast(); ++i) {
        indexOfId.emplace(table.boards[static_cast<std::size_t>(i)].boardId, i);
    }
    std::vector<int> newIndex(ids.size());
    for (std::size_t old = 0; old < ids.size(); ++old) newIndex[old] = indexOfId.at(ids[old]);
    held.filer.renumberBoards(newIndex);
    for (MailingList& list : held.lists)
        list.board = newIndex[static_cast<std::size_t>(list.board)];
    if (ctx.currentBoard >= 0 && static_cast<std::size_t>(ctx.currentBoard) < ids.size()) {
        ctx.currentBoard = newIndex[static_cast<std::size_t>(ctx.currentBoard)];
    }
    held.creator.forgetIndices();
    if (!saved) {
        logSortProtocol(ctx, "Brettliste konnte nicht gespeichert werden: " + ctx.boardListPath);
        return false;
    }
    for (std::size_t old = held.savedBoards; old < ids.size(); ++old) {
        held.creator.add(newIndex[old], ids[old]);
    }
    held.savedBoards = ids.size();
    reachStep(ctx, SortStep::BoardListSaved);
    return true;
}

LoopOutcome sortMessages(SortContext& ctx, std::string_view buffer, const std::string& messageDir,
                         AppendSession& session, ProgressWindow& progress) {
    LoopOutcome out;
    std::vector<MailingList> lists = buildMailingListTable(ctx.boards);
    const RoutingRules rules{ctx.sortingOwnMessage, ctx.settings.createCrossposts,
                             ctx.settings.copyOwnMailToPm, ctx.settings.holdDaysForNewBoards};
    BoardRouteCache routeCache;
    ArrivalClock arrivalClock;
    BoardFileCreator creator(messageDir);
    // Whatever else writes to the store while routing goes on must not meet the filing.
    // The reactions may go beside it: they write only to the outgoing board, which no
    // received message is filed to, on this thread, and the filing thread touches only
    // the files of the boards in its batch.
    SortFiler filer(buffer, session, !ctx.storeOutgoingCopy);
    FiledMessageIds filed(messageDir);
    RoutingIndices held{filer, creator, lists, ctx.boards.boards.size()};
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
                    const std::uint32_t boardId =
                        ctx.boards.boards[static_cast<std::size_t>(target->board)].boardId;
                    // A message id names one message: what the board holds already (a
                    // buffer sorted again) is not filed again, nor reacted to.
                    if (!filed.fileOnce(boardId, f.messageId)) {
                        ++out.duplicates;
                        continue;
                    }
                    // The automatic reactions see the message before it is filed.
                    if (ctx.reactions) {
                        ctx.reactions(RecipientFiling{f, body, r, *target, ctx.sortingOwnMessage});
                    }
                    if (static_cast<std::size_t>(target->board) < held.savedBoards)
                        creator.add(target->board, boardId);
                    const bool keepArrival = ctx.sortingOwnMessage && !target->listMatch;
                    filer.add({headerPos, pos, static_cast<std::uint32_t>(body.size()),
                               target->board, now, filingFlags(f, ctx.sortingOwnMessage, *target),
                               keepArrival ? ArrivalUpdate::KeepLastArrival
                                           : ArrivalUpdate::SetLastArrival});
                }
            }
            if (ctx.sortingOwnMessage && ctx.storeOutgoingCopy)
                ctx.storeOutgoingCopy(f, body);
        }
        pos += body.size();
        progress.update(pos, buffer.size());
        if (filer.batchFull() && !(saveCreatedBoards(ctx, held) && filer.flush(ctx.boards))) {
            out.status = SortStatus::FileError;
            break;
        }
        if (truncated) {
            out.status = SortStatus::Defective;
            break;
        }
    }
    if (!saveCreatedBoards(ctx, held)) {
        filer.dropCollected();
        out.status = SortStatus::FileError;
    }
    creator.finish();
    if (!filer.finish(ctx.boards))
        out.status = SortStatus::FileError;
    reachStep(ctx, SortStep::Filed);
    out.filings = filer.written();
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

MessageFlags headerFlags(const HeaderFields& f) {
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
    return flags;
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
            session = openAppendSession(messageDir, SessionNote::Kept);
        if (!session) {
            result.status = SortStatus::FileError;
        } else {
            const LoopOutcome out = sortMessages(ctx, file.bytes(), messageDir, *session, progress);
            result.status = out.status;
            result.messages = out.messages;
            result.filings = out.filings;
            result.duplicates = out.duplicates;
            if (!closeAppendSession(std::move(session)))
                result.status = SortStatus::FileError;
            reachStep(ctx, SortStep::FilingClosed);
        }
    }

    // An unpacked entry goes with its folder; the import names the packed buffer it keeps.
    const std::string kept = ctx.unpackedFrom.empty() ? ", er bleibt erhalten: " + path
                                                      : ": " + path.substr(path.rfind('/') + 1) +
                                                            " aus " + ctx.unpackedFrom;
    if (result.status == SortStatus::Defective) {
        showMessage(ctx.ui, kDefectiveBufferText);
        logSortProtocol(ctx, std::string(kDefectiveBufferText) + kept);
    } else if (result.status == SortStatus::FileError) {
        logSortProtocol(ctx, ctx.unpackedFrom.empty()
                                 ? "Dateifehler beim Sortieren, der Puffer bleibt erhalten: " + path
                                 : "Dateifehler beim Sortieren" + kept);
    }
    if (!ctx.suppressBoardSave) {
        finishSort(ctx, shown);
        reachStep(ctx, SortStep::Finished);
    }
    if (ctx.deleteBufferAfterSort && result.status == SortStatus::Sorted)
        deleteFileLong(path);
    return result;
}

}  // namespace lv
