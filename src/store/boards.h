// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The boards (Bretter) of the active box: the in-memory BoardTable, its board list file
// lorb<n>.dat, and creating, finding and deleting boards.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/timestamp.h"

namespace lv {

class Ui;

// Room for this many boards (indices 0 .. 13999); creation beyond it is refused.
inline constexpr int MAX_BOARDS = 14000;

// The special boards always sit at these indices and carry these ids.
inline constexpr int BOARD_PRIVATE = 0;
inline constexpr int BOARD_ARCHIVE = 1;
inline constexpr int BOARD_OUTGOING = 2;
inline constexpr int FIRST_USER_BOARD = 3;

inline constexpr std::string_view PRIVATE_BOARD_NAME = ">> eigenes privates Postfach";
inline constexpr std::string_view ARCHIVE_BOARD_NAME = ">> archivierte Nachrichten";
inline constexpr std::string_view OUTGOING_BOARD_NAME = ">> ausgehende Nachrichten";

// Board ids are written as signed 32-bit numbers; nextBoardId never passes this, so that
// an id is never handed out twice. A larger id in a file is a damaged value.
inline constexpr std::uint32_t MAX_BOARD_ID = 0x7FFFFFFF;

// Hold time given to boards created by sorting unless the caller says otherwise.
inline constexpr int DEFAULT_HOLD_DAYS = 14;

struct Board {
    std::string name;
    std::string comment;
    std::int16_t holdDays = 0;        // 0 = keep for ever
    PackedTimestamp lastArrival = 0;  // newest message filed; 0 = none
    std::uint32_t boardId = 0;        // names the files <boardId>.dat / .inx
    // Transient, computed by the board list view; never stored.
    int messageCount = 0;
    int newCount = 0;
    bool countsStale = true;
};

struct BoardTable {
    std::vector<Board> boards;      // index 0 .. boardLast()
    std::uint32_t nextBoardId = 3;  // only grows

    // Set when the board list file loaded only in part: the next save first copies the
    // file to "<name>.bak", so that the unread rest is never lost.
    bool backupBeforeSave = false;

    int boardLast() const { return static_cast<int>(boards.size()) - 1; }

