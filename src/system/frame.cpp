// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/frame.h"

#include <ctime>
#include <fstream>

namespace lv {

// Shows notices in a message box and appends time-stamped lines to the protocol file. The two
// functions share no state.
void showMessage(Ui& ui, std::string_view text) {
    ui.messageBox(text, "Meldung", Icon::None);
}

void logProtocol(const std::string& dataPath, std::string_view text) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    const std::size_t stampLength =
        std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S ", &local);
    // The stamp takes 20 bytes, which leaves 980 for the text. In the loop below text[room] is the
    // first byte cut off; while it is a continuation byte, the cut moves back.
    std::size_t room = PROTOCOL_LINE_LIMIT - stampLength;
    if (text.size() > room) {
        // A UTF-8 character has at most three continuation bytes.
        for (int back = 0;
             back < 3 && room > 0 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80;
             ++back)
            --room;
        text = text.substr(0, room);
    }
    std::ofstream out(dataPath + PROTOCOL_FILE, std::ios::binary | std::ios::app);
    out << stamp << text << "\r\n";
}

}  // namespace lv
