// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a message goes: the mailing-list table, the user filter and the routing of one
// recipient. Pure functions over the board table, so that every rule has its own test.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/boards.h"
#include "zconnect/header.h"

namespace lv {

// At most this many mailing-list boards are recognised per sort.
inline constexpr std::size_t kMaxMailingLists = 200;

struct MailingList {
    std::string address;  // upper-cased, the text between '<' and '>' of the board name
    int board = 0;
};

// Boards 3 .. last whose name begins with ">>" and holds '<' and '@', in table order,
// at most kMaxMailingLists of them.
std::vector<MailingList> buildMailingListTable(const BoardTable& table);

// The sender as the filter sees it: the ABS value before " (", with A-Z and 0xC0..0xDE
// made lower case.
std::string filterSender(std::string_view sender);

// True when an entry of the filter list begins with the (filter) sender. An empty sender
// never matches, so a message without ABS cannot be caught by every entry at once.
bool senderFiltered(std::string_view sender, const std::vector<std::string>& filterEntries);

// Values that may name a mailing list for an incoming private message: the upper-cased
// ANTWORT-AN, WAB and OEM values and the sender cut before its first blank.
std::vector<std::string> listCandidates(const HeaderFields& fields);

// The first list (in table order) whose address equals one of the values. An empty value
// or address never matches.
const MailingList* findMailingList(const std::vector<MailingList>& lists,
                                   const std::vector<std::string>& upperValues);

// What routing needs besides the header.
struct RoutingRules {
    bool sortingOwnMessage = false;
    bool createCrossposts = false;  // "XPostings einrichten"
    bool copyOwnMailToPm = false;   // "Briefkopie in PM"
    int holdDaysForNewBoards = DEFAULT_HOLD_DAYS;
};

struct RouteTarget {
    int board = 0;
    bool listMatch = false;
    bool privateMail = false;  // the recipient is a mail address, not a board
};

// The boards that recipients led to during one sort, by the recipient as written, so
// that the board name is worked out once per recipient text. An entry counts only while
// the board at its index still bears its name.
struct BoardRouteCache {
    struct Entry {
        std::string name;
        int board = 0;
    };
    std::unordered_map<std::string, Entry> byRecipient;
};

// The target of recipient number `r` (1-based), creating the board of a public message
// when the rules allow it. None when the message is not filed for that recipient, also
// for a board recipient that names no board (namesBoard).
// `candidates` is listCandidates(fields), computed once per message.
std::optional<RouteTarget> routeRecipient(BoardTable& table, const std::vector<MailingList>& lists,
                                          const HeaderFields& fields,
                                          const std::vector<std::string>& candidates, std::size_t r,
                                          const RoutingRules& rules, PackedTimestamp now,
                                          BoardRouteCache& cache);

}  // namespace lv
