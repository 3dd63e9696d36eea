// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/window_state.h"

#include "settings/settings.h"
#include "settings/settings_file.h"

namespace lv {

// Keeps the window's place and size and the number of the active box in two small files under
// dataPath, using the line readers and writers of the settings files. Loading never reports a
// fault: values that cannot be read stay as the caller passed them, and an unusable box number
// becomes 0. Only saving returns a result.
void loadWindowState(WindowState& window, const std::string& dataPath) {
    std::string bytes;
    if (!readWholeFile(dataPath + WINDOW_STATE_FILE, bytes)) {
        return;
    }
    ValueReader r{bytes};
    readInt16(r, window.windowX);
    readInt16(r, window.windowY);
    readInt16(r, window.windowWidth);
    readInt16(r, window.windowHeight);
    if (!atEnd(r)) {
        readBoolean(r, window.windowMaximized);
    }
}

int readActiveBox(const std::string& dataPath) {
    std::string bytes;
    int box = 0;
    if (!readWholeFile(dataPath + ACTIVE_BOX_FILE, bytes)) {
        return 0;
    }
    ValueReader r{bytes};
    // Any other number would name files of a slot that does not exist.
    if (!readByte(r, box) || box >= BOX_SLOT_COUNT) {
        return 0;
    }
    return box;
}

bool saveWindowState(const SettingsFiles& files, const std::string& dataPath) {
    ValueWriter box;
    writeNumber(box, files.activeBox);
    ValueWriter w;
    writeInt16(w, files.window.windowX);
    writeInt16(w, files.window.windowY);
    writeInt16(w, files.window.windowWidth);
    writeInt16(w, files.window.windowHeight);
    writeBoolean(w, files.window.windowMaximized);
    // The result is kept for later so that a failure here does not stop the window file from being
    // written.
    bool ok = replaceFileAtomically(dataPath + ACTIVE_BOX_FILE, box.bytes);
    return replaceFileAtomically(dataPath + WINDOW_STATE_FILE, w.bytes) && ok;
}

}  // namespace lv
