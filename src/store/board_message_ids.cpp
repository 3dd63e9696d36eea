// SPDX-License-Identifier: GPL-3.0-or-later
// The message ids a board holds, straight from its index file.

#include "store/index_walk.h"
#include "store/messages.h"
#include "store/store_files.h"

namespace lv {

// Ids come in file order, repeated ones included. Each view points into the local index buffer, so
// `visit` must copy what it wants to keep. An unreadable index gives no calls, just like an empty
// one.
void visitBoardMessageIds(const std::string& messageDir, std::uint32_t boardId,
                          const std::function<void(std::string_view)>& visit) {
    std::string index;
    if (store::readWholeFile(indexFilePath(messageDir, boardId), index) != store::ReadStatus::Ok) {
        return;
    }
    std::size_t stop = 0;
    store::walkIndexEntries(index, stop, [&](std::size_t offset, std::uint32_t length) {
        const std::string_view id =
            recordSlotText(std::string_view(index).substr(offset, length), SLOT_MESSAGE_ID);
        if (!id.empty()) {
            visit(id);
        }
    });
}

}  // namespace lv
