// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Header fields of an Internet message (RFC 5322) from UTF-8 text: unstructured values
// folded or written as RFC 2047 encoded words, addresses, dates and parameters.

#include <cstddef>
#include <string>
#include <string_view>

#include "store/timestamp.h"

namespace lv {

// A header line is folded after this many characters where the value allows it; no
// line ever exceeds the hard limit of RFC 5322 (998 characters before the line end).
inline constexpr std::size_t HEADER_SOFT_LINE = 78;
inline constexpr std::size_t HEADER_HARD_LINE = 998;
// Bytes of UTF-8 text in one encoded word (60 Base64 characters, 72 with the framing).
inline constexpr std::size_t ENCODED_WORD_BYTES = 45;

// Base64 of `bytes` (the standard alphabet with padding), in lines of 76 characters
// each followed by LF when `lines` is set, else one unbroken line.
std::string base64Text(std::string_view bytes, bool lines);

// "Name: value\n" for an unstructured value in UTF-8. Control characters become
// blanks. A value that is ASCII is folded at blanks; one that holds other characters, a
// word too long for a line, or text that would read as an encoded word is written as
// encoded words (utf-8, B encoding), each on a line of its own.
std::string unstructuredHeader(std::string_view name, std::string_view utf8);
// The same, appended to `out`.
void appendUnstructuredHeader(std::string& out, std::string_view name, std::string_view utf8);

// A mailbox from a ZConnect address "user@host (Real Name)" in UTF-8: the address and,
// when there is one, the name as a phrase ("Real Name" <user@host>, or encoded words
// when it is not ASCII). A local part that is not a dot-atom is quoted.
std::string mailboxText(std::string_view zconnectAddress);

// The RFC 5322 date of an EDA value (YYYYMMDDhhmmss and a zone such as "W+1", "S+2",
// "+5:30"); a value that is not of that form gives the arrival time with the zone
// "-0000" (local time, zone unknown). Sets `utc` to the moment as seconds since 1970.
std::string rfcDate(std::string_view eda, PackedTimestamp arrival, long long& utc);

// A MIME parameter `name="value"` for UTF-8 text: a quoted string when the value is
// ASCII, else the RFC 2231 form name*=utf-8''%XX...
std::string mimeParameter(std::string_view name, std::string_view utf8);

}  // namespace lv
