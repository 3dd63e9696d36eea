// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sorting buffers into the store: importBuffer (unpacking when needed) and sortBuffer
// (one plain buffer, message after message).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/boards.h"
#include "store/messages.h"
#include "zconnect/header.h"
#include "zconnect/routing.h"

namespace lv {

class Ui;
class Clock;

// What unpacking one buffer may write into temp2/: this many times the packed size, but
// at least kUnpackFloorBytes. Beyond it the unpacker is stopped and the buffer counts as
// damaged (a zip bomb).
inline constexpr std::int64_t kUnpackFactor = 64;
inline constexpr std::int64_t kUnpackFloorBytes = std::int64_t{256} << 20;

// The bound for a packed buffer of `packedBytes`, with `floorBytes` as its least value.
std::int64_t unpackLimit(std::int64_t packedBytes, std::int64_t floorBytes);

// The box and user values a sort needs, taken from the settings by the caller.
struct SortSettings {
    std::string boxName;
    std::string userName;
    std::string unpackCommand;      // "Entpacken"; empty = buffers arrive unpacked
    std::string packerExtension;    // "Endung", e.g. ".ZIP"
    bool createCrossposts = false;  // "XPostings einrichten"
    bool copyOwnMailToPm = false;   // "Briefkopie in PM"
    std::vector<std::string> filterEntries;
    int holdDaysForNewBoards = DEFAULT_HOLD_DAYS;
    std::int64_t unpackFloorBytes = kUnpackFloorBytes;  // see unpackLimit
};

// One recipient of one message that is about to be filed; what the automatic reactions
// (receipts, key replies, key import, list-service capture) look at.
struct RecipientFiling {
    const HeaderFields& header;
    std::string_view body;
    std::size_t recipientNumber;  // 1-based
    RouteTarget target;
    bool ownMessage;
};

// The steps at which a sort has changed the store, in this order (a sort without new
// boards has no BoardsCreated and BoardListSaved).
enum class SortStep {
    BoardsCreated,   // the routing made boards; neither the list nor their files are written
    BoardListSaved,  // the list names them; nothing is filed into them yet
    Filed,           // every filing is written; the filing note is still there
    FilingClosed,    // the files are closed and the note is gone
    Finished,        // the board list is saved; the buffer is not yet deleted
};

// Everything one sort works on. The store parts are the caller's; the sort changes them
// only through the store's operations.
struct SortContext {
    SortContext(Ui& ui, Clock& clock, BoardTable& boards) : ui(ui), clock(clock), boards(boards) {}

    Ui& ui;
    Clock& clock;
    BoardTable& boards;
    std::string dataPath;       // ends with '/'
    std::string messageDir;     // msgs<n>/
    std::string boardListPath;  // lorb<n>.dat
    SortSettings settings;

    // The shown board's loaded list (may be null): released before a sort and loaded
    // again afterwards. `currentBoard` (-1 = none) names the same board afterwards even
    // when the save moved it to another index.
    MessageList* messageList = nullptr;
    int currentBoard = -1;

    bool deleteBufferAfterSort = false;
    bool sortingOwnMessage = false;
    bool noRefiling = false;
    bool suppressBoardSave = false;
    std::string currentBufferPath;  // $PU of the batch file
    // Set while the entries unpacked from this packed buffer are sorted: they are removed
    // afterwards, so what stays is the packed buffer, not the entry.
    std::string unpackedFrom;

    // Runs before a message is filed for one recipient (the automatic reactions).
    std::function<void(const RecipientFiling&)> reactions;
    // Files the user's own message into the outgoing board (sortingOwnMessage only).
    std::function<void(const HeaderFields&, std::string_view body)> storeOutgoingCopy;
    // Redraws the view after a sort.
    std::function<void()> refreshView;
    // Told each step as it is reached (the kill tests end the process there).
    std::function<void(SortStep)> stepReached;
};

enum class SortStatus {
    Sorted,     // every message was read (a buffer below 11 bytes holds none)
    Missing,    // no such file
    Defective,  // "Dieser Puffer ist fehlerhaft": the messages before the fault stay filed
    FileError,  // the buffer could not be read or a board file not written; kept
};

struct SortResult {
    SortStatus status = SortStatus::Missing;
    int messages = 0;    // messages read, filtered ones included
    int filings = 0;     // records appended to boards
    int duplicates = 0;  // filings left out: the board held the message id already
};

// The defect text shown after the loop.
inline constexpr std::string_view kDefectiveBufferText = "Dieser Puffer ist fehlerhaft";
// Title of the progress window.
inline constexpr std::string_view kSortProgressTitle = "Sortiere...";

// Sorts one plain buffer file. With deleteBufferAfterSort the file is deleted after a
// sort without defect; a defective buffer or a write error keeps it and is logged to the
// protocol file.
SortResult sortBuffer(SortContext& ctx, const std::string& path);

// The index flags a message's header gives it wherever it is filed: binary, key
// available, ISO-8859-1, signed, encrypted.
MessageFlags headerFlags(const HeaderFields& f);

// The board shown before a sort, by id, so that it is found again after the board list
// was sorted and saved.
struct ShownBoard {
    bool known = false;
    std::uint32_t boardId = 0;
    bool listLoaded = false;
};
ShownBoard rememberShownBoard(const SortContext& ctx);

// The end of every sort: saves the board list, points currentBoard at the shown board
// again, reloads its list when one was loaded, refreshes the view.
void finishSort(SortContext& ctx, const ShownBoard& shown);

// One line in the protocol file; names taken from buffers and archives may hold any
// byte, so control bytes become blanks first.
void logSortProtocol(const SortContext& ctx, std::string_view text);

// Where a buffer came from: a file the user chose is never renamed (a copy is unpacked).
enum class BufferOrigin { Received, ChosenByUser };

enum class ImportStatus {
    Sorted,        // every buffer sorted without defect
    Missing,       // no such file
    UnpackFailed,  // the unpacker failed or left nothing; the packed file is kept
    Defective,     // a buffer was defective or could not be filed; the packed file is kept
};

struct ImportResult {
    ImportStatus status = ImportStatus::Missing;
    int buffers = 0;  // plain buffers sorted
    int messages = 0;
    int filings = 0;
    int duplicates = 0;
    int unpackerStatus = 0;  // the unpacker's exit status (-1: it could not run)
};

// Entry point for a buffer file: sorts it directly when no unpacker is configured or
// its first 20 bytes are text; otherwise unpacks it into temp2/ and sorts every file
// found there, in its folders too, in path order. An unpacker that writes more than
// unpackLimit is stopped and the buffer is Defective; temp2/ is left empty either way.
// With deleteBufferAfterSort (read and cleared on entry) the buffer is deleted only when
// everything was sorted without defect.
ImportResult importBuffer(SortContext& ctx, const std::string& path,
                          BufferOrigin origin = BufferOrigin::Received);

// The plain-buffer test: at least 21 bytes, none of the first 20 below 9 or above 127.
bool looksLikePlainBuffer(const std::string& path);

// `path` with the part from its last '.' on (or nothing) replaced by `extension`.
std::string withPackerExtension(const std::string& path, std::string_view extension);

}  // namespace lv
