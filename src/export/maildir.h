// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing messages into a Maildir++ tree: the private mailbox is the top folder (INBOX),
// each other board a folder "." + its levels joined by ".". Messages are written into
// tmp/ and renamed into new/ (unread) or cur/ with their flags.

#include <string>
#include <string_view>
#include <vector>

namespace lv {

// The folder of a board below the Maildir's top: "" for the private mailbox, else "."
// and the levels of the name (in UTF-8) joined by "."; inside a level every ".", "/" and
// "%", every control character and every byte outside ASCII is written as %XX.
std::string maildirFolderName(std::string_view boardName, bool privateMailbox);

// The Maildir flags of a message, in the order the format asks for (ASCII order).
struct MaildirFlags {
    bool flagged = false;  // F
    bool replied = false;  // R
    bool seen = false;     // S
};

class MaildirWriter {
  public:
    // Writes below `root` (ending with '/').
    explicit MaildirWriter(std::string root);

    // Makes the folder (with tmp/, new/ and cur/; a folder below the top gets the
    // Maildir++ "maildirfolder" mark) and makes it the target of add(). False when it
    // could not be made.
    bool openFolder(const std::string& folder);

    // Names for `count` messages of the open folder, unique to this writer: the first
    // of `count` consecutive sequence numbers.
    unsigned long long reserve(std::size_t count);

    // Writes message `sequence` into tmp/ of the open folder; safe on several threads at
    // once. False on a write error; the file is then gone.
    bool write(unsigned long long sequence, std::string_view bytes) const;

    // Takes a written message into the next commit, with its flags.
    void adopt(unsigned long long sequence, MaildirFlags flags);

    // Removes a written message that is not taken.
    void drop(unsigned long long sequence) const;

    // Moves every message added since the last commit into new/ or cur/: the data are
    // flushed to the disk first, the renames afterwards, so a crash never leaves a cut
    // message where a mail reader looks. Returns how many were moved, in the order they
    // were added: after a failed rename the rest are removed from tmp/.
    std::size_t commit();

    // Removes the messages added since the last commit.
    void discard();

  private:
    struct Pending {
        std::string folder;
        std::string name;
        MaildirFlags flags;
    };
    std::string temporaryPath(unsigned long long sequence) const;

    std::string root_;
    std::string folder_;
    std::string host_;
    long long started_ = 0;
    long long startedMicros_ = 0;
    unsigned long long sequence_ = 0;
    std::vector<Pending> pending_;
};

}  // namespace lv
