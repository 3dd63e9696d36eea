/*
 * Shows notices through the Ui and appends time-stamped lines to the protocol file, keeping no
 * state between calls.
 */
#include "system/frame.h"

#include <ctime>
#include <fstream>

namespace lv {

void showMessage(Ui& ui, std::string_view text) {
    ui.messageBox(text, "Meldung", Icon::None);
}

void logProtocol(const std::string& dataPath, std::string_view text) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S ", &local);
    // Append mode creates a missing file and keeps earlier lines.
    std::ofstream out(dataPath + PROTOCOL_FILE, std::ios::binary | std::ios::app);
    out << stamp << text << "\r\n";
}

}  // namespace lv
