// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/crunch.h"

#include "store/board_scan.h"
#include "store/record_bytes.h"
#include "store/store_files.h"

namespace lv {

bool crunchRemoves(MessageFlags flags, PackedTimestamp arrival, int holdDays, PackedTimestamp now) {
    return holdDays != 0 && (flags & FLAG_HELD) == 0 && holdTimeExpired(arrival, holdDays, now);
}

namespace {

bool recordExpired(std::string_view record, int holdDays, PackedTimestamp now) {
    return crunchRemoves(store::number16At(record, RECORD_FLAGS),
                         store::number32At(record, RECORD_ARRIVAL), holdDays, now);
}

// A damaged index goes the way of a loaded list, which shows its box and is refused by
// the compaction.
int crunchLoadedList(Ui& ui, MessageList& list, const std::string& messageDir, Board& board,
                     PackedTimestamp now) {
    loadMessageList(ui, list, messageDir, board);
    list.deleteMark.clear();
    const int marked = markExpiredMessages(list, board.holdDays, now);
    if (marked == 0) {
        return 0;
    }
    return compactCurrentBoard(ui, list, board) == CompactionResult::Failed ? 0 : marked;
}

}  // namespace

int crunchBoard(Ui& ui, MessageList& list, const std::string& messageDir, Board& board,
                PackedTimestamp now) {
    // Flags changed in the loaded list belong in the file that is read; when they cannot
    // be written they are dropped, as a load would drop them.
    if (!releaseMessageList(list)) {
        list = MessageList{};
    }
    int expired = 0;
    const MessageListLoad walk =
        BoardScanner().index(messageDir, board.boardId, [&](int, std::string_view record) {
            expired += recordExpired(record, board.holdDays, now) ? 1 : 0;
            return true;
        });
    if (walk != MessageListLoad::Loaded) {
        return crunchLoadedList(ui, list, messageDir, board, now);
    }
    if (expired == 0) {
        return 0;
    }
    int removed = 0;
    const CompactionResult result = store::compactBoardFiles(
        ui, messageDir, board,
        [&](int, std::string_view record) { return !recordExpired(record, board.holdDays, now); },
        removed);
    return result == CompactionResult::Failed ? 0 : removed;
}

}  // namespace lv
