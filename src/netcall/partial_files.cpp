// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/partial_files.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace lv {
namespace {

namespace fs = std::filesystem;

// Stores and reads back a one-line note beside each partial and moves or removes the two together.
// noteAnnouncement writes the line and announcementOf parses it strictly, so a damaged note counts
// as none. sameFile compares two announcements, and setPartialAside takes its target from
// freePathIn. Paths are joined by plain concatenation, so a directory passed in must end with '/'.
constexpr char MISSING = '-';
// A note holds two numbers and a blank; anything longer is not one of ours.
constexpr std::size_t NOTE_LIMIT = 64;

std::string notePath(const std::string& resumeDir, const std::string& name) {
    return resumeDir + name + ANNOUNCEMENT_SUFFIX;
}

// A length of 1200 without a date makes the note "1200 -".
std::string field(const std::optional<std::uint64_t>& value) {
    return value ? std::to_string(*value) : std::string(1, MISSING);
}

// One field of a note: digits, or MISSING alone.
bool parseField(std::string_view text, std::optional<std::uint64_t>& value) {
    if (text.size() == 1 && text[0] == MISSING) {
        value.reset();
        return true;
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first character that is no digit, so the end check rejects "12x"; a
    // number beyond 64 bits sets the error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    value = number;
    return true;
}

}  // namespace

bool sameFile(const Announcement& a, const Announcement& b) {
    // Equality alone would also hold for two announcements that both lack a length or date.
    return a.length && a.date && a == b;
}

bool noteAnnouncement(const std::string& resumeDir, const std::string& name,
                      const Announcement& announced) {
    std::ofstream out(notePath(resumeDir, name), std::ios::binary | std::ios::trunc);
    out << field(announced.length) << ' ' << field(announced.date) << '\n';
    // Flushed first, so that an error in writing the buffered text shows in the stream state.
    out.flush();
    return static_cast<bool>(out);
}

std::optional<Announcement> announcementOf(const std::string& resumeDir, const std::string& name) {
    std::ifstream in(notePath(resumeDir, name), std::ios::binary);
    std::string text;
    // Stops one character past the limit, enough to tell that a note is too long.
    for (std::istreambuf_iterator<char> c(in), end; c != end && text.size() <= NOTE_LIMIT; ++c) {
        text += *c;
    }
    const std::size_t blank = text.find(' ');
    // The newline is written last, so a note cut short lacks it; a missing file gives empty text.
    if (text.size() > NOTE_LIMIT || text.empty() || text.back() != '\n' ||
        blank == std::string::npos) {
        return std::nullopt;
    }
    const std::string_view whole(text.data(), text.size() - 1);
    Announcement announced;
    if (!parseField(whole.substr(0, blank), announced.length) ||
        !parseField(whole.substr(blank + 1), announced.date)) {
        return std::nullopt;
    }
    return announced;
}

void dropAnnouncement(const std::string& resumeDir, const std::string& name) {
    std::error_code error;
    fs::remove(notePath(resumeDir, name), error);
}

void dropPartial(const std::string& resumeDir, const std::string& name) {
    std::error_code error;
    fs::remove(resumeDir + name, error);
    dropAnnouncement(resumeDir, name);
}

std::string setPartialAside(const std::string& resumeDir, const std::string& name) {
    const std::string aside = resumeDir + ASIDE_DIR_NAME;
    std::error_code error;
    fs::create_directories(aside, error);
    const std::string target = freePathIn(aside, name, ASIDE_NAME_VARIANTS);
    if (error || target.empty()) {
        return {};
    }
    fs::rename(resumeDir + name, target, error);
    if (error) {
        return {};
    }
    // The result is not looked at: the partial has already moved, with or without a note.
    fs::rename(notePath(resumeDir, name), target + ANNOUNCEMENT_SUFFIX, error);
    return target;
}

std::string freePathIn(const std::string& dir, const std::string& name, int variants) {
    std::error_code error;
    std::string path = dir + name;
    for (int k = 1; fs::exists(fs::symlink_status(path, error)) && k <= variants; ++k) {
        path = dir + name + "." + std::to_string(k);
    }
    // The loop can end on a last variant it has not checked: with 2 variants, a taken ".1" leads
    // to ".2" untested.
    return fs::exists(fs::symlink_status(path, error)) ? std::string() : path;
}

}  // namespace lv
