// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message files of a board: the body file <boardId>.dat (bodies back to back) and the
// index file <boardId>.inx (entries of a 16-bit little-endian length L and L bytes of
// IndexRecord). The MessageList is the loaded index of the current board; flag changes
// are made in memory and written back when the list is released.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/boards.h"
#include "store/timestamp.h"

namespace lv {

class Ui;

namespace store {
class OpenFile;
}  // namespace store

// --- flags ----------------------------------------------------------------------------

using MessageFlags = std::uint16_t;

inline constexpr MessageFlags FLAG_BINARY = 0x0001;
inline constexpr MessageFlags FLAG_KEY_AVAILABLE = 0x0002;
inline constexpr MessageFlags FLAG_CHARSET_ISO1 = 0x0004;
inline constexpr MessageFlags FLAG_SIGNED = 0x0008;
inline constexpr MessageFlags FLAG_ENCRYPTED = 0x0010;
inline constexpr MessageFlags FLAG_RECEIPT_REQUESTED = 0x0040;
inline constexpr MessageFlags FLAG_KEY_REQUEST = 0x0080;
inline constexpr MessageFlags FLAG_STAT_CTL = 0x0100;
inline constexpr MessageFlags FLAG_STAT_AUTO = 0x0200;
inline constexpr MessageFlags FLAG_OWN_COPY = 0x0400;
inline constexpr MessageFlags FLAG_HELD = 0x4000;
inline constexpr MessageFlags FLAG_READ = 0x8000;

// New: arrival at or after the reference date and FLAG_READ clear.
constexpr bool isNewMessage(PackedTimestamp arrival, MessageFlags flags,
                            PackedTimestamp referenceDate) {
    return arrival >= referenceDate && (flags & FLAG_READ) == 0;
}

// --- index records --------------------------------------------------------------------

// Fixed part of a record: bodyOffset, bodyLength, arrival, flags, commentLength and the
// eleven text offsets.
inline constexpr std::size_t INDEX_HEADER_SIZE = 40;
// The loader accepts records up to this length; the writer never makes longer ones.
inline constexpr std::size_t MAX_INDEX_RECORD = 10000;
inline constexpr int TEXT_SLOT_COUNT = 11;

// Byte offsets inside a record.
inline constexpr std::size_t RECORD_BODY_OFFSET = 0;
inline constexpr std::size_t RECORD_BODY_LENGTH = 4;
inline constexpr std::size_t RECORD_ARRIVAL = 8;
inline constexpr std::size_t RECORD_FLAGS = 12;
inline constexpr std::size_t RECORD_COMMENT_LENGTH = 14;
inline constexpr std::size_t RECORD_TEXT_OFFSETS = 18;

enum TextSlot : int {
    SLOT_RECIPIENTS = 0,  // every recipient followed by 0x01
    SLOT_SENDER = 1,      // ABS
    SLOT_MESSAGE_ID = 2,  // MID
    SLOT_REFERENCE = 3,   // BEZ
    SLOT_SUBJECT = 4,     // BET, or the file name of a binary message
    SLOT_DATE = 5,        // EDA
    SLOT_DESCRIPTION = 6,
    SLOT_REPLY_TO = 7,    // ANTWORT-AN
    SLOT_DISCUSSION = 8,  // DISKUSSION-IN
    SLOT_ROUTE = 9,       // ROT
    SLOT_EXTRA = 10,      // markers 0x01..0x08 around the extra fields
};

// Extra fields of slot 10, numbered by their marker byte.
enum ExtraField : int {
    EXTRA_POSTAL_ADDRESS = 1,  // POST
    EXTRA_TELEPHONE = 2,       // TELEFON
    EXTRA_ORGANISATION = 3,    // ORG
    EXTRA_MAILER = 4,          // MAILER
    EXTRA_SIGNATURE = 5,       // PGP-SIG
    EXTRA_PGP_ID = 6,
    EXTRA_PGP_KEY = 7,
};
inline constexpr int EXTRA_FIELD_COUNT = 7;

// One message's index entry in decoded form.
struct IndexRecord {
    std::uint32_t bodyOffset = 0;
    std::uint32_t bodyLength = 0;  // LEN
    PackedTimestamp arrival = 0;
    MessageFlags flags = 0;
    std::uint32_t commentLength = 0;  // KOM, 0 when absent
    std::vector<std::string> recipients;
    std::string sender;
    std::string messageId;
    std::string reference;
    std::string subject;
    std::string date;
    std::string description;
    std::string replyTo;
    std::string discussion;
    std::string route;
    std::array<std::string, EXTRA_FIELD_COUNT> extra;  // extra[k - 1] = ExtraField k
};

// The record bytes (without the length word). The result never exceeds MAX_INDEX_RECORD:
// when the texts do not fit, the route and the recipients list are shortened first
// (whole recipients dropped from the end, at least one kept), then the longest remaining
// texts. Bytes that would break the layout (0x00 in any text, 0x01 in a recipient, 0x01..
// 0x08 in an extra field) are stored as blanks.
std::string encodeIndexRecord(const IndexRecord& record);

// encodeIndexRecord appended to `out`; returns the record's length.
std::size_t appendIndexRecord(std::string& out, const IndexRecord& record);

// Decodes record bytes. False when the bytes are shorter than the fixed part or a text
// offset points outside them; `out` is then untouched.
bool decodeIndexRecord(std::string_view bytes, IndexRecord& out);

// Reading of a slot and of an extra field straight from record bytes; "" when the record
// does not hold it.
std::string_view recordSlotText(std::string_view record, int slot);
std::string_view recordExtraText(std::string_view record, int k);

// --- file names -----------------------------------------------------------------------

// dataPath + "msgs<n>/".
std::string messageDirectory(const std::string& dataPath, int boxNumber);
std::string indexFilePath(const std::string& messageDir, std::uint32_t boardId);
std::string bodyFilePath(const std::string& messageDir, std::uint32_t boardId);

// --- the message list -----------------------------------------------------------------

struct MessageList {
    bool loaded = false;
    std::uint32_t boardId = 0;
    std::string boardName;
    std::string messageDir;

