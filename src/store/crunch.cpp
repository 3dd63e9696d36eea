/*
 * Expires old messages of one board by loading its list, marking expired records in an emptied
 * deleteMark, and compacting just when something was marked.
 */
#include "store/crunch.h"

namespace lv {

int crunchBoard(Ui& ui, MessageList& list, const std::string& messageDir, Board& board,
                PackedTimestamp now) {
    loadMessageList(ui, list, messageDir, board);
    list.deleteMark.clear();
    if (board.holdDays == 0) {
        return 0;
    }
    const int marked = markExpiredMessages(list, board.holdDays, now);
    if (marked == 0) {
        return 0;
    }
    return compactCurrentBoard(ui, list, board) == CompactionResult::Failed ? 0 : marked;
}

}  // namespace lv
