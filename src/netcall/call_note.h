// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The note of a call's received files that are not yet sorted. It is rewritten as the
// files come in and are sorted, and deleted when the call has dealt with them all, so
// that the next call can tell what an interrupted one (killed, power cut) left in temp/:
// files that arrived completely and still wait to be sorted, the file that was still
// arriving, and the buffer whose sort was cut short.

#include <optional>
#include <string>
#include <vector>

namespace lv {

// The note's file in the data directory.
inline constexpr const char* CALL_NOTE_NAME = "anruf.lst";

struct CallNote {
    // False while files arrive: a file in temp/ that is not named is the one arriving.
    // True once the sort began: such a file is a buffer whose sort did not finish.
    bool sorting = false;
    // The resume directory of the box that was called, below the data directory
    // ("resume<n>/").
    std::string resumeDirName;
    // Files in temp/ that arrived completely and are not yet sorted.
    std::vector<std::string> complete;
};

// Replaces the note at once (a temporary file, then a rename). False when it could not
// be written.
bool writeCallNote(const std::string& dataPath, const CallNote& note);

// The note, when there is one that reads back whole.
std::optional<CallNote> readCallNote(const std::string& dataPath);

void deleteCallNote(const std::string& dataPath);

}  // namespace lv
