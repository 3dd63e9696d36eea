#include "view/search_match.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/encoding.h"

namespace lv {

namespace {

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The one character of a valid UTF-8 sequence at `pos`, which moves past it; false at an
// invalid sequence.
bool nextCharacter(std::string_view utf8, std::size_t& pos, char32_t& c) {
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (pos + length > utf8.size() || !isValidUtf8(utf8.substr(pos, length))) {
        return false;
    }
    c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        c = (c << 6) | (static_cast<unsigned char>(utf8[pos + k]) & 0x3F);
    }
    pos += length;
    return true;
}

// A code page as the comparison sees it: fold[b] is one byte for all bytes whose
// characters have the same upper case, and `characters` finds that byte for an upper-case
// character of a pattern.
struct CodePageFold {
    unsigned char fold[256] = {};
    std::vector<std::pair<char32_t, unsigned char>> characters;
    bool usable = true;  // every byte converts to one character

    // The folded byte of `c`, or -1 when the code page lacks it.
    int folded(char32_t c) const {
        for (const auto& [character, byte] : characters) {
            if (character == c) {
                return byte;
            }
        }
        return -1;
    }
};

// Built from the conversion the text is shown with, one byte at a time, so that the
// folding agrees with converting the whole text and comparing it in upper case.
CodePageFold buildFold(std::string (*toUtf8)(std::string_view)) {
    CodePageFold page;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const std::string upper = upperCaseUtf8(toUtf8(std::string_view(&byte, 1)));
        std::size_t pos = 0;
        char32_t c = 0;
        if (upper.empty() || !nextCharacter(upper, pos, c) || pos != upper.size()) {
            page.usable = false;
            continue;
        }
        const int known = page.folded(c);
        if (known >= 0) {
            page.fold[b] = static_cast<unsigned char>(known);
        } else {
            page.fold[b] = static_cast<unsigned char>(b);
            page.characters.emplace_back(c, static_cast<unsigned char>(b));
        }
    }
    return page;
}

const CodePageFold& dosFold() {
    static const CodePageFold page = buildFold(oemToUtf8);
    return page;
}

const CodePageFold& latin1Fold() {
    static const CodePageFold page = buildFold(latin1ToUtf8);
    return page;
}

// The stored sender address is compared as the UTF-8 it is taken for; only a-z change
// unless a 0xC3 byte starts a two-byte character.
const CodePageFold& asciiFold() {
    static const CodePageFold page = [] {
        CodePageFold p;
        for (int b = 0; b < 256; ++b) {
            p.fold[b] = static_cast<unsigned char>(upperCaseChar(static_cast<char>(b)));
            if (b >= 0x80) {
                p.fold[b] = static_cast<unsigned char>(b);
            }
        }
        return p;
    }();
    return page;
}

using Kind = FoldedPattern::Kind;

// The pattern's kind and the part between its asterisks, upper case (UTF-8).
FoldedPattern splitPattern(std::string_view pattern) {
    FoldedPattern p;
    p.pattern = std::string(pattern);
    const std::string upper = upperCaseUtf8(pattern);
    if (upper == "*") {
        p.kind = Kind::Always;
        return p;
    }
    const bool lead = !upper.empty() && upper.front() == '*';
    const bool trail = upper.size() >= 2 && upper.back() == '*';
    p.kind = lead && trail ? Kind::Contains
             : lead        ? Kind::EndsWith
             : trail       ? Kind::BeginsWith
                           : Kind::Equals;
    p.needle = upper.substr(lead ? 1 : 0, upper.size() - (lead ? 1 : 0) - (trail ? 1 : 0));
    if (p.kind == Kind::Contains && p.needle.empty()) {
        p.kind = Kind::Always;
    }
    return p;
}

// The pattern in the folded bytes of `page`; a character the code page lacks can never
// match.
FoldedPattern foldPattern(std::string_view pattern, const CodePageFold& page) {
    FoldedPattern p = splitPattern(pattern);
    if (p.kind == Kind::Always) {
        return p;
    }
    if (!page.usable) {
        p.kind = Kind::Unfolded;
        return p;
    }
    std::string folded;
    std::size_t pos = 0;
    while (pos < p.needle.size()) {
        char32_t c = 0;
        if (!nextCharacter(p.needle, pos, c)) {
            p.kind = Kind::Unfolded;
            return p;
        }
        const int byte = page.folded(c);
        if (byte < 0) {
            p.kind = Kind::Never;
            return p;
        }
        folded += static_cast<char>(byte);
    }
    p.needle = std::move(folded);
    return p;
}

// The sender pattern compares bytes as they are, a-z in upper case.
FoldedPattern foldSenderPattern(std::string_view pattern) {
    FoldedPattern p = splitPattern(pattern);
    for (char& c : p.needle) {
        c = static_cast<char>(asciiFold().fold[static_cast<unsigned char>(c)]);
    }
    return p;
}

bool equalFolded(const unsigned char* fold, const char* text, std::string_view needle) {
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (fold[static_cast<unsigned char>(text[i])] != static_cast<unsigned char>(needle[i])) {
            return false;
        }
    }
    return true;
}

// Vectors of the body search: 32 bytes compared at once (plain SSE2 pairs where no wider
// unit is enabled).
using Bytes32 = unsigned char __attribute__((vector_size(32)));
using Mask32 = std::uint64_t __attribute__((vector_size(32)));

