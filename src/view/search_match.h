// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The matching of a search over index records and bodies as they lie on the disk: the
// patterns are turned once into the bytes of the message's code page, so that no header
// or body is converted while the search runs.

#include <string>
#include <string_view>

#include "store/messages.h"

namespace lv {

// Text and pattern compared in upper case: "*" always, "*P*" contains, "*P" ends with,
// "P*" begins with, otherwise equal. Both are UTF-8.
bool matches(std::string_view text, std::string_view pattern);

// One pattern of matches() prepared for the raw bytes of one code page, in which every
// byte stands for one character: the needle is in folded bytes, one byte for all the
// bytes whose characters have the same upper case.
struct FoldedPattern {
    enum class Kind { Always, Never, Contains, EndsWith, BeginsWith, Equals, Unfolded };
    Kind kind = Kind::Always;
    std::string needle;   // folded bytes (Unfolded: the pattern as given)
    std::string pattern;  // as given, for the texts the folding cannot take
    // For a search through long texts: the bytes that fold to the needle's first byte
    // and to its last (a letter's two cases, or the same byte twice).
    unsigned char first[2] = {};
    unsigned char last[2] = {};
    bool twoCasesAtMost = false;
};

// The subject and sender patterns of a search run, as the message list's search applies
// them: the subject read in the DOS code page, the sender address as it is stored.
class HeaderSearch {
  public:
    HeaderSearch(std::string_view subjectPattern, std::string_view senderPattern);
    bool matchesFields(std::string_view subject, std::string_view sender) const;
    // The same on the bytes of an index record.
    bool matchesRecord(std::string_view record) const;

  private:
    FoldedPattern subject_;
    FoldedPattern sender_;
};

// A plain text looked for in bodies without regard to case: CP437 bodies, ISO-8859-1
// bodies when the message says so (as the message view reads them).
class BodySearch {
  public:
    explicit BodySearch(std::string_view utf8);
    bool foundIn(std::string_view body, MessageFlags flags) const;

  private:
    FoldedPattern dos_;
    FoldedPattern latin1_;
};

}  // namespace lv
