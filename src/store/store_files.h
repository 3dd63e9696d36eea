// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File helpers of the store: whole-file reads and atomic replacement. Internal to
// src/store.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/messages.h"

namespace lv::store {

enum class ReadStatus { Ok, Missing, Error };

// Reads the whole file into `out` (cleared first).
ReadStatus readWholeFile(const std::string& path, std::string& out);

bool fileExists(const std::string& path);
// Size in bytes, or -1 when the file is missing.
std::int64_t fileSize(const std::string& path);
// Removes the file; true when it is gone afterwards (also when it never existed).
bool removeFile(const std::string& path);

// Writes `path + ".tmp"`, flushes it to the disk and renames it over `path`, then syncs
// the directory. On failure the temporary file is removed and `path` is unchanged.
bool replaceFileAtomically(const std::string& path, std::string_view bytes);

// rename(2) followed by a sync of the target's directory.
bool renameDurably(const std::string& from, const std::string& to);

// Flushes a file's data to the disk (fsync on a freshly opened descriptor).
bool syncFile(const std::string& path);
void syncDirectoryOf(const std::string& path);

// Copies `path` to `path + ".bak"` (overwriting).
bool copyToBackup(const std::string& path);

}  // namespace lv::store

namespace lv::store {

// Files of a compaction in progress, beside the board's own files (see compaction.cpp).
std::string pendingIndexPath(const std::string& messageDir, std::uint32_t boardId);
std::string pendingBodyPath(const std::string& messageDir, std::uint32_t boardId);

// Completes or discards a compaction that was interrupted (see compaction.cpp). Only
// the process that holds the data directory's lock calls it.
void recoverBoardFiles(const std::string& messageDir, std::uint32_t boardId);
void removePendingFiles(const std::string& messageDir, std::uint32_t boardId);

// A compaction of this process committed (step 2) but could not rename its index: the
// board's next use here completes it (finishCompaction, cheap for every other board).
void noteUnfinishedCompaction(const std::string& messageDir, std::uint32_t boardId);
void finishCompaction(const std::string& messageDir, std::uint32_t boardId);

// Opens the index that belongs to the board's body file (the pending one of a compaction
// that committed but did not rename it yet); -1 with errno when there is none. Called
// with the store lock held.
int openCurrentIndex(const std::string& messageDir, std::uint32_t boardId);

// The note of the boards a filing is writing (see SessionNote): one line per board, its
// id and the lengths of its index and body file before the filing wrote to it.
inline constexpr const char* FILING_NOTE_FILE = "filing.note";

// Adds a board to the note, opening it (`noteFd` < 0) first. False when it could not be
// written.
bool noteBoardBeingWritten(int& noteFd, const std::string& messageDir, std::uint32_t boardId,
                           std::uint64_t indexLength, std::uint64_t bodyLength);

// Cuts every board in the note back to the end of its last complete record (index and
// body file in step) and removes the note; the note stays when a board could not be
// cut. True when there was nothing left to do.
bool cutBackNotedBoards(const std::string& messageDir);

// Whether the compaction keeps the entry with this number in file order (and these bytes).
using KeepRecord = std::function<bool(int number, std::string_view record)>;

// The compaction of a board's files as they are on the disk (its list need not be
// loaded; a loaded one must be released first): the entries `keep` takes are copied with
// their bodies into new files a block at a time, which then replace the board's files by
// the protocol of compaction.cpp. `removed` tells how many entries were left out. Marks
// the board countsStale; "Ein Fehler trat auf" is shown when it fails.
CompactionResult compactBoardFiles(Ui& ui, const std::string& messageDir, Board& board,
                                   const KeepRecord& keep, int& removed);

// Counts the replacements and removals of board files in this process (compaction, board
// deletion), so that open append sessions check their descriptors only after one.
std::uint64_t boardFilesGeneration();
void boardFilesReplaced();

}  // namespace lv::store

namespace lv::store {

// Reads the whole file behind `fd` from its start into `out` (cleared first).
ReadStatus readWholeFd(int fd, std::string& out);

// A file opened for reading; the descriptor is closed with the object.
class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// The lock file of a message directory, beside the board files.
inline constexpr const char* STORE_LOCK_FILE = "store.lock";

// The store's own lock (flock on <messageDir>store.lock). Readers in other processes
// (lorivane-cli list, boards, show run while the program holds the data directory's
// lock) take it shared only while they open a board's files and read its index; the
// writer takes it exclusive only while it renames, truncates, deletes or appends index
// entries. So a reader never pairs an index with a body file of another moment, nor reads
// a half-written entry, and a reader that stops (a pager on its output) never blocks the
// writer for long. Within one process the lock nests, from any thread: a request while
// the process holds it (for the same spelling of messageDir) adds to that hold (a shared
// hold is raised to exclusive), and the lock is released with the last one. When the lock file
// cannot be opened (a read-only directory) the holder goes on without it.
class StoreLock {
  public:
    enum class Mode { Shared, Exclusive };
    StoreLock(const std::string& messageDir, Mode mode);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

  private:
    std::string path_;
};

}  // namespace lv::store
