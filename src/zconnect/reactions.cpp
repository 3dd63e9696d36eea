/*
 * Compares header values and key list lines without regard to letter case. The functions touch no
 * file: the list's bytes come in as an argument and the text to append goes back.
 */
#include "zconnect/reactions.h"

#include "platform/encoding.h"
#include "settings/line_reader.h"
#include "store/boards.h"

namespace lv {

bool isListServiceReply(const HeaderFields& header, const ListService& service) {
    if (service.senderName.empty() || service.host.empty())
        return false;
    const std::string_view sender = header.sender;
    // "maps@box (Maps)" is cut to "maps@box"; without " (" find returns npos and the whole value
    // is kept.
    const std::string address(sender.substr(0, sender.find(" (")));
    return upperCase(address) == upperCase(service.senderName + "@" + service.host) &&
           upperCase(header.subject) == upperCase(service.replySubject);
}

std::string pgpListEntry(std::string_view pgpId) {
    return upperCase(blankControlBytes(pgpId));
}

bool pgpListHolds(std::string_view pgpListBytes, std::string_view entry) {
    const std::string wanted = upperCase(entry);
    std::size_t pos = 0;
    std::string line;
    while (readLine(pgpListBytes, pos, line)) {
        if (upperCase(line) == wanted)
            return true;
    }
    return false;
}

std::string pgpListAddition(std::string_view pgpListBytes, std::string_view entry) {
    // For entry CD, a list ending in "AB" gets "\r\nCD\r\n", while an empty list gets "CD\r\n".
    const bool lineOpen = !pgpListBytes.empty() && pgpListBytes.back() != '\n';
    return (lineOpen ? "\r\n" : "") + std::string(entry) + "\r\n";
}

}  // namespace lv
