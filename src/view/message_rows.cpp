// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/message_rows.h"

#include <cstdio>

#include "platform/encoding.h"
#include "store/boards.h"
#include "view/columns.h"

namespace lv {

namespace {
constexpr int SUBJECT_COLUMN = 40;
// Marks and date before the subject, size and type after it, and the part of the sender
// that must stay visible.
constexpr int ROW_WITHOUT_SUBJECT = 9 + 12;
constexpr int SENDER_SHOWN = 12;
constexpr std::uint32_t KILO_FROM = 10000;

std::string twoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v % 100);
    return buf;
}
}  // namespace

std::string senderDisplayName(std::string_view sender) {
    std::size_t open = sender.find(" (");
    // The test is for " (" with the blank, so a parenthesis inside the address itself does not
    // start a name.
    if (open == std::string_view::npos) {
        return std::string(sender);
    }
    std::string_view name = sender.substr(open + 2);
    // The last byte is taken as the closing parenthesis. An empty rest is returned as it is,
    // because size() - 1 would wrap around.
    return std::string(name.empty() ? name : name.substr(0, name.size() - 1));
}

// "a@b (Eva Maria Muster)" gives "Eva" and "Maria Muster"; a name without a blank goes whole into
// the first part.
std::pair<std::string, std::string> senderNameParts(std::string_view sender) {
    if (sender.find(" (") != std::string_view::npos) {
        std::string name = senderDisplayName(sender);
        std::size_t blank = name.find(' ');
        if (blank == std::string::npos) {
            return {name, {}};
        }
        return {name.substr(0, blank), name.substr(blank + 1)};
    }
    std::size_t at = sender.find('@');
    if (at == std::string_view::npos) {
        return {{}, {}};
    }
    return {std::string(sender.substr(0, at)), {}};
}

std::string sizeText(std::uint32_t size) {
    if (size < KILO_FROM) {
        return std::to_string(size) + "B";
    }
    std::uint32_t q = size / 1024;
    // Twice the remainder is compared with 1024 to round without fractions. 10752 is exactly 10.5
    // KiB and stays "10K", as 10 is even; 11776 is 11.5 KiB and becomes "12K".
    std::uint32_t twice = (size % 1024) * 2;
    if (twice > 1024 || (twice == 1024 && (q & 1) != 0)) {
        ++q;
    }
    return std::to_string(q) + "K";
}

bool isAscii(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string headerText(std::string_view bytes) {
    // Most header texts are plain ASCII, which every code page shares; the converter
    // is only asked for the others (it costs far more than the list row itself).
    return isAscii(bytes) ? std::string(bytes) : oemToUtf8(bytes);
}

std::string messageRowText(const MessageList& list, int r, int depth, int boardIndex,
                           PackedTimestamp referenceDate, int rowChars) {
    const MessageFlags flags = recordFlags(list, r);
    const PackedTimestamp arrival = recordArrival(list, r);
    std::string row;
    row += isNewMessage(arrival, flags, referenceDate) ? '*' : ' ';
    row += (flags & FLAG_HELD) != 0 ? '!' : ' ';
    row += ' ';
    row += twoDigits(timestampDay(arrival)) + "-" + twoDigits(timestampMonth(arrival));
    row += ' ';
    std::string indent(static_cast<std::size_t>(3 * depth), ' ');
    row += indent;
    // The reply indent is taken out of the subject's width, so the columns after it stay aligned.
    // With 60 visible characters the subject gets 60 - 33 = 27, and at depth 2 only 21. From depth
    // 14 on the indent exceeds even the full 40 and pushes the rest of the row right.
    int width = flexibleColumn(rowChars, ROW_WITHOUT_SUBJECT + SENDER_SHOWN, SUBJECT_COLUMN) -
                static_cast<int>(indent.size());
    row += fitText(headerText(recordField(list, r, SLOT_SUBJECT)), width < 0 ? 0 : width);
    row += padLeft(sizeText(recordBodyLength(list, r)), 7);
    row += (flags & FLAG_BINARY) != 0 ? " Bin" : " Asc";
    row += ' ';
    std::string sender = recordField(list, r, SLOT_SENDER);
    // In the outgoing board, and for own copies in the private board, the row names the first
    // recipient instead of the sender.
    const bool toRecipient = boardIndex == BOARD_OUTGOING ||
                             (boardIndex == BOARD_PRIVATE && (flags & FLAG_OWN_COPY) != 0);
    if (toRecipient) {
        std::vector<std::string> to = recordRecipients(list, r);
        std::string first = to.empty() ? std::string() : to.front();
        // A first recipient that begins with '/' has the form of a board path; such a row shows
        // the sender after all. Without any recipient only "An " is left.
        if (!first.empty() && first[0] == '/') {
            row += headerText(senderDisplayName(sender));
        } else {
            row += "An " + headerText(first);
        }
    } else {
        row += headerText(senderDisplayName(sender));
    }
    return row;
}

}  // namespace lv
