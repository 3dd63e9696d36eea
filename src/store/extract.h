// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a message body to a file of its own (Auslagern): the file name made from the
// subject, a name made unique in its directory, and the body bytes that go into the file.

#include <cstddef>
#include <string>
#include <string_view>

#include "store/messages.h"

namespace lv {

// Characters of the subject kept before the extension, and characters of the extension.
inline constexpr std::size_t EXTRACT_NAME_STEM = 40;
inline constexpr std::size_t EXTRACT_NAME_EXTENSION = 3;
// Longest stem a name made unique keeps in front of its counter digits.
inline constexpr std::size_t UNIQUE_NAME_STEM = 100;

// The name proposed for a subject: up to 40 characters before its last '.', cleaned with
// sanitizeFileName, '.', and up to 3 cleaned characters after the dot; without a dot the
// cleaned subject cut to 40 characters + ".txt". An empty stem becomes "noname", so the
// result is never a hidden file and never holds '/' or "..".
std::string derivedExtractName(std::string_view subject);

// `name` itself when directory + name does not exist; otherwise the first free candidate
// of the counter rule: the counter's digits go in front of the last '.', and each attempt
// keeps the digits of the earlier ones (a.txt, a0.txt, a01.txt, ...). A name without a dot
// takes the digits at its end.
std::string uniqueFileName(const std::string& directory, std::string_view name);

// The bytes of record n that an extraction writes: the body, for a binary message
// without its leading commentLength bytes of comment. What the body file does not hold
// (missing file, offset beyond its end) is left out.
std::string extractedBody(const MessageList& list, int n, bool binary);

}  // namespace lv
