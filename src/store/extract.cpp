// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/extract.h"

#include <algorithm>

#include "system/services.h"

namespace lv {

// Derives the name and the bytes for a message saved as a file. The subject gives a proposed name,
// a loop alters a name until the directory holds none like it, and the body is read through the
// list's record fields. No file is created here, so a name is free only as of the check.
std::string derivedExtractName(std::string_view subject) {
    const std::size_t dot = subject.rfind('.');
    std::string stem;
    std::string extension;
    if (dot == std::string_view::npos) {
        stem = sanitizeFileName(subject).substr(0, EXTRACT_NAME_STEM);
        extension = ".txt";
    } else {
        stem = sanitizeFileName(subject.substr(0, std::min(dot, EXTRACT_NAME_STEM)));
        extension = "." + sanitizeFileName(subject.substr(dot + 1, EXTRACT_NAME_EXTENSION));
    }
    if (stem.empty()) {
        // A subject of "." gives "noname.txt".
        return extension == "." ? "noname.txt" : "noname" + extension;
    }
    return stem + extension;
}

std::string uniqueFileName(const std::string& directory, std::string_view name) {
    std::string candidate(name);
    for (unsigned counter = 0; fileExistsLong(directory + candidate); ++counter) {
        const std::string digits = std::to_string(counter);
        std::size_t dot = candidate.rfind('.');
        if (dot == std::string::npos) {
            dot = candidate.size();
        }
        // The stem shrinks to make room for the digits: 120 characters are cut to 99 before "0".
        const std::size_t keep =
            std::min(dot, UNIQUE_NAME_STEM > digits.size() ? UNIQUE_NAME_STEM - digits.size() : 0);
        candidate = candidate.substr(0, keep) + digits + candidate.substr(dot);
    }
    return candidate;
}

std::string extractedBody(const MessageList& list, int n, bool binary) {
    std::uint32_t offset = recordBodyOffset(list, n);
    std::uint32_t length = recordBodyLength(list, n);
    // Capped so the subtraction cannot wrap: comment 80 with length 50 leaves 0 bytes.
    if (binary) {
        const std::uint32_t comment = std::min(recordCommentLength(list, n), length);
        offset += comment;
        length -= comment;
    }
    std::string body;
    if (length != 0) {
        readMessageBody(list.messageDir, list.boardId, offset, length, body);
    }
    return body;
}

}  // namespace lv
