// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/maildir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "store/boards.h"
#include "system/services.h"

namespace lv {
namespace {

// Writes messages into a Maildir++ tree in two stages, so that a mail reader sees only finished
// files. openFolder sets the target folder, reserve hands out numbers, and write puts each message
// into tmp/. Then adopt queues the file for commit, which renames it, or drop removes it. Since
// write, adopt and drop rebuild the path from the open folder and the number, the folder must not
// change between them; queued entries carry their own folder.
std::string escapedLevel(std::string_view level) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (char c : level) {
        // Without the cast a byte above 0x7F could be negative and index HEX before its start.
        const auto b = static_cast<unsigned char>(c);
        if (c == '.' || c == '/' || c == '%' || b < 0x20 || b >= 0x7F) {
            out += '%';
            // A "." is 0x2E, so it becomes "%2E"; as "%" is escaped too, no two levels give the
            // same text.
            out += HEX[b >> 4];
            out += HEX[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// The host part of a unique name: "/" and ":" would break the name, so they are
// written as the octal escapes the format gives.
std::string hostName() {
    char host[256] = {};
    // One byte less than the zeroed buffer, so a cut name still ends in '\0'.
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return "localhost";
    std::string out;
    for (const char* p = host; *p != '\0'; ++p) {
        if (*p == '/')
            out += "\\057";
        else if (*p == ':')
            out += "\\072";
        else
            out += *p;
    }
    return out;
}

bool makeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string infoSuffix(MaildirFlags f) {
    std::string info = ":2,";
    if (f.flagged)
        info += 'F';
    if (f.replied)
        info += 'R';
    if (f.seen)
        info += 'S';
    return info;
}

}  // namespace

std::string maildirFolderName(std::string_view boardName, bool privateMailbox) {
    if (privateMailbox)
        return "";
    const std::string name = boardNameText(boardName);
    std::string_view rest = name;
    if (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    else
        return "." + escapedLevel(rest);  // a name outside the tree is one level
    // "/A.B/C" gives ".A%2EB", then ".C": only the dots added here separate levels.
    std::string folder;
    while (true) {
        const std::size_t slash = rest.find('/');
        folder += "." + escapedLevel(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return folder;
}

MaildirWriter::MaildirWriter(std::string root) : root_(std::move(root)), host_(hostName()) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    started_ = now.tv_sec;
    startedMicros_ = now.tv_usec;
}

bool MaildirWriter::openFolder(const std::string& folder) {
    const std::string dir = root_ + folder + (folder.empty() ? "" : "/");
    std::error_code error;
    std::filesystem::create_directories(root_, error);
    if (!makeDirectory(root_) || (!folder.empty() && !makeDirectory(dir)))
        return false;
    for (const char* sub : {"tmp", "new", "cur"})
        if (!makeDirectory(dir + sub))
            return false;
    if (!folder.empty() && !fileExistsLong(dir + "maildirfolder")) {
        const int fd =
            ::open((dir + "maildirfolder").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    // Set last, so a failed call leaves the former folder as the target.
    folder_ = dir;
    return true;
}

unsigned long long MaildirWriter::reserve(std::size_t count) {
    // On a new writer reserve(3) returns 1 for the numbers 1 to 3, and the next call returns 4.
    const unsigned long long first = sequence_ + 1;
    sequence_ += count;
    return first;
}

std::string MaildirWriter::temporaryPath(unsigned long long sequence) const {
    return folder_ + "tmp/" + std::to_string(started_) + ".M" + std::to_string(startedMicros_) +
           "P" + std::to_string(::getpid()) + "Q" + std::to_string(sequence) + "." + host_;
}

bool MaildirWriter::write(unsigned long long sequence, std::string_view bytes) const {
    const std::string path = temporaryPath(sequence);
    // O_EXCL refuses a name already taken; that early return leaves the other file alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    // close comes first in the expression, so it also runs after a failed write, and its own error
    // counts.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

void MaildirWriter::adopt(unsigned long long sequence, MaildirFlags flags) {
    const std::string path = temporaryPath(sequence);
    // The 4 is the length of "tmp/", which leaves the bare file name.
    pending_.push_back({folder_, path.substr(folder_.size() + 4), flags});
}

void MaildirWriter::drop(unsigned long long sequence) const {
    ::unlink(temporaryPath(sequence).c_str());
}

std::size_t MaildirWriter::commit() {
    // One flush of the whole file system instead of one per message file.
    const int rootFd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd >= 0) {
        ::syncfs(rootFd);
        ::close(rootFd);
    }
    bool ok = true;
    std::size_t moved = 0;
    std::set<std::string> touched;
    for (const Pending& p : pending_) {
        const std::string from = p.folder + "tmp/" + p.name;
        // Names in new/ carry no flags, so a message that is replied but not seen goes to cur/
        // with ":2,R".
        const bool unread = !p.flags.seen && !p.flags.replied && !p.flags.flagged;
        const std::string to =
            unread ? p.folder + "new/" + p.name : p.folder + "cur/" + p.name + infoSuffix(p.flags);
        // After one failure no further rename is tried: if the third of five fails, two are moved
        // and three unlinked.
        if (!ok || ::rename(from.c_str(), to.c_str()) != 0) {
            ok = false;
            ::unlink(from.c_str());
            continue;
        }
        ++moved;
        touched.insert(p.folder + (unread ? "new" : "cur"));
    }
    // The renames are changes to the directories, so these are flushed too, each one once thanks
    // to the set.
    for (const std::string& dir : touched) {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    pending_.clear();
    return moved;
}

// Reaches only adopted messages, in whatever folders; one written but not adopted needs drop.
void MaildirWriter::discard() {
    for (const Pending& p : pending_) ::unlink((p.folder + "tmp/" + p.name).c_str());
    pending_.clear();
}

}  // namespace lv
