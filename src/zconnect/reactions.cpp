// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/reactions.h"

#include "platform/encoding.h"
#include "settings/line_reader.h"
#include "store/boards.h"

namespace lv {
namespace {

// The route names no system but the box: it is empty, or its one system is the box.
bool routeWithinTheBox(std::string_view route, const ListService& service) {
    const std::size_t first = route.find_first_not_of(" \t");
    route = first == std::string_view::npos ? std::string_view() : route.substr(first);
    route = route.substr(0, route.find_last_not_of(" \t") + 1);
    const std::string system = upperCase(route);
    return system.empty() || system == upperCase(service.boxName) ||
           system == upperCase(service.host);
}

}  // namespace

bool isListServiceReply(const HeaderFields& header, const ListService& service) {
    if (service.senderName.empty() || service.host.empty())
        return false;
    const std::string_view sender = header.sender;
    const std::string address(sender.substr(0, sender.find(" (")));
    return upperCase(address) == upperCase(service.senderName + "@" + service.host) &&
           upperCase(header.subject) == upperCase(service.replySubject) &&
           routeWithinTheBox(header.route, service);
}

std::string boardListText(std::string_view body) {
    std::string out(body);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\r' && c != '\n')
            c = ' ';
    }
    return out;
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
