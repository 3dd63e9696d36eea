// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/encoding.h"
#include "settings/line_reader.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace lv {

namespace {

// The box name on the first line of the slot's point data file; false when the file
// is missing.
bool readBoxName(const std::string& dataPath, int box, std::string& name) {
    std::string bytes;
    if (!readWholeFile(dataPath + pointDataFileName(box), bytes)) {
        return false;
    }
    std::size_t pos = 0;
    // An empty file gives an empty name and still counts as read; the callers decide what that
    // means.
    readLine(bytes, pos, name);
    name = localTextToUtf8(name);
    return true;
}

}  // namespace

std::string pointDataFileName(int box) {
    return "lori" + std::to_string(box) + ".dat";
}
std::string boardListFileName(int box) {
    return "lorb" + std::to_string(box) + ".dat";
}
std::string messageDirName(int box) {
    return "msgs" + std::to_string(box) + "/";
}
std::string resumeDirName(int box) {
    return "resume" + std::to_string(box) + "/";
}
std::string outgoingBufferFileName(int box) {
    return "lora" + std::to_string(box) + ".puf";
}
std::string mapsListFileName(int box) {
    return "maps" + std::to_string(box) + ".lst";
}

std::string signatureFileName(int box) {
    // From slot 1 on the digit takes the place of the final "r", so slot 3 gives "signatu3.txt".
    return box == 0 ? std::string("signatur.txt") : "signatu" + std::to_string(box) + ".txt";
}

std::array<std::string, BOX_SLOT_COUNT> listBoxSlots(const std::string& dataPath) {
    std::array<std::string, BOX_SLOT_COUNT> slots;
    for (int n = 0; n < BOX_SLOT_COUNT; ++n) {
        // A file whose first line is empty shows the slot as free, just as a missing file does.
        if (!readBoxName(dataPath, n, slots[n]) || slots[n].empty()) {
            slots[n] = FREE_SLOT_TEXT;
        }
    }
    return slots;
}

int findBoxByName(const std::string& dataPath, const std::string& upperCasedArgument) {
    std::string name;
    // The search goes upwards, so of two boxes with the same name the lower slot wins. A missing
    // file leaves the previous slot's text in name, so the result of readBoxName must be tested
    // before the comparison.
    for (int n = 0; n < BOX_SLOT_COUNT; ++n) {
        if (readBoxName(dataPath, n, name) && upperCaseUtf8(name) == upperCasedArgument) {
            return n;
        }
    }
    // The same value as a match in slot 0, so a caller cannot tell the two apart.
    return 0;
}

}  // namespace lv
