// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>

#include "platform/encoding.h"
#include "settings/line_reader.h"
#include "system/services.h"

namespace lv {

namespace {

// Turns settings values into lines and back, and moves whole files between memory and disk. The
// number readers go through readNumber, which takes one line at pos and hands any fault to fail;
// the flag set there stays set, so a loader can call many readers in a row and test once at the
// end. The writers append to ValueWriter::bytes, and nothing reaches the disk until
// replaceFileAtomically gets the finished text. Lines carry no names, so the order of calls is the
// format, and loader and writer must agree on it.
bool fail(ValueReader& r) {
    r.failed = true;
    return false;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A decimal number in [low, high]; blanks around it are allowed.
bool readNumber(ValueReader& r, std::int64_t low, std::int64_t high, std::int64_t& out) {
    std::string line;
    if (r.failed || !readLine(r.bytes, r.pos, line)) {
        return fail(r);
    }
    std::string_view v(line);
    while (!v.empty() && isBlank(v.front())) {
        v.remove_prefix(1);
    }
    while (!v.empty() && isBlank(v.back())) {
        v.remove_suffix(1);
    }
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // from_chars stops at the first character it cannot use, so end must have reached the end of
    // the line: "12a" stops after 12 and fails, and so does a line of blanks only. A number too
    // large for 64 bits is reported through ec.
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || value < low ||
        value > high) {
        return fail(r);
    }
    out = value;
    return true;
}

// The new name made by a rename is stored in the directory, so the directory has to be flushed as
// well for it to survive a power loss. Nothing is reported on failure, since the new file is
// already in place by then.
void syncDirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // The slash is kept so that "/b.dat" gives "/" and not an empty name; a path without a slash
    // gives ".".
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool atEnd(const ValueReader& r) {
    return r.pos >= r.bytes.size();
}

bool readText(ValueReader& r, std::string& out) {
    std::string line;
    if (r.failed || !readLine(r.bytes, r.pos, line)) {
        return fail(r);
    }
    out = localTextToUtf8(line);
    return true;
}

bool readInt16(ValueReader& r, int& out) {
    std::int64_t v;
    if (!readNumber(r, std::numeric_limits<std::int16_t>::min(),
                    std::numeric_limits<std::int16_t>::max(), v)) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool readInt32(ValueReader& r, std::int32_t& out) {
    std::int64_t v;
    if (!readNumber(r, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max(), v)) {
        return false;
    }
    out = static_cast<std::int32_t>(v);
    return true;
}

bool readByte(ValueReader& r, int& out) {
    std::int64_t v;
    if (!readNumber(r, 0, 255, v)) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool readBits(ValueReader& r, std::uint32_t& out) {
    std::int32_t v;
    if (!readInt32(r, v)) {
        return false;
    }
    // Wraps modulo 2^32: -1 becomes 0xFFFFFFFF, and writeBits turns that into -1 again.
    out = static_cast<std::uint32_t>(v);
    return true;
}

bool readBoolean(ValueReader& r, bool& out) {
    std::int32_t v;
    if (!readInt32(r, v)) {
        return false;
    }
    out = v != 0;
    return true;
}

bool readRawBytes(ValueReader& r, std::size_t n, std::string& out) {
    // Compares n with what is left instead of adding it to pos, where a huge n could overflow.
    if (r.failed || r.bytes.size() - r.pos < n) {
        return fail(r);
    }
    out.assign(r.bytes.substr(r.pos, n));
    r.pos += n;
    return true;
}

void writeText(ValueWriter& w, std::string_view text) {
    for (char c : text) {
        w.bytes += (c == '\r' || c == '\n') ? ' ' : c;
    }
    w.bytes += "\r\n";
}

void writeNumber(ValueWriter& w, std::int64_t value) {
    w.bytes += std::to_string(value);
    w.bytes += "\r\n";
}

void writeInt16(ValueWriter& w, int value) {
    writeNumber(w, std::clamp<int>(value, std::numeric_limits<std::int16_t>::min(),
                                   std::numeric_limits<std::int16_t>::max()));
}

void writeByte(ValueWriter& w, int value) {
    writeNumber(w, std::clamp(value, 0, 255));
}

void writeBits(ValueWriter& w, std::uint32_t bits) {
    writeNumber(w, static_cast<std::int32_t>(bits));
}

void writeBoolean(ValueWriter& w, bool value) {
    writeNumber(w, value ? -1 : 0);
}

void writeRawBytes(ValueWriter& w, std::string_view bytes) {
    w.bytes += bytes;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; this is no fault, so it is tried
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // bytes still holds what was read before the error, so a caller must go by the result
            // and not by whether bytes is empty.
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
    // Lies beside path because rename works only within one file system.
    const std::string temp = path + ".tmp";
    int fd = createAsideFile(temp, SETTINGS_FILE_MODE);
    if (fd < 0) {
        return false;
    }
    // Beneath a umask that takes more away the mode is set again.
    bool ok = ::fchmod(fd, SETTINGS_FILE_MODE) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close stands first so that it runs even after an earlier failure; its own error counts too,
    // as a write fault may show up only here.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    syncDirectoryOf(path);
    return true;
}

bool backupFile(const std::string& path) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        return true;
    }
    // A .bak from an earlier time is replaced.
    return replaceFileAtomically(path + ".bak", bytes);
}

}  // namespace lv
