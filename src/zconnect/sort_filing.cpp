#include "zconnect/sort_filing.h"

#include <system_error>

#include "zconnect/header.h"

namespace lv {

namespace {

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

}  // namespace

bool FiledMessageIds::fileOnce(std::uint32_t boardId, std::string_view messageId) {
    auto found = byBoard_.find(boardId);
    if (found == byBoard_.end()) {
        found = byBoard_.try_emplace(boardId).first;
        addBoardMessageIds(messageDir_, boardId, found->second);
    }
    if (found->second.contains(messageId)) {
        return false;
    }
    found->second.emplace(messageId);
    return true;
}

void SortFiler::renumberBoards(const std::vector<int>& newIndex) {
    for (PendingFiling& p : collecting_.filings) {
        p.board = newIndex[static_cast<std::size_t>(p.board)];
    }
}

SortFiler::SortFiler(std::string_view buffer, AppendSession& session, bool overlap)
    : buffer_(buffer), session_(session), overlap_(overlap) {}

SortFiler::~SortFiler() {
    if (writer_.joinable())
        writer_.join();
}

bool SortFiler::batchFull() const {
    return collecting_.filings.size() >= SORT_FILING_BATCH;
}

// A counting sort by board keeps the buffer order within each board. Runs on the
// routing thread: it reads the board table.
void SortFiler::prepare(const BoardTable& boards, Batch& batch) const {
    const std::size_t boardCount = boards.boards.size();
    batch.boardStart.assign(boardCount + 1, 0);
    for (const PendingFiling& p : batch.filings) {
        ++batch.boardStart[static_cast<std::size_t>(p.board) + 1];
    }
    batch.runs.clear();
    batch.runBoards.clear();
    for (std::size_t b = 0; b < boardCount; ++b) {
        const std::size_t count = batch.boardStart[b + 1];
        batch.boardStart[b + 1] += batch.boardStart[b];
        if (count > 0) {
            batch.runs.push_back({boards.boards[b].boardId, {}});
            batch.runBoards.push_back(static_cast<int>(b));
        }
    }
    batch.prepared.resize(batch.filings.size());
    for (const PendingFiling& p : batch.filings) {
        batch.prepared[batch.boardStart[static_cast<std::size_t>(p.board)]++] = {
            p.headerPos, buffer_.substr(p.bodyPos, p.bodyLength), p.flags, p.arrival, p.update};
    }
    // boardStart[b] is now where board b's filings end.
    std::size_t begin = 0;
    for (std::size_t r = 0; r < batch.runs.size(); ++r) {
        const auto b = static_cast<std::size_t>(batch.runBoards[r]);
        batch.runs[r].filings = std::span<const PreparedFiling>(batch.prepared)
                                    .subspan(begin, batch.boardStart[b] - begin);
        begin = batch.boardStart[b];
    }
}

// Touches only the batch and the append session, so it may run beside the routing.
void SortFiler::write(Batch& batch) {
    writeOk_ = appendFilingsToBoards(session_, batch.runs, HeaderRecordEncoder(buffer_));
}

bool SortFiler::waitForWriting(BoardTable& boards) {
    if (writer_.joinable())
        writer_.join();
    if (!writingPending_)
        return !failed_;
    writingPending_ = false;
    for (std::size_t r = 0; r < writing_.runs.size(); ++r) {
        const BoardFilings& run = writing_.runs[r];
        applyFilings(run, boards.boards[static_cast<std::size_t>(writing_.runBoards[r])]);
        written_ += static_cast<int>(run.written);
    }
    writing_.filings.clear();
    failed_ = failed_ || !writeOk_;
    return !failed_;
}

bool SortFiler::flush(BoardTable& boards) {
    if (!waitForWriting(boards))
        return false;
    if (collecting_.filings.empty())
        return true;
    prepare(boards, collecting_);
    std::swap(collecting_, writing_);
    writingPending_ = true;
    if (overlap_) {
        try {
            writer_ = std::thread([this] { write(writing_); });
            return true;
        } catch (const std::system_error&) {
            // No thread to spare: written here, as without the overlap.
        }
    }
    write(writing_);
    return waitForWriting(boards);
}

bool SortFiler::finish(BoardTable& boards) {
    return flush(boards) && waitForWriting(boards);
}

}  // namespace lv
