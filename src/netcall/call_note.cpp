// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/call_note.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "system/services.h"

namespace lv {
namespace {

constexpr const char* PHASE_RECEIVING = "EMPFANG";
constexpr const char* PHASE_SORTING = "SORTIEREN";
// The last line, so that a note cut short is never taken for a whole one; no received
// file can have this name.
constexpr const char* NOTE_END = "*ENDE*";

// Files and directories named in the note are bare names; nothing in it may point
// outside the data directory.
bool bareName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

bool writeCallNote(const std::string& dataPath, const CallNote& note) {
    const std::string path = dataPath + CALL_NOTE_NAME;
    const std::string temporary = path + ".neu";
    std::string text = std::string(note.sorting ? PHASE_SORTING : PHASE_RECEIVING) + '\n' +
                       note.resumeDirName + '\n';
    for (const std::string& name : note.complete) {
        text += name + '\n';
    }
    text += std::string(NOTE_END) + '\n';
    return replaceThroughAside(path, temporary, text, 0600, false);
}

std::optional<CallNote> readCallNote(const std::string& dataPath) {
    std::ifstream in(dataPath + CALL_NOTE_NAME, std::ios::binary);
    std::string phase;
    CallNote note;
    if (!std::getline(in, phase) || !std::getline(in, note.resumeDirName)) {
        return std::nullopt;
    }
    if (phase != PHASE_RECEIVING && phase != PHASE_SORTING) {
        return std::nullopt;
    }
    note.sorting = phase == PHASE_SORTING;
    std::string dir = note.resumeDirName;
    if (dir.empty() || dir.back() != '/' || !bareName(dir.substr(0, dir.size() - 1))) {
        return std::nullopt;
    }
    for (std::string line; std::getline(in, line);) {
        if (line == NOTE_END) {
            return note;
        }
        if (!bareName(line)) {
            return std::nullopt;
        }
        note.complete.push_back(line);
    }
    return std::nullopt;
}

void deleteCallNote(const std::string& dataPath) {
    std::error_code error;
    std::filesystem::remove(dataPath + CALL_NOTE_NAME, error);
}

}  // namespace lv
