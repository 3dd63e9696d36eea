// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The browser's state: where the user stands in the board hierarchy, what the rows of
// the main list stand for, the message being read with its display lines, the reading
// walk and the search patterns. Held by App as one member; nothing of it is stored.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace lv {

// Top row and caret row of a list, to come back to the same place.
struct ListPosition {
    std::int16_t top = 0;
    std::int16_t caret = 0;
};

// Display lines kept for one message; further lines are dropped.
inline constexpr int MAX_DISPLAY_LINES = 8000;
// Line marks for the clipboard are kept for line numbers 0 .. MAX_LINE_MARK.
inline constexpr int MAX_LINE_MARK = 10000;
// A display line that starts with this byte is a header line; the byte is never shown.
inline constexpr char HEADER_LINE_MARK = '\x01';

struct BrowserState {
    // The list's rows as last shown (the clipboard copies them).
    ListRows rows;

    // Level 0.
    std::string boardPath = "/";  // always ends with '/'
    std::vector<ListPosition> positionStack{ListPosition{}};
    std::vector<int> rowBoard;          // board index per row, -1 = group row
    std::vector<std::string> rowGroup;  // group rows: the component, e.g. "/Z-NETZ/"

    // Level 1.
    std::vector<int> rowMessage;  // record number per row
    int savedMessageTop = -1;     // -1 = none
    int savedMessageRow = -1;

    // Level 2.
    std::vector<std::string> displayLine;  // UTF-8, header lines with HEADER_LINE_MARK
    std::vector<bool> lineMark;            // per display line
    int viewTop = 0;
    int scrollMax = 0;
    // The address a reply goes to: the message's reply address, else its sender.
    std::string replyAddress;
    // The shown message's board and record identity (store/record_identity.h), so that
    // it is found again when a command reloads the list; "" = none shown.
    std::uint32_t shownBoardId = 0;
    std::string shownIdentity;
    // The shown message's flags the display lines were made with (its own read mark
    // included): a command that changes them has the lines made again.
    std::uint16_t shownFlags = 0;

    // The reading walk.
    bool walkMode = false;
    bool nextRequested = false;
    // Deletions marked during the walk, by record identity, and the board they belong
    // to: a reload in the middle of the walk renumbers the list, and the walk's end
    // removes them in one compaction.
    std::uint32_t walkBoardId = 0;
    std::vector<std::string> walkDeletes;

    // Search and navigation.
    std::string searchSubject = "*";
    std::string searchSender = "*";
    int searchHits = 0;
    bool continueSearch = false;
    bool resubmissionMode = false;
    int lastResubmitted = 0;
};

// Back to the top of the board hierarchy (start-up and every box switch).
inline void resetBrowserPosition(BrowserState& b) {
    b.boardPath = "/";
    b.positionStack.assign(1, ListPosition{});
    b.savedMessageTop = -1;
    b.savedMessageRow = -1;
    b.searchSubject = "*";
    b.searchSender = "*";
}

}  // namespace lv
