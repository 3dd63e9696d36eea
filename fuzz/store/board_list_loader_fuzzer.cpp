// SPDX-License-Identifier: GPL-3.0-or-later
// The board list loader on arbitrary files: the special boards always exist, ids are
// never handed out twice, and what is saved loads back to the same table.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "platform/scripted/scripted_ui.h"
#include "store/boards.h"

// Loads the input as a board list file, checks the table that results, then saves and reloads it
// through the same path twice more. Each stage works on what the previous one left on disk, so the
// order of loads and saves matters. The first reload is compared field by field with the table in
// memory, the second by the bytes it saves.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lv;
    using fuzz::check;
    const std::string path = fuzz::scratchDirectory() + "lorb0.dat";
    // A backup left by an earlier input would otherwise be mistaken for this run's in the
    // comparison below.
    std::remove((path + ".bak").c_str());
    fuzz::writeBytes(path, std::string_view(reinterpret_cast<const char*>(data), size));

    ScriptedUi ui;
    BoardTable table;
    const BoardListLoadResult loaded = loadBoardList(ui, path, table);
    check(table.boardLast() >= BOARD_OUTGOING);
    check(table.boardLast() < MAX_BOARDS + 1);
    check(table.boards[BOARD_OUTGOING].name == OUTGOING_BOARD_NAME);
    for (const Board& board : table.boards) {
        check(board.countsStale);
        // An id has to lie below the next one to be handed out: with ids 3 and 9 the counter must
        // be at least 10. Ids from MAX_BOARD_ID up, and a counter standing at that limit, are
        // exempt.
        check(board.boardId < table.nextBoardId || board.boardId >= MAX_BOARD_ID ||
              table.nextBoardId == MAX_BOARD_ID);
    }
    (void)boardIndexByName(table, "/A");

    check(saveBoardList(path, table));
    // An empty input is not required to leave a backup, even when reported as damaged.
    if (loaded.status == BoardListLoad::Damaged && size > 0) {
        check(fuzz::readBytes(path + ".bak") ==
              std::string(reinterpret_cast<const char*>(data), size));
    }
    // The saved file loads without a fault; a second round trip changes nothing.
    BoardTable again;
    const BoardListLoadResult reloaded = loadBoardList(ui, path, again);
    check(reloaded.status == BoardListLoad::Loaded);
    // A reload that sets saveMainSettings may change the number of boards, so the tables are then
    // not compared entry by entry.
    check(again.boards.size() == table.boards.size() || reloaded.saveMainSettings);
    if (!reloaded.saveMainSettings) {
        check(again.nextBoardId == table.nextBoardId);
        for (std::size_t i = 0; i < table.boards.size(); ++i) {
            if (i != BOARD_ARCHIVE) {
                // Control bytes come back as blanks, so the name in memory is blanked before
                // comparing.
                check(again.boards[i].name == blankControlBytes(table.boards[i].name));
            }
            if (i > BOARD_OUTGOING) {
                check(again.boards[i].comment == blankControlBytes(table.boards[i].comment));
            }
            check(again.boards[i].holdDays == table.boards[i].holdDays);
            check(again.boards[i].lastArrival == table.boards[i].lastArrival);
            check(again.boards[i].boardId == table.boards[i].boardId);
        }
    }
    check(saveBoardList(path, again));
    const std::string saved = fuzz::readBytes(path);
    BoardTable third;
    const BoardListLoadResult thirdLoad = loadBoardList(ui, path, third);
    // By now the list must have settled: this load may no longer ask for the main settings to be
    // saved.
    check(thirdLoad.status == BoardListLoad::Loaded && !thirdLoad.saveMainSettings);
    check(saveBoardList(path, third));
    check(fuzz::readBytes(path) == saved);
    return 0;
}
