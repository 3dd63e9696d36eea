// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record an export keeps in its target of the messages it wrote there, so that the
// next export into the same target adds only the others. A message is named by its
// board and its message id (a message without one by a digest of its stored fields).

#include <string>
#include <string_view>
#include <unordered_set>

#include "store/messages.h"

namespace lv {

// The file name of the record: inside a Maildir, beside an mbox file ("<file>" + it).
inline constexpr std::string_view EXPORT_RECORD_NAME = ".lorivane-export";

// The key of a message of board `boardName` (raw bytes as stored).
std::string exportKey(std::string_view boardName, const IndexRecord& record,
                      std::string_view recordBytes);

class ExportRecord {
  public:
    // Reads the record at `path`; a missing one holds nothing.
    explicit ExportRecord(std::string path);
    // False when the record exists but could not be read: an export would then write
    // everything again.
    bool readable() const { return readable_; }

    bool contains(const std::string& key) const { return keys_.count(key) != 0; }
    std::size_t size() const { return keys_.size(); }
    // Keys added since the last save.
    void add(std::string key);
    // Room for `count` more keys without growing the table on the way.
    void reserve(std::size_t count) { keys_.reserve(keys_.size() + count); }
    // Appends the added keys to the file and flushes it to the disk. False on failure.
    bool save();

  private:
    std::string path_;
    std::unordered_set<std::string> keys_;
    std::string pending_;
    bool readable_ = true;
};

}  // namespace lv
