// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Taking a message out of the store as a file: "Auslagern" (extract) and "Darstellen"
// (show a received file with the desktop's viewer for its type).

#include <string>
#include <string_view>

#include "app/app.h"

namespace lv {

enum class ExtractMode {
    Interactive,  // the save dialog "Datei speichern", proposing the derived name
    DerivedName,  // into `directory`, the derived name made unique
    GivenName,    // into `directory`, `name` made unique, written byte for byte
};

struct ExtractionRequest {
    int message = 0;      // record number in app.messageList
    bool binary = false;  // FLAG_BINARY: the comment bytes are left out
    ExtractMode mode = ExtractMode::Interactive;
    std::string directory;  // silent modes; ends with '/'
    std::string name;       // GivenName
    // A working file of the program (private to the user) rather than a file saved for
    // the user (which follows the user's umask).
    bool workingFile = false;
};

// Writes the message body to its target; a text message in the modes with a derived
// name is converted to the local text encoding. Returns the path written, empty when
// nothing was (cancelled, or "Fehler beim Schreiben von <Datei>" shown and the partial
// file removed).
std::string extractMessage(App& app, const ExtractionRequest& request);

// "Auslagern" (key G, button "Ausla&gern", pop-up item): the message being read through
// the save dialog, or the selected rows of the list into a chosen directory.
void extractCommand(App& app);

// "Darstellen" (key N, button "Darstelle&n"): the received file of the message being read
// (a binary message, or the first UU or Base64 file of a text message) written under a
// bare name into the working directory DECODED_DIRECTORY and handed to the default
// application of its type, without waiting. It stays there until the next "Darstellen"
// or the program's end; a type without a viewer is named, and the file is never run.
void showFileCommand(App& app);

// Deletes the file the last "Darstellen" left (shutdown, the next "Darstellen").
void removeShownFile(App& app);

// A bare file name for a received file's name, at most VIEWER_NAME_LIMIT bytes long and
// keeping a short extension.
std::string viewerFileName(std::string_view name);
inline constexpr std::size_t VIEWER_NAME_LIMIT = 100;
// Longest extension kept when a name is shortened.
inline constexpr std::size_t VIEWER_EXTENSION_LIMIT = 16;

}  // namespace lv
