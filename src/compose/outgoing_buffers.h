// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outgoing buffer files of a net call or sysop export, written from the queued
// messages of the outgoing board.

#include <set>
#include <string>
#include <vector>

#include "app/app.h"

namespace lv {

inline constexpr std::string_view OUTGOING_BUILD_ERROR = "Fehler beim Erstellen des Ausgangsfiles!";
// After the names of queued messages that cannot be read.
inline constexpr std::string_view OUTGOING_DAMAGED_HINT =
    "Bitte diese Nachrichten im Ausgang löschen. Bis dahin wird nichts verschickt, "
    "die Post der Box wird abgeholt.";

struct OutgoingBuild {
    bool ok = true;  // false: a file error; no buffer file is left and nothing is marked
    // Queued messages that could not be read (an index record that does not decode, a
    // body shorter than its record says), named as the user finds them in the outgoing
    // board. When there are any, nothing is written and nothing is marked, but the call
    // may go on to fetch the box's mail.
    std::vector<std::string> damaged;
    // The buffer files that were written (Janus: lora<n>.puf; Janus2: .prv and/or .brt).
    std::vector<std::string> files;
    std::vector<int> messagesPerFile;  // parallel to files
    // Record numbers (1-based) of the outgoing board written into a buffer. They stay
    // queued: whoever sends the files marks these in the outgoing board's deleteMark and
    // compacts only after a complete buffer, a good pack and a good call.
    std::set<int> written;
};

// dataPath + "lora" + box + ".prv" / ".brt".
std::string janus2MailBufferPath(const App& app);
std::string janus2BoardBufferPath(const App& app);

// Which buffer files a build writes: those of the login format, or the one Janus buffer
// whatever the login format says (the sysop exchange delivers no .prv/.brt files).
enum class BufferForm { OfLoginFormat, Janus };

// Writes every queued message of the outgoing board into the buffer file(s) of
// app.settings.point.loginFormat (0 Janus, 1 Janus2 with app.compose.exchangeChoice), or
// of `form`.
// The buffer files are deleted first at every build. On a file error the partial files
// are removed and "Fehler beim Erstellen des Ausgangsfiles!" is shown; so it is, naming
// them, when queued messages cannot be read (`damaged`). The shown board and its loaded
// list stay as they were.
OutgoingBuild buildOutgoingBuffers(App& app, BufferForm form = BufferForm::OfLoginFormat);

// The ZConnect header of one queued message (without the empty line).
std::string outgoingHeader(const App& app, const IndexRecord& record);

}  // namespace lv
