// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/sort_filing.h"

#include <algorithm>
#include <climits>
#include <functional>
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

namespace {

// The table starts with this many slots and doubles when half of them are taken.
constexpr std::size_t MESSAGE_ID_SLOTS = 1024;

std::uint32_t pairHash(std::uint32_t boardId, std::string_view messageId) {
    const std::uint64_t h =
        std::hash<std::string_view>{}(messageId) ^ (boardId * 0x9E3779B97F4A7C15ull);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

bool FiledMessageIds::fileOnce(std::uint32_t boardId, std::string_view messageId) {
    if (loadedBoards_.insert(boardId).second) {
        visitBoardMessageIds(messageDir_, boardId,
                             [&](std::string_view held) { insert(boardId, held); });
    }
    return insert(boardId, messageId);
}

bool FiledMessageIds::insert(std::uint32_t boardId, std::string_view messageId) {
    // Offsets and lengths are 32-bit: a sort never holds ids of 4 GiB.
    if (messageId.empty() || texts_.size() + messageId.size() > UINT32_MAX) {
        return !messageId.empty();
    }
    if ((used_ + 1) * 2 > slots_.size()) {
        grow();
    }
    const std::uint32_t hash = pairHash(boardId, messageId);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.length == 0) {
            slot = {hash, boardId, static_cast<std::uint32_t>(texts_.size()),
                    static_cast<std::uint32_t>(messageId.size())};
            texts_.append(messageId);
            ++used_;
            return true;
        }
        if (slot.hash == hash && slot.boardId == boardId &&
            std::string_view(texts_).substr(slot.offset, slot.length) == messageId) {
            return false;
        }
    }
}

void FiledMessageIds::grow() {
    std::vector<Slot> old(std::max(MESSAGE_ID_SLOTS, slots_.size() * 2));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.length == 0) {
            continue;
        }
        std::size_t i = slot.hash & mask;
        while (slots_[i].length != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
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
