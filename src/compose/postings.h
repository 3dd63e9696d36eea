// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Predefined postings ("vordefinierte Werbungen"): files in werbung/ holding subject,
// discussion board, recipients and body, edited with the compose dialog and sent as
// they are.

#include <string>
#include <vector>

#include "app/app.h"

namespace lv {

// Ids of the "vordefinierte Werbungen" dialog.
enum PostingControl : int {
    PC_LIST = 100,
    PC_TITLE = 101,
    PC_NEW = 102,
    PC_EDIT = 103,
    PC_DELETE = 104,
    PC_SEND = 105,
    PC_CANCEL = 106,
};

std::string postingDirectory(const App& app);  // dataPath + "werbung/"

// postingDir + n + ".txt" for the smallest n whose file does not exist.
std::string nextPostingFile(const App& app);

// One listed posting: its number and first line.
struct PostingEntry {
    int number = 0;
    std::string title;
};
// The files of the posting directory in name order; a name without leading digits is
// number 0.
std::vector<PostingEntry> listPostings(const App& app);

// Writes postingFile from the compose state and text.txt. False on a write error.
bool writePostingFile(App& app);
// Reads a posting into subject, postingDiscussionIn, the recipients and text.txt.
// False when the file does not exist.
bool readPostingFile(App& app, const std::string& path);

// Sends the posting at `path` as a new text message (no reference, receipt, comment,
// forwarding headers or PGP).
bool sendPosting(App& app, const std::string& path);

// The "&autom. Senden" dialog.
void postingsDialog(App& app);

}  // namespace lv
