// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of a message list and the sender names the list and the view show.

#include <string>
#include <string_view>
#include <utility>

#include "store/messages.h"
#include "view/columns.h"

namespace lv {

// The real name inside the parentheses after the sender address ("a@b (Real Name)"),
// else the whole address. Raw header bytes.
std::string senderDisplayName(std::string_view sender);

// First and second part of the real name (split at its first blank); without a real
// name the address part before '@' and an empty second part; without '@' both empty.
std::pair<std::string, std::string> senderNameParts(std::string_view sender);

// "1234B" below 10000 bytes, else the size in KiB rounded half to even, then "K".
std::string sizeText(std::uint32_t size);

// True when no byte is 0x80 or above: the text reads the same in every code page.
bool isAscii(std::string_view bytes);

// Header bytes as shown: DOS code page to UTF-8.
std::string headerText(std::string_view bytes);

// The row of record `r` of `list` with a reply depth of `depth`; `boardIndex` is the
// board the list belongs to. When only `rowChars` characters of a row can be seen, the
// subject column gives way so that the start of the sender stays in sight.
std::string messageRowText(const MessageList& list, int r, int depth, int boardIndex,
                           PackedTimestamp referenceDate, int rowChars = ANY_ROW_WIDTH);

}  // namespace lv
