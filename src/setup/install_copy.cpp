// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/install_copy.h"
#include "system/services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace lv {

namespace {

// Copies one installation file by way of a temporary file beside the target. installFile checks
// source and target, copyBytes moves the content in pieces, and a rename puts the finished copy in
// place; a failure before that leaves an existing target as it was. Fd closes its descriptor on
// every return path unless it holds -1.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

bool copyBytes(int from, int to) {
    std::vector<char> piece(INSTALL_COPY_PIECE);
    for (;;) {
        ssize_t n = ::read(from, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!writeAll(to, std::string_view(piece.data(), static_cast<std::size_t>(n)))) {
            return false;
        }
    }
}

}  // namespace

CopyOutcome installFile(const std::string& source, const std::string& target, bool overwrite,
                        std::string& error) {
    struct stat st;
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "Quelle fehlt";
        return CopyOutcome::Failed;
    }
    struct stat existing;
    // lstat does not follow links, so even a symbolic link that points nowhere counts as existing
    // and is kept.
    if (::lstat(target.c_str(), &existing) == 0 && !overwrite) {
        return CopyOutcome::Kept;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    if (ec) {
        error = "Verzeichnis nicht angelegt: " + ec.message();
        return CopyOutcome::Failed;
    }
    const std::string temporary = target + ".setup-neu";
    Fd in, out;
    in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    out.fd = createAsideFile(temporary, 0600);
    // The mode is set with fchmod because the umask does not affect it, and the data is flushed
    // before the rename can make it visible.
    bool ok = in.fd >= 0 && out.fd >= 0 && copyBytes(in.fd, out.fd) &&
              ::fchmod(out.fd, st.st_mode & 07777) == 0 && ::fsync(out.fd) == 0;
    if (out.fd >= 0) {
        // close stands first so that it runs even after a failure; the -1 then keeps the
        // destructor from closing the descriptor again.
        ok = ::close(out.fd) == 0 && ok;
        out.fd = -1;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) == 0) {
        return CopyOutcome::Copied;
    }
    error = std::strerror(errno);
    ::unlink(temporary.c_str());
    return CopyOutcome::Failed;
}

}  // namespace lv
