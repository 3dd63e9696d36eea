// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files inside text messages: UUencoding into text.txt, and finding and decoding the
// first UUencoded or Base64 file of a message.

#include <string>
#include <string_view>

#include "app/app.h"

namespace lv {

// Bytes per UU data line.
inline constexpr std::size_t UU_LINE_BYTES = 45;
// Characters of a Base64 line that are used.
inline constexpr std::size_t BASE64_LINE_CHARS = 76;

// The text appended to text.txt: an empty line, "begin 666 " + name, one line per 45
// bytes, "end"; CR LF line ends; a 6-bit 0 is a blank.
std::string uuencodeText(std::string_view name, std::string_view data);

struct DecodedAttachment {
    enum class Kind { None, Uu, Base64 };
    Kind kind = Kind::None;
    std::string name;  // as the message gives it, upper-cased
    std::string data;
};

// Scans the body for the first UU begin line or Base64 part with a file name and decodes
// it. Reads only within `body`.
DecodedAttachment decodeAttachmentText(std::string_view body);

// A name from a message as a bare file name: the part after the last '/' or '\', every
// character but A-Z a-z 0-9 . - _ as '_', no leading dots; "DATEI" when nothing is left.
std::string safeAttachmentName(std::string_view name);

// The "&UUEncode" button: chooses a file and appends it UUencoded to text.txt.
void uuencodeIntoText(App& app);

// "UU&Decode/Base64": decodes the first file of the message being read. Silent writes
// into dataPath + "decoded/" without asking; otherwise a save dialog asks. Returns the
// path written, empty when nothing was written.
std::string decodeAttachment(App& app, bool silent);

// Where silent decoding writes: never the data directory itself.
inline constexpr const char* DECODED_DIRECTORY = "decoded/";

}  // namespace lv
