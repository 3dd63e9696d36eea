// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/routing.h"

#include "platform/encoding.h"

namespace lv {

std::vector<MailingList> buildMailingListTable(const BoardTable& table) {
    std::vector<MailingList> lists;
    for (int i = FIRST_USER_BOARD; i <= table.boardLast(); ++i) {
        if (lists.size() >= kMaxMailingLists)
            break;
        const std::string& name = table.boards[static_cast<std::size_t>(i)].name;
        if (name.rfind(">>", 0) != 0)
            continue;
        const std::size_t open = name.find('<');
        if (open == std::string::npos || name.find('@') == std::string::npos)
            continue;
        const std::size_t close = name.find('>', open + 1);
        // ">>News <a@b>" gives the address "A@B"; when '>' is missing, the address runs to the end
        // of the name.
        const std::size_t end = close == std::string::npos ? name.size() : close;
        lists.push_back({upperCase(std::string_view(name).substr(open + 1, end - open - 1)), i});
    }
    return lists;
}

std::string filterSender(std::string_view sender) {
    std::string result(sender.substr(0, sender.find(" (")));
    for (char& c : result) {
        const auto u = static_cast<unsigned char>(c);
        // Setting bit 0x20 lowers both ranges, for example 0x41 to 0x61 and 0xC4 to 0xE4.
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE))
            c = static_cast<char>(u | 0x20);
    }
    return result;
}

bool senderFiltered(std::string_view sender, const std::vector<std::string>& filterEntries) {
    if (filterEntries.empty())
        return false;
    const std::string key = filterSender(sender);
    if (key.empty())
        return false;
    for (const std::string& entry : filterEntries) {
        if (entry.compare(0, key.size(), key) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> listCandidates(const HeaderFields& fields) {
    const std::string_view sender(fields.sender);
    return {upperCase(fields.replyTo), upperCase(fields.forwarder),
            upperCase(fields.originalRecipient), upperCase(sender.substr(0, sender.find(' ')))};
}

const MailingList* findMailingList(const std::vector<MailingList>& lists,
                                   const std::vector<std::string>& upperValues) {
    for (const MailingList& list : lists) {
        if (list.address.empty())
            continue;
        for (const std::string& value : upperValues) {
            if (value == list.address)
                return &list;
        }
    }
    return nullptr;
}

std::optional<RouteTarget> routeRecipient(BoardTable& table, const std::vector<MailingList>& lists,
                                          const HeaderFields& fields,
                                          const std::vector<std::string>& candidates, std::size_t r,
                                          const RoutingRules& rules, PackedTimestamp now,
                                          BoardRouteCache& cache) {
    // at() throws when r is 0 or exceeds the number of recipients, because r - 1 is then out of
    // range.
    const std::string& recipient = fields.recipients.at(r - 1);
    if (!recipient.empty() && recipient.front() == '/') {
        // Not even a board of that name from an older store is a target.
        if (!namesBoard(recipient))
            return std::nullopt;
        const auto cached = cache.byRecipient.find(recipient);
        if (cached != cache.byRecipient.end()) {
            const int board = cached->second.board;
            // An index whose board has moved or gone fails this test; the lookup by name below
            // then runs and replaces the stale entry.
            if (board <= table.boardLast() &&
                table.boards[static_cast<std::size_t>(board)].name == cached->second.name) {
                return RouteTarget{board, false, false};
            }
        }
        // Board names go into a line-based file: control bytes become blanks first, so
        // that lookup and creation agree on the name.
        std::string name = upperCase(blankControlBytes(recipient));
        std::optional<int> board = boardIndexByName(table, name);
        if (!board) {
            // With two or more recipients a missing board is created only if crossposts are
            // allowed; a single recipient does not depend on that rule.
            if (fields.recipients.size() > 1 && !rules.createCrossposts)
                return std::nullopt;
            board = createBoard(table, name, rules.holdDaysForNewBoards, now);
            if (!board)
                return std::nullopt;
        }
        // The key is the recipient as written, so "/a" and "/A" get separate entries that lead to
        // the same board.
        cache.byRecipient.insert_or_assign(recipient,
                                           BoardRouteCache::Entry{std::move(name), *board});
        return RouteTarget{*board, false, false};
    }
    if (!rules.sortingOwnMessage) {
        if (const MailingList* list = findMailingList(lists, candidates)) {
            return RouteTarget{list->board, true, true};
        }
        return RouteTarget{BOARD_PRIVATE, false, true};
    }
    if (const MailingList* list = findMailingList(lists, {upperCase(recipient)})) {
        return RouteTarget{list->board, true, true};
    }
    // Tied to recipient 1, so that an own message to three addresses leaves at most one private
    // copy.
    if (r == 1 && rules.copyOwnMailToPm)
        return RouteTarget{BOARD_PRIVATE, false, true};
    return std::nullopt;
}

}  // namespace lv