    // Record bytes of every record, back to back; node i spans [offset, offset + length).
    struct Node {
        std::size_t offset = 0;
        std::uint32_t length = 0;
    };
    std::string bytes;
    std::vector<Node> nodes;  // record n is nodes[n - 1]

    // Index file bytes after the entry the loader stopped at (a bad length or a cut-off
    // entry). Written back unchanged after the records, so nothing unread is lost.
    std::string unreadTail;

    // The index file could not be read to its end (an I/O error): the list is never
    // written back, since the unread part is unknown.
    bool writeBackBlocked = false;

    // The body file as it was when the index was read, or null when it was missing.
    // Bodies are read through it, so a compaction that renames new files into place in
    // the meantime cannot pair these records with another file's bodies.
    std::shared_ptr<const store::OpenFile> bodyFile;

    bool messageListDirty = false;
    std::set<int> deleteMark;  // record numbers for the next compaction
};

inline int recordCount(const MessageList& list) {
    return static_cast<int>(list.nodes.size());
}

enum class MessageListLoad {
    Loaded,         // index read completely (an empty list when the file is missing)
    RecordTooLong,  // "Fehler in " + board name shown; records before it kept
    ReadError,      // "Ladefehler" shown; records before it kept
};

// Releases the current list (written back when dirty; when that write fails the list's
// changes are dropped), then reads the board's index file. Never reads a body.
MessageListLoad loadMessageList(Ui& ui, MessageList& list, const std::string& messageDir,
                                const Board& board);

// Writes the index file back when messageListDirty is set (atomically: temporary file,
// then rename; records in list order, then the unread tail) and empties the list. False
// when the write failed: the old index file is then unchanged and the list stays loaded.
bool releaseMessageList(MessageList& list);

// Record n (1 .. count) bytes, or an empty view.
std::string_view recordBytes(const MessageList& list, int n);

// Accessors on record n of the loaded list; 0 / "" when n is outside 1 .. count.
std::string recordField(const MessageList& list, int n, int slot);
std::string extraField(const MessageList& list, int n, int k);
std::vector<std::string> recordRecipients(const MessageList& list, int n);
PackedTimestamp recordArrival(const MessageList& list, int n);
MessageFlags recordFlags(const MessageList& list, int n);
std::uint32_t recordBodyOffset(const MessageList& list, int n);
std::uint32_t recordBodyLength(const MessageList& list, int n);
std::uint32_t recordCommentLength(const MessageList& list, int n);

// Writes the flag word of record n in memory and sets messageListDirty.
void setRecordFlags(MessageList& list, int n, MessageFlags flags);

// Reads the body of record n from the list's body file into `out`; false when the
// file is missing or shorter than the record says (then `out` holds what was there).
bool readMessageBody(const MessageList& list, int n, std::string& out);
// The same for the first `length` bytes of the body (a binary message's comment).
bool readMessageBodyPart(const MessageList& list, int n, std::uint32_t length, std::string& out);
// By name, for the program that holds the data directory's lock (no other writer).
bool readMessageBody(const std::string& messageDir, std::uint32_t boardId, std::uint32_t bodyOffset,
                     std::uint32_t bodyLength, std::string& out);

// The message and new counts the board list shows: sets messageCount and newCount of
// each board (new: isNewMessage against referenceDate), read from the index files alone
// (no list is built, no body file opened) while the store lock is held shared. Many
// boards are counted by a few threads side by side. A board without an index counts 0; a
// damaged index counts the records before the fault, and the boxes loadMessageList shows
// are shown afterwards, in the order of `boards`.
void countBoardMessages(Ui& ui, const std::string& messageDir, std::span<Board* const> boards,
                        PackedTimestamp referenceDate);

// Hold-time expiry of a crunch: marks in deleteMark every record whose hold time has
// expired at `now` and that is not held. Nothing is marked when holdDays is 0. Returns
// the number of records marked.
int markExpiredMessages(MessageList& list, int holdDays, PackedTimestamp now);

// --- message ids of a board -----------------------------------------------------------

// Calls `visit` with the message id of every index entry of the board that has one, in
// file order, read from the index file alone (no body). A missing index holds none; a
// damaged one gives the entries before the fault. The views last only for the call.
void visitBoardMessageIds(const std::string& messageDir, std::uint32_t boardId,
                          const std::function<void(std::string_view)>& visit);

// --- filing messages ------------------------------------------------------------------

// Bodies are addressed by 32-bit offsets; a body file never grows beyond this.
inline constexpr std::uint64_t MAX_BODY_FILE = 0xFFFFFFFFull;

// Whether filing moves the board's lastArrival to the new message (not for the user's
// own copies that match no mailing list). The counts are marked stale in both cases.
enum class ArrivalUpdate { SetLastArrival, KeepLastArrival };

// Keeps the files of the boards it files into open across appends, with buffered writes.
// Bodies are always written out before the index entries that refer to them, so the
// files on disk stay consistent at every moment. Other writers in between (another
// session, a single append, a compaction) are noticed when the buffers are written, and
// the buffered entries then point at where their bodies really land. Readers see only
// what was written: call flushAppendSession before a board's list is loaded for counts.
struct AppendSession;

struct AppendSessionDeleter {
    void operator()(AppendSession* session) const;
};
using AppendSessionPtr = std::unique_ptr<AppendSession, AppendSessionDeleter>;

// SessionNote::Kept (the sort): before a board's first message the session adds the
// board and where its files end to the note <messageDir>filing.note; the note is removed
// when the session closes, and a session that failed first cuts its boards back to their
// last complete record. A note left by a kill is worked off by recoverStore. One noting
// session per store at a time.
enum class SessionNote { None, Kept };

// Opens a session on `messageDir` (which must exist).
AppendSessionPtr openAppendSession(const std::string& messageDir,
                                   SessionNote note = SessionNote::None);

// Files one message into `board`: appends `body` to <boardId>.dat and the record to
// <boardId>.inx, with bodyOffset = the body file's length before the append and
// bodyLength = body.size() (whatever record.bodyLength said). False on a write error or
// when the body file would outgrow 32-bit offsets; nothing of the message is then in the
// index. True means the message is in the session's buffers: should writing them fail
// later, that board's buffered messages are dropped (never an index entry without its
// body), the board takes no more messages, and flush/close report false.
bool appendMessage(AppendSession& session, Board& board, const IndexRecord& record,
                   std::string_view body, ArrivalUpdate update = ArrivalUpdate::SetLastArrival);

// Writes everything buffered (files stay open). False on a write error.
bool flushAppendSession(AppendSession& session);

// Flushes and closes every file. False when any write failed during the session.
bool closeAppendSession(AppendSessionPtr session);

// One message without a session: open, append, close.
bool appendMessage(const std::string& messageDir, Board& board, const IndexRecord& record,
                   std::string_view body, ArrivalUpdate update = ArrivalUpdate::SetLastArrival);

// --- compaction -----------------------------------------------------------------------

enum class CompactionResult {
    Compacted,  // files replaced by the kept records (or deleted when none was kept)
    NoFiles,    // the board has no index file
    Failed,     // "Ein Fehler trat auf" shown; the board's files are as before
};

// Removes the records in list.deleteMark from the board's files. Releases the list first
// (written back when dirty) and marks the board countsStale; reloading is the caller's
// task. The new files are written beside the old ones and renamed into place, so that an
// interruption at any moment leaves a loadable board (see compaction.cpp).
CompactionResult compactCurrentBoard(Ui& ui, MessageList& list, Board& board);

// --- opening a store -------------------------------------------------------------------

// Brings the store of one box back into a consistent state after an interruption (a
// kill, a full disk). Only the process that holds the data directory's lock calls it,
// once when it opens the box's store, before anything reads or writes there; readers
// never change a file. One pass over the message directory finds what needs work:
//   - an interrupted compaction is completed or discarded (see compaction.cpp);
//   - every board an interrupted filing was writing (its note, see openAppendSession)
//     is cut back to the end of its last complete record, index and body file in step;
//   - table.nextBoardId passes every id whose files exist, so that an id handed out by a
//     filing whose board list was never saved is not handed out again;
//   - board files that no board of the table names become boards named
//     orphanBoardName(id) (their ids are added to `attached` when given).
// True when the table changed (the caller saves the board list).
bool recoverStore(const std::string& messageDir, BoardTable& table,
                  std::vector<std::uint32_t>* attached = nullptr);

// --- checking a store ------------------------------------------------------------------

// One inconsistency checkStore found.
struct StoreInconsistency {
    enum class Kind {
        UnnamedFiles,           // board files whose id no board names (boardId)
        DuplicateId,            // a second board with the same id (board)
        IdNotHandedOut,         // an id at or beyond nextBoardId, or a damaged one (board)
        InterruptedFiling,      // a filing note: a sort was cut short
        InterruptedCompaction,  // files of a compaction beside the board's (boardId)
        DamagedIndex,           // the index ends in a cut-off or impossible entry (board)
        BodyMissing,            // an index entry points beyond the body file (board, record)
    };
    Kind kind = Kind::UnnamedFiles;
    std::uint32_t boardId = 0;
    int board = -1;  // index in the table, when a board is concerned
    int record = 0;  // the entry concerned (1-based)
};

// Every inconsistency of the store against `table`, found by reading only (the board
// files under the shared store lock, never a body): the index of each board against its
// body file, files no board names, the ids, and what an interruption left for the
// opening pass (recoverStore) to put right.
std::vector<StoreInconsistency> checkStore(const std::string& messageDir, const BoardTable& table);

// The name of a board made for files whose board the list no longer names.
inline constexpr std::string_view ORPHAN_BOARD_PREFIX = "/VERWAIST/";
std::string orphanBoardName(std::uint32_t boardId);

// The ids of board files (any suffix: leftovers of a compaction too) in `messageDir`
// that no board of `table` names, in ascending order. Reads the directory only.
std::vector<std::uint32_t> unnamedBoardFiles(const std::string& messageDir,
                                             const BoardTable& table);

}  // namespace lv
