// SPDX-License-Identifier: GPL-3.0-or-later
// The index loader on arbitrary index files: every accessor stays inside the records, a
// written-back list gives the same bytes (records and unread tail), and compaction of an
// intact index keeps every record.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lv;
    using fuzz::check;
    const std::string& dir = fuzz::scratchDirectory();
    Board board;
    board.name = "/FUZZ";
    board.boardId = 7;
    const std::string index = indexFilePath(dir, 7);
    const std::string bodies = bodyFilePath(dir, 7);
    fuzz::writeBytes(index, std::string_view(reinterpret_cast<const char*>(data), size));
    // A body file that holds some of what the records may point at.
    fuzz::writeBytes(bodies, std::string_view(reinterpret_cast<const char*>(data), size / 2));
    const std::string input(reinterpret_cast<const char*>(data), size);

    ScriptedUi ui;
    MessageList list;
    const MessageListLoad status = loadMessageList(ui, list, dir, board);
    const int count = recordCount(list);
    for (int n = 0; n <= count + 1; ++n) {
        for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot) {
            (void)recordField(list, n, slot);
        }
        for (int k = 0; k <= EXTRA_FIELD_COUNT + 1; ++k) {
            (void)extraField(list, n, k);
        }
        (void)recordRecipients(list, n);
        (void)recordArrival(list, n);
        (void)recordCommentLength(list, n);
        std::string body;
        (void)readMessageBody(list, n, body);
        check(body.size() <= recordBodyLength(list, n));
        IndexRecord decoded;
        if (decodeIndexRecord(recordBytes(list, n), decoded)) {
            const std::string again = encodeIndexRecord(decoded);
            check(again.size() <= MAX_INDEX_RECORD);
            IndexRecord twice;
            check(decodeIndexRecord(again, twice));
        }
    }
    // Written back unchanged: nothing of the file may be lost.
    if (count > 0) {
        setRecordFlags(list, 1, recordFlags(list, 1));
    } else {
        list.messageListDirty = true;
    }
    check(releaseMessageList(list));
    check(fuzz::readBytes(index) == input);

    if (status == MessageListLoad::Loaded) {
        loadMessageList(ui, list, dir, board);
        list.deleteMark.insert(1);
        const CompactionResult result = compactCurrentBoard(ui, list, board);
        check(result == CompactionResult::Compacted);
        loadMessageList(ui, list, dir, board);
        check(recordCount(list) == (count > 0 ? count - 1 : 0));
        releaseMessageList(list);
    }
    return 0;
}
