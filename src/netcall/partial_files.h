// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Partly received files in the resume directory ("resume<n>/"). Each is kept with the
// announcement it was received under (the length and date of the box's ZFILE), in a note
// beside it, so that a download is continued only with the same file; a partial of
// another file is set aside, never appended to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lv {

// What the box announced of a file: its length and its modification time (seconds since
// 1970); either may be missing.
struct Announcement {
    std::optional<std::uint64_t> length;
    std::optional<std::uint64_t> date;
    bool operator==(const Announcement&) const = default;
};

// The note beside a partial: its name + this. A received name is an 8.3 name with at most
// one ".", so no received file can have a note's name.
inline constexpr const char* ANNOUNCEMENT_SUFFIX = ".info";
// Partials of other files, set aside below the resume directory.
inline constexpr const char* ASIDE_DIR_NAME = "beiseite/";
// Names a file set aside may take: name, then name + ".1" .. this many.
inline constexpr int ASIDE_NAME_VARIANTS = 999;

// True when both announcements give a length and a date and these are equal: only then
// do the bytes of the one continue the other.
bool sameFile(const Announcement& a, const Announcement& b);

// Writes the note of `name` in resumeDir (a plain write: the note only has to survive a
// kill, not a power cut). False when it could not be written.
bool noteAnnouncement(const std::string& resumeDir, const std::string& name,
                      const Announcement& announced);
// The note of `name`; none when there is none or it does not read back whole.
std::optional<Announcement> announcementOf(const std::string& resumeDir, const std::string& name);
// Removes the partial `name` and its note.
void dropPartial(const std::string& resumeDir, const std::string& name);
// Removes the note of `name` alone (its file did not become a partial).
void dropAnnouncement(const std::string& resumeDir, const std::string& name);
// Moves the partial `name` and its note into resumeDir + ASIDE_DIR_NAME under a name not
// taken there; returns the new path of the partial, empty when it could not be moved.
std::string setPartialAside(const std::string& resumeDir, const std::string& name);

// dir + name, or dir + name + ".1" .. ".<variants>" when taken; empty when all are taken.
std::string freePathIn(const std::string& dir, const std::string& name, int variants);

}  // namespace lv
