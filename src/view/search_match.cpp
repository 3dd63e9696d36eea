// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/search_match.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

// Fills in the bytes that fold to the needle's first and last byte.
void findCases(FoldedPattern& p, const unsigned char* fold) {
    if (p.needle.empty()) {
        return;
    }
    int firstCount = 0;
    int lastCount = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        if (fold[b] == static_cast<unsigned char>(p.needle.front()) && firstCount++ < 2) {
            p.first[firstCount - 1] = byte;
        }
        if (fold[b] == static_cast<unsigned char>(p.needle.back()) && lastCount++ < 2) {
            p.last[lastCount - 1] = byte;
        }
    }
    if (firstCount == 1) {
        p.first[1] = p.first[0];
    }
    if (lastCount == 1) {
        p.last[1] = p.last[0];
    }
    p.twoCasesAtMost = firstCount <= 2 && lastCount <= 2;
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
    findCases(p, page.fold);
    return p;
}

// The sender pattern compares bytes as they are, a-z in upper case.
FoldedPattern foldSenderPattern(std::string_view pattern) {
    FoldedPattern p = splitPattern(pattern);
    for (char& c : p.needle) {
        c = static_cast<char>(asciiFold().fold[static_cast<unsigned char>(c)]);
    }
    findCases(p, asciiFold().fold);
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

// Whether `text` holds `needle` (folded bytes, not empty): the candidates whose first
// and last byte fold right are found 16 at a time, and only they are compared in full.
bool containsFolded(const FoldedPattern& p, const unsigned char* fold, std::string_view text) {
    const std::string_view needle = p.needle;
    const std::size_t k = needle.size();
    if (text.size() < k) {
        return false;
    }
    const std::size_t last = text.size() - k;  // the last start position
    std::size_t i = 0;
#if defined(__SSE2__)
    if (p.twoCasesAtMost) {
        const __m128i f0 = _mm_set1_epi8(static_cast<char>(p.first[0]));
        const __m128i f1 = _mm_set1_epi8(static_cast<char>(p.first[1]));
        const __m128i l0 = _mm_set1_epi8(static_cast<char>(p.last[0]));
        const __m128i l1 = _mm_set1_epi8(static_cast<char>(p.last[1]));
        for (; i + 16 <= last + 1; i += 16) {
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const __m128i tail =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + k - 1));
            unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(head, f0), _mm_cmpeq_epi8(head, f1)),
                              _mm_or_si128(_mm_cmpeq_epi8(tail, l0), _mm_cmpeq_epi8(tail, l1)))));
            while (hits != 0) {
                const int j = __builtin_ctz(hits);
                if (equalFolded(fold, text.data() + i + j, needle)) {
                    return true;
                }
                hits &= hits - 1;
            }
        }
    }
#endif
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
            return containsFolded(p, fold, text);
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
