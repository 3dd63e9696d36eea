// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/export_record.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include "settings/settings_file.h"
#include "system/services.h"

namespace lv {
namespace {

// One record line holds no line end and no TAB inside its parts.
std::string field(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return out;
}

}  // namespace

std::string exportKey(std::string_view boardName, const IndexRecord& record,
                      std::string_view recordBytes) {
    std::string key = field(boardName) + "\t";
    if (!record.messageId.empty())
        return key + field(record.messageId);
    // Without a message id: what stays the same while the store keeps the message (its
    // fields without the body offset and the flags).
    std::string identity(recordBytes);
    for (std::size_t i = RECORD_BODY_OFFSET; i < RECORD_BODY_OFFSET + 4 && i < identity.size(); ++i)
        identity[i] = '\0';
    for (std::size_t i = RECORD_FLAGS; i < RECORD_FLAGS + 2 && i < identity.size(); ++i)
        identity[i] = '\0';
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest,
                       reinterpret_cast<const unsigned char*>(identity.data()), identity.size(),
                       nullptr, 0);
    char hex[2 * sizeof digest + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return key + "#" + hex;
}

ExportRecord::ExportRecord(std::string path) : path_(std::move(path)) {
    std::string bytes;
    if (fileExistsLong(path_))
        readable_ = readWholeFile(path_, bytes);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();  // cut off by a crash: names no message, which goes out again
        if (end > pos)
            keys_.insert(bytes.substr(pos, end - pos));
        pos = end + 1;
    }
}

void ExportRecord::add(std::string key) {
    const auto [at, added] = keys_.insert(std::move(key));
    if (added)
        pending_.append(*at).append("\n");
}

bool ExportRecord::save() {
    if (pending_.empty())
        return true;
    const int fd =
        ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, pending_) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        pending_.clear();
    return ok;
}

}  // namespace lv