    // Name -> index lookup for boardIndexByName, rebuilt on demand. Every store operation
    // that changes names or indices resets it; code that renames a board in place calls
    // invalidateBoardLookup().
    mutable std::unordered_map<std::string, int> nameLookup;
    mutable bool nameLookupValid = false;
};

// dataPath + "lorb<n>.dat" for box 0..9.
std::string boardListPath(const std::string& dataPath, int boxNumber);

// The three special boards with ids 0, 1, 2, and nextBoardId 3.
void makeSpecialBoards(BoardTable& table);

enum class BoardListLoad {
    Loaded,   // file read completely (repairs may have been made)
    Missing,  // no file: the three special boards
    Damaged,  // "Fehler in der Brettdatei" shown; entries read so far kept
};

struct BoardListLoadResult {
    BoardListLoad status = BoardListLoad::Missing;
    // A repair (outgoing board inserted, old mailing-list board dropped) saved the board
    // list; the caller saves the main settings as well.
    bool saveMainSettings = false;
};

// Reads the board list file at `path` into `table` (replacing its content) and applies
// the repairs of a load. Every board is marked countsStale afterwards. A damaged file
// keeps the entries read before the fault; the special boards are then made to exist and
// the next save copies the file to "<path>.bak" first.
BoardListLoadResult loadBoardList(Ui& ui, const std::string& path, BoardTable& table);

// Sorts boards 3 .. last by name (">>" boards first) and writes the file atomically
// (temporary file in the same directory, then rename). False when the file could not be
// written; the old file is then unchanged.
bool saveBoardList(const std::string& path, BoardTable& table);

// saveBoardList for a caller that holds an index into the table (the current board):
// saving sorts the table, so `index` is set to where the board it named stands after the
// save, found by its id. An index that named no board is left as it was.
bool saveBoardListKeeping(const std::string& path, BoardTable& table, int& index);

// The save order: boards 3 .. last stably sorted by boardSortKeyLess; 0..2 untouched.
void sortBoards(BoardTable& table);

// key(a) < key(b), where the key is the name with a leading '>' replaced by a blank,
// compared byte-wise as unsigned codes, a proper prefix being the smaller.
bool boardSortKeyLess(std::string_view a, std::string_view b);

// A board name as shown: UTF-8 as it is, other bytes read as the DOS code page.
std::string boardNameText(std::string_view name);

// Bytes below 0x20 become blanks, so that a name taken from a message cannot break the
// line structure of the board list.
std::string blankControlBytes(std::string_view text);

// False for a name beginning with '/' that has an empty level: "/" alone, a name ending
// in '/' or holding "//". Such a name names no board of the tree: a recipient like that
// has no target, and no board of that name is created.
bool namesBoard(std::string_view name);

// Appends a board named `name` (control bytes blanked) with holdDays `holdDays`, comment
// "erstellt am: " + formatDate(today), lastArrival 0, countsStale set, the next board id.
// None when MAX_BOARDS boards exist, the ids are used up (MAX_BOARD_ID) or the name names
// no board (namesBoard).
std::optional<int> createBoard(BoardTable& table, std::string_view name, int holdDays,
                               PackedTimestamp today);

// Deletes <messageDir><boardId>.inx and .dat and removes the entry; later entries move
// down by one. Ignored (false) for indices 0..2 and outside the table.
bool deleteBoard(BoardTable& table, const std::string& messageDir, int index);

// Exact, case-sensitive search among indices 3 .. last; the first match wins.
std::optional<int> boardIndexByName(const BoardTable& table, std::string_view name);

// Index of the board with this id, or none.
std::optional<int> boardIndexById(const BoardTable& table, std::uint32_t boardId);

void invalidateBoardLookup(const BoardTable& table);

// Marks every board's counts stale (after a load or a box switch).
void markAllCountsStale(BoardTable& table);

// --- deleting boards from the board list ------------------------------------------

// One selected row of the board list as the view resolved it when the selection was made.
struct BoardListRow {
    enum class Kind { Board, Group };
    Kind kind = Kind::Board;
    int boardIndex = -1;    // Kind::Board
    std::string groupPath;  // Kind::Group: current path + component, ending in '/'
};

struct BoardDeletionPaths {
    std::string dataPath;       // result.lst is written here
    std::string messageDir;     // the boards' files
    std::string boardListPath;  // saved at the end
};

struct BoardDeletionResult {
    bool asked = false;  // the user confirmed "Wirklich löschen?"
    int deleted = 0;     // boards removed
    // The user chose to unsubscribe and result.lst holds at least 3 bytes: the caller
    // sends it to the box's list service as a cancellation request, then shows
    // "Brettabbestellungen wurden verschickt" and deletes the file.
    bool unsubscribeReady = false;
    std::string unsubscribeListPath;  // dataPath + "result.lst" when unsubscribing
};

// The "Löschen" command on the board list: asks "Wirklich löschen?" and "Bretter auch
// abbestellen?" (both "Sicherheitsabfrage"), deletes the rows' boards (a group row: every
// board whose name begins with its path, which ends in '/'; "/" alone is no group), writes
// the names of deleted boards that do not begin with ">>" to result.lst when
// unsubscribing, and saves the board list. Each row keeps naming the board it showed when
// the selection was made.
BoardDeletionResult deleteBoardsFromList(Ui& ui, BoardTable& table,
                                         const std::vector<BoardListRow>& rows,
                                         const BoardDeletionPaths& paths);

// The deletion behind those questions, as confirmed (`asked` set): the rows' boards
// deleted, result.lst written when `unsubscribe`, the board list saved.
BoardDeletionResult deleteListedBoards(BoardTable& table, const std::vector<BoardListRow>& rows,
                                       bool unsubscribe, const BoardDeletionPaths& paths);

}  // namespace lv
