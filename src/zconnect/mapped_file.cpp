// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lv {

MappedFile::~MappedFile() {
    if (mapping_ != nullptr)
        munmap(mapping_, size_);
}

bool MappedFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // mmap rejects a length of zero, so an empty file succeeds without a mapping and the
    // destructor has nothing to unmap.
    if (ok && st.st_size > 0) {
        void* mapping = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ,
                             MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ok = mapping != MAP_FAILED;
        if (ok) {
            mapping_ = mapping;
            data_ = static_cast<const char*>(mapping);
            size_ = static_cast<std::size_t>(st.st_size);
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace lv
