// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The positional value lines of the settings files, and how those files are read and
// replaced. Used by the settings loaders and writers only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lv {

// Reads values one line each. The first fault (missing line, a line that is not a
// number in range) sets failed; every later read fails too, and a failed read leaves
// its target unchanged.
struct ValueReader {
    std::string_view bytes;
    std::size_t pos = 0;
    bool failed = false;
};

bool atEnd(const ValueReader& r);
// A text line; a line that is not valid UTF-8 is taken as CP1252.
bool readText(ValueReader& r, std::string& out);
bool readInt16(ValueReader& r, int& out);
bool readInt32(ValueReader& r, std::int32_t& out);
bool readByte(ValueReader& r, int& out);
// An int32 line taken as 32 bits: a negative number has bit 31 set.
bool readBits(ValueReader& r, std::uint32_t& out);
// Any non-zero number is true.
bool readBoolean(ValueReader& r, bool& out);
// Exactly n bytes, whatever they are, with no line end after them.
bool readRawBytes(ValueReader& r, std::size_t n, std::string& out);

struct ValueWriter {
    std::string bytes;
};

// CR and LF inside a value would shift every later line, so they become blanks.
void writeText(ValueWriter& w, std::string_view text);
void writeNumber(ValueWriter& w, std::int64_t value);
// Values outside the kind's range are clamped into it, so the file always loads again.
void writeInt16(ValueWriter& w, int value);
void writeByte(ValueWriter& w, int value);
void writeBits(ValueWriter& w, std::uint32_t bits);
void writeBoolean(ValueWriter& w, bool value);
void writeRawBytes(ValueWriter& w, std::string_view bytes);

inline constexpr unsigned SETTINGS_FILE_MODE = 0600;

// The whole file; false when it is missing or cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes);
// Writes <path>.tmp (mode 0600), flushes it to disk and renames it over path. On any
// failure path is left as it was and false is returned.
bool replaceFileAtomically(const std::string& path, std::string_view bytes);
// Copies path to <path>.bak the same way; true when there was nothing to copy.
bool backupFile(const std::string& path);

}  // namespace lv
