// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the automatic reactions of a sort decide from a message alone: whether it is the
// list service's board list, and how key ids are kept in pgp.lst.

#include <cstddef>
#include <string>
#include <string_view>

#include "zconnect/header.h"

namespace lv {

// The list service of the active box: its sender name and the subject of its board-list
// reply (as stored in the settings), the box's name and its host (box name + domain).
struct ListService {
    std::string senderName;
    std::string replySubject;
    std::string boxName;
    std::string host;
};

// A board list longer than this is no box's list of boards and is not taken.
inline constexpr std::size_t kBoardListLimit = std::size_t{8} << 20;

// The board-list reply of exactly this box's list service: the sender's address is
// senderName "@" host, the subject equals the reply subject, both compared upper-cased,
// and the message comes from the box itself: its route (ROT, systems separated by '!')
// is empty or names only the box (its name or host). A look-alike at another host
// ("MAPS@ANDERE.BOX"), or one that came through other systems, is not the service.
bool isListServiceReply(const HeaderFields& header, const ListService& service);

// The board list file made of a reply's body: control bytes other than tab and line ends
// become blanks.
std::string boardListText(std::string_view body);

// The line pgp.lst keeps for a key id: upper-cased, control bytes blanked.
std::string pgpListEntry(std::string_view pgpId);

// True when one line of pgp.lst (read with readLine) equals `entry` in any letter case.
bool pgpListHolds(std::string_view pgpListBytes, std::string_view entry);

// What is appended to pgp.lst for `entry`: its line with CR LF, after a line end of its
// own when the list's last line has none (an edited list), so that the entry never joins
// that line.
std::string pgpListAddition(std::string_view pgpListBytes, std::string_view entry);

}  // namespace lv
