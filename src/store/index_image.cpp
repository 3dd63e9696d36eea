// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/index_image.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <utility>

#include "store/store_files.h"

namespace lv::store {

IndexImage::~IndexImage() {
    release();
}

IndexImage::IndexImage(IndexImage&& other) noexcept {
    *this = std::move(other);
}

IndexImage& IndexImage::operator=(IndexImage&& other) noexcept {
    if (this != &other) {
        release();
        mapped_ = std::exchange(other.mapped_, false);
        size_ = std::exchange(other.size_, 0);
        copy_ = std::move(other.copy_);
        data_ = mapped_ ? std::exchange(other.data_, nullptr) : copy_.data();
        other.data_ = nullptr;
        other.copy_.clear();
    }
    return *this;
}

void IndexImage::release() {
    if (mapped_) {
        ::munmap(data_, size_);
    }
    mapped_ = false;
    data_ = nullptr;
    size_ = 0;
    copy_.clear();
}

ReadStatus IndexImage::load(int fd) {
    release();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return ReadStatus::Error;
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto length = static_cast<std::size_t>(st.st_size);
        // Populated at once: one call sets up the page tables that a walk over the
        // records would otherwise fault in page by page. Mapped read-only first, since
        // populating a writable private mapping would copy every page; writing is
        // allowed afterwards.
        void* at = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (at != MAP_FAILED && ::mprotect(at, length, PROT_READ | PROT_WRITE) != 0) {
            ::munmap(at, length);
            at = MAP_FAILED;
        }
        if (at != MAP_FAILED) {
            data_ = static_cast<char*>(at);
            size_ = length;
            mapped_ = true;
            return ReadStatus::Ok;
        }
    }
    const ReadStatus read = readWholeFd(fd, copy_);
    data_ = copy_.data();
    size_ = copy_.size();
    return read;
}

}  // namespace lv::store
