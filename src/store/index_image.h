// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of an open index file as a message list holds them.

#include <cstddef>
#include <string>
#include <string_view>

namespace lv::store {

enum class ReadStatus;

// The file is mapped privately: its pages come straight from the page cache, and a
// change (a record's flags) copies only the page it falls in, never the file. Nothing
// rewrites an index file's bytes in place or shortens it (a replacement is renamed over
// it), so the mapping keeps the bytes of the moment it was made. Where mapping fails the
// file is read into memory instead.
class IndexImage {
  public:
    IndexImage() = default;
    ~IndexImage();
    IndexImage(IndexImage&& other) noexcept;
    IndexImage& operator=(IndexImage&& other) noexcept;
    IndexImage(const IndexImage&) = delete;
    IndexImage& operator=(const IndexImage&) = delete;

    // Replaces the bytes with the file's from its start to its end.
    ReadStatus load(int fd);

    std::string_view view() const { return {data_, size_}; }
    char* data() { return data_; }
    std::size_t size() const { return size_; }

  private:
    void release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::string copy_;
};

}  // namespace lv::store