// The bytes that fold to `target` (at most two in these code pages: a letter's cases).
std::pair<unsigned char, unsigned char> foldSources(const unsigned char* fold, unsigned char target,
                                                    bool& fits) {
    int found = 0;
    unsigned char first = target;
    unsigned char second = target;
    for (int b = 0; b < 256; ++b) {
        if (fold[b] == target) {
            (found == 0 ? first : second) = static_cast<unsigned char>(b);
            ++found;
        }
    }
    fits = found <= 2;
    return {first, found == 1 ? first : second};
}

// Whether `text` holds `needle` (folded bytes, not empty): the candidates whose first
// and last byte fold right are found 32 at a time, and only they are compared in full.
bool containsFolded(const unsigned char* fold, std::string_view text, std::string_view needle) {
    const std::size_t k = needle.size();
    if (text.size() < k) {
        return false;
    }
    const std::size_t last = text.size() - k;  // the last start position
    std::size_t i = 0;
    bool fitsFirst = false;
    bool fitsLast = false;
    const auto [f0, f1] = foldSources(fold, static_cast<unsigned char>(needle.front()), fitsFirst);
    const auto [l0, l1] = foldSources(fold, static_cast<unsigned char>(needle.back()), fitsLast);
    if (fitsFirst && fitsLast) {
        const Bytes32 F0 = f0 - Bytes32{}, F1 = f1 - Bytes32{};
        const Bytes32 L0 = l0 - Bytes32{}, L1 = l1 - Bytes32{};
        for (; i + 32 <= last + 1; i += 32) {
            Bytes32 head;
            Bytes32 tail;
            std::memcpy(&head, text.data() + i, sizeof head);
            std::memcpy(&tail, text.data() + i + k - 1, sizeof tail);
            const auto hit = ((head == F0) | (head == F1)) & ((tail == L0) | (tail == L1));
            Mask32 lanes;
            std::memcpy(&lanes, &hit, sizeof lanes);
            if ((lanes[0] | lanes[1] | lanes[2] | lanes[3]) == 0) {
                continue;
            }
            for (std::size_t j = 0; j < 32; ++j) {
                if (hit[j] != 0 && equalFolded(fold, text.data() + i + j, needle)) {
                    return true;
                }
            }
        }
    }
    const auto first = static_cast<unsigned char>(needle.front());
    for (; i <= last; ++i) {
        if (fold[static_cast<unsigned char>(text[i])] == first &&
            equalFolded(fold, text.data() + i, needle)) {
            return true;
        }
    }
    return false;
}

bool matchesFolded(const FoldedPattern& p, const unsigned char* fold, std::string_view text) {
    const std::string_view n = p.needle;
    switch (p.kind) {
        case Kind::Always:
            return true;
        case Kind::Never:
            return false;
        case Kind::Contains:
            return containsFolded(fold, text, n);
        case Kind::EndsWith:
            return text.size() >= n.size() &&
                   equalFolded(fold, text.data() + text.size() - n.size(), n);
        case Kind::BeginsWith:
            return text.size() >= n.size() && equalFolded(fold, text.data(), n);
        case Kind::Equals:
            return text.size() == n.size() && equalFolded(fold, text.data(), n);
        case Kind::Unfolded:
            break;
    }
    return false;
}

}  // namespace

bool matches(std::string_view text, std::string_view pattern) {
    const std::string t = upperCaseUtf8(text);
    const std::string p = upperCaseUtf8(pattern);
    if (p == "*") {
        return true;
    }
    const bool lead = !p.empty() && p.front() == '*';
    const bool trail = p.size() >= 2 && p.back() == '*';
    if (lead && trail) {
        return t.find(std::string_view(p).substr(1, p.size() - 2)) != std::string::npos;
    }
    if (lead) {
        return endsWith(t, std::string_view(p).substr(1));
    }
    if (trail) {
        return t.starts_with(std::string_view(p).substr(0, p.size() - 1));
    }
    return t == p;
}

HeaderSearch::HeaderSearch(std::string_view subjectPattern, std::string_view senderPattern)
    : subject_(foldPattern(subjectPattern, dosFold())), sender_(foldSenderPattern(senderPattern)) {}

bool HeaderSearch::takesAll() const {
    return subject_.kind == Kind::Always && sender_.kind == Kind::Always;
}

bool HeaderSearch::matchesFields(std::string_view subject, std::string_view sender) const {
    const bool subjectHit = subject_.kind == Kind::Unfolded
                                ? matches(oemToUtf8(subject), subject_.pattern)
                                : matchesFolded(subject_, dosFold().fold, subject);
    if (!subjectHit) {
        return false;
    }
    // A 0xC3 byte pairs with the next one in the upper-case rule: such an address is
    // compared as matches() does it.
    if (sender_.kind != Kind::Always && sender.find('\xC3') != std::string_view::npos) {
        return matches(sender, sender_.pattern);
    }
    return matchesFolded(sender_, asciiFold().fold, sender);
}

bool HeaderSearch::matchesRecord(std::string_view record) const {
    return matchesFields(recordSlotText(record, SLOT_SUBJECT), recordSlotText(record, SLOT_SENDER));
}

BodySearch::BodySearch(std::string_view utf8)
    : dos_(foldPattern("*" + std::string(utf8) + "*", dosFold())),
      latin1_(foldPattern("*" + std::string(utf8) + "*", latin1Fold())) {}

bool BodySearch::foundIn(std::string_view body, MessageFlags flags) const {
    const bool iso1 = (flags & FLAG_CHARSET_ISO1) != 0;
    const FoldedPattern& p = iso1 ? latin1_ : dos_;
    if (p.kind == Kind::Unfolded) {
        return matches(iso1 ? latin1ToUtf8(body) : oemToUtf8(body), p.pattern);
    }
    return matchesFolded(p, iso1 ? latin1Fold().fold : dosFold().fold, body);
}

}  // namespace lv
