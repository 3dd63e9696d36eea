// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a store after a filing was interrupted, on any filing.note and index: the input
// up to the first "\0INX\0" is msgs<n>/filing.note, the rest the index of board 7 (the
// body file holds the index's bytes as well). Recovery only ever cuts the board's files
// back, works the note off, leaves a store a second recovery does not touch, and the
// board loads.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "platform/scripted/scripted_ui.h"
#include "store/boards.h"
#include "store/messages.h"
#include "store/store_files.h"

namespace {

using lv::fuzz::check;
using lv::fuzz::readBytes;

constexpr std::uint32_t BOARD = 7;

bool exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f != nullptr) {
        std::fclose(f);
    }
    return f != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lv;
    const std::string& dir = fuzz::scratchDirectory();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto [note, index] = fuzz::splitInput(input, std::string_view("\0INX\0", 5));
    const std::string notePath = dir + store::FILING_NOTE_FILE;
    const std::string indexPath = indexFilePath(dir, BOARD);
    const std::string bodyPath = bodyFilePath(dir, BOARD);
    fuzz::writeBytes(notePath, note);
    fuzz::writeBytes(indexPath, index);
    fuzz::writeBytes(bodyPath, index);

    BoardTable table;
    recoverStore(dir, table);
    check(!exists(notePath));
    check(table.nextBoardId > BOARD);
    const std::string indexAfter = readBytes(indexPath);
    const std::string bodyAfter = readBytes(bodyPath);
    check(index.starts_with(indexAfter));
    check(index.starts_with(bodyAfter));

    // Nothing is left to put right.
    BoardTable second;
    second.nextBoardId = table.nextBoardId;
    check(!recoverStore(dir, second));
    check(readBytes(indexPath) == indexAfter && readBytes(bodyPath) == bodyAfter);

    ScriptedUi ui;
    Board board;
    board.name = "/FUZZ";
    board.boardId = BOARD;
    MessageList list;
    loadMessageList(ui, list, dir, board);
    releaseMessageList(list);
    std::remove(indexPath.c_str());
    std::remove(bodyPath.c_str());
    return 0;
}
