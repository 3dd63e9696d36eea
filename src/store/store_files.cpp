// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/store_files.h"
#include "platform/huge_pages.h"
#include "system/services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace lv::store {

namespace {

// Owns one descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same number twice.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        // Forgotten before the close, so that the destructor does not close the number again, even
        // when close reports an error.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // Keeps the slash, so that a file in the root directory gives "/" rather than an empty path.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

}  // namespace

ReadStatus readWholeFile(const std::string& path, std::string& out) {
    out.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Error;
    }
    return readWholeFd(fd.get(), out);
}

ReadStatus readWholeFd(int fd, std::string& out) {
    out.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return ReadStatus::Error;
    }
    out.clear();
    out.shrink_to_fit();
    out.reserve(static_cast<std::size_t>(st.st_size));
    // Called between reserve and resize: the buffer is allocated by then, and resize is what first
    // fills it.
    preferHugePages(out.data(), out.capacity());
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    char more[65536];
    while (true) {
        // Into the string while it has room; then into a buffer of its own, so that a
        // file that did not grow since fstat is not copied into a larger string.
        const bool room = done < out.size();
        // pread names its position, so reading starts at byte 0 whatever the descriptor's offset
        // is and leaves that offset alone. With 100 bytes from fstat and 130 in the file, the
        // first 100 land in the string and the other 30 go through the buffer.
        const ssize_t n =
            room ? ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done))
                 : ::pread(fd, more, sizeof more, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            out.resize(done);
            return ReadStatus::Error;
        }
        if (n == 0) {
            break;
        }
        if (!room) {
            out.append(more, static_cast<std::size_t>(n));
        }
        done += static_cast<std::size_t>(n);
    }
    // Cuts off the zeroes left by resize when the file ended before the size fstat gave.
    out.resize(done);
    return ReadStatus::Ok;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::int64_t fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void syncDirectoryOf(const std::string& path) {
    Fd dir(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

bool syncFile(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

bool renameDurably(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    syncDirectoryOf(to);
    return true;
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string temp = path + ".tmp";
    Fd fd(createAsideFile(temp, 0644));
    if (fd.get() < 0) {
        return false;
    }
    const bool written = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    // close stands first in the test so that it runs even after a failed write. The fsync above
    // must precede the rename, or a crash could leave the path naming a file whose data never
    // reached the disk.
    if (!fd.close() || !written || !renameDurably(temp, path)) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool copyToBackup(const std::string& path) {
    std::string bytes;
    if (readWholeFile(path, bytes) != ReadStatus::Ok) {
        return false;
    }
    // Goes through the atomic replacement, so a failed copy leaves an earlier backup as it was.
    return replaceFileAtomically(path + ".bak", bytes);
}

}  // namespace lv::store
