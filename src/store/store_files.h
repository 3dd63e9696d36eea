#pragma once
// File helpers of the store: whole-file reads and atomic replacement. Internal to
// src/store.

#include <cstdint>
#include <string>
#include <string_view>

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

// Writes all of `bytes` to the descriptor, retrying short writes.
bool writeAll(int fd, std::string_view bytes);

// Copies `path` to `path + ".bak"` (overwriting).
bool copyToBackup(const std::string& path);

}  // namespace lv::store

namespace lv::store {

// Files of a compaction in progress, beside the board's own files (see compaction.cpp).
std::string pendingIndexPath(const std::string& messageDir, std::uint32_t boardId);
std::string pendingBodyPath(const std::string& messageDir, std::uint32_t boardId);

// Counts the replacements and removals of board files in this process (compaction, board
// deletion), so that open append sessions check their descriptors only after one.
std::uint64_t boardFilesGeneration();
void boardFilesReplaced();

}  // namespace lv::store
