// SPDX-License-Identifier: GPL-3.0-or-later
// The sorter on any bytes, into a store on a temporary directory: whatever the buffer
// holds, every record it leaves must load and decode, and its bodies must be there.
// The first byte picks the modes (own message, crossposts, copy into PM).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/scripted/scripted_ui.h"
#include "store/boards.h"
#include "store/messages.h"
#include "zconnect/sort.h"

namespace {

// Feeds the input, minus its first byte, to the sorter as a buffer file, then walks the boards and
// reads back what was filed. The working directory is made once per process and shared by the
// runs, so each run first deletes the store and log of the one before. An abort reports a broken
// rule; a normal return means that the listed records decoded and their bodies could be read.
const std::string& workDir() {
    static const std::string dir = [] {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/lv-sort-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        return std::string(made) + "/";
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string& dir = workDir();
    std::filesystem::remove_all(dir + "msgs0");
    std::filesystem::remove(dir + "lorb0.dat");
    std::filesystem::remove(dir + "lvlog.txt");
    const std::string path = dir + "puffer";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    lv::ScriptedUi ui;
    lv::VirtualClock clock;
    lv::BoardTable boards;
    lv::makeSpecialBoards(boards);
    lv::createBoard(boards, "/A", 14, 0);
    lv::createBoard(boards, ">> Liste <liste@x>", 14, 0);
    lv::SortContext ctx(ui, clock, boards);
    ctx.dataPath = dir;
    ctx.messageDir = dir + "msgs0/";
    ctx.boardListPath = dir + "lorb0.dat";
    // Bits 0, 1 and 2 are independent switches: a first byte of 5 (binary 101) sorts an own
    // message with the copy into PM but without crossposts.
    ctx.sortingOwnMessage = (data[0] & 1) != 0;
    ctx.settings.createCrossposts = (data[0] & 2) != 0;
    ctx.settings.copyOwnMailToPm = (data[0] & 4) != 0;
    ctx.settings.filterEntries = {"spam@x", ""};
    const lv::SortResult result = lv::sortBuffer(ctx, path);
    if (result.filings > 0 && result.messages == 0)
        std::abort();

    for (const lv::Board& board : boards.boards) {
        lv::MessageList list;
        if (lv::loadMessageList(ui, list, ctx.messageDir, board) != lv::MessageListLoad::Loaded) {
            std::abort();
        }
        // Record numbers start at 1, so the count itself is the last valid number.
        for (int n = 1; n <= lv::recordCount(list); ++n) {
            lv::IndexRecord record;
            if (!lv::decodeIndexRecord(lv::recordBytes(list, n), record))
                std::abort();
            std::string body;
            if (!lv::readMessageBody(list, n, body))
                std::abort();
        }
    }
    return 0;
}
