// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/encoding.h"

#include <iconv.h>

#include <array>
#include <cerrno>

namespace lv {

namespace {

// Converts with iconv; an invalid or unmappable input byte sequence becomes '?', and
// conversion resumes after it, so no input can make the output shorter than expected.
std::string convert(std::string_view in, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    // When iconv does not know the pair of encodings, the input comes back unconverted and the
    // caller gets no sign of it.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string(in);
    }
    std::string out;
    out.reserve(in.size() * 2);
    // iconv takes a non-const pointer by its signature but does not write to the input.
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Taken over before the error check, because iconv may have converted a good part of the
        // input before it stopped.
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                // The buffer was full, which is no fault of the input: src already points past
                // what was converted, and the next round starts with an empty buffer.
                continue;
            }
            // EILSEQ or EINVAL: skip one input unit. From UTF-8, skip a whole sequence.
            size_t skip = 1;
            if (std::string_view(from) == "UTF-8") {
                while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) {
                    ++skip;
                }
            }
            out += '?';
            src += skip;
            srcLeft -= skip;
            // Puts the converter back into its initial state, so that the failed sequence does not
            // affect what follows.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

// A single-byte code page to UTF-8: each byte's character, asked of the converter once
// (a list row or a message line would otherwise open a converter of its own).
class ByteTable {
  public:
    explicit ByteTable(const char* codePage) {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            // Each byte is converted alone, which is right only for code pages where one byte is
            // one character.
            utf8_[static_cast<std::size_t>(b)] =
                convert(std::string_view(&byte, 1), codePage, "UTF-8");
            // Stays true only if all bytes below 0x80 map to themselves; a single exception turns
            // off the fast path in toUtf8.
            asciiKept_ = asciiKept_ && (b >= 0x80 || utf8_[static_cast<std::size_t>(b)] ==
                                                         std::string_view(&byte, 1));
        }
    }

    std::string toUtf8(std::string_view in) const {
        std::string out;
        out.reserve(in.size() + in.size() / 2);
        std::size_t i = 0;
        while (i < in.size()) {
            // A run of ASCII, which the code page keeps as it is, goes over at once.
            std::size_t run = i;
            // The cast matters where char is signed: bytes from 0x80 on would be negative and pass
            // as ASCII.
            while (asciiKept_ && run < in.size() && static_cast<unsigned char>(in[run]) < 0x80) {
                ++run;
            }
            if (run > i) {
                out.append(in.substr(i, run - i));
                i = run;
                continue;
            }
            out += utf8_[static_cast<unsigned char>(in[i])];
            ++i;
        }
        return out;
    }

  private:
    std::array<std::string, 256> utf8_;
    bool asciiKept_ = true;
};

}  // namespace

// Reads the length from the lead byte, gathers the code point from six bits per continuation byte,
// then checks its range. E2 82 AC starts with 2, becomes 0x82 and then 0x20AC. Empty text is
// valid.
bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len;
        unsigned min;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            // The smallest code point that needs this length. It exposes overlong forms: C0 80
            // decodes to 0, which is below 0x80.
            min = 0x80;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            min = 0x800;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            min = 0x10000;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; the check also keeps the loop
        // below from reading past the end.
        if (i + len > s.size()) {
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Besides overlong forms, this refuses values above the Unicode range and the UTF-16
        // surrogates, such as ED A0 80 for U+D800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

std::string oemToUtf8(std::string_view s) {
    // Built on the first call and shared by all later ones; toUtf8 is const and leaves the table
    // unchanged.
    static const ByteTable table("IBM437");
    return table.toUtf8(s);
}
std::string latin1ToUtf8(std::string_view s) {
    return convert(s, "ISO-8859-1", "UTF-8");
}
std::string cp1252ToUtf8(std::string_view s) {
    return convert(s, "CP1252", "UTF-8");
}
std::string utf8ToOem(std::string_view s) {
    return convert(s, "UTF-8", "IBM437");
}
std::string utf8ToLatin1(std::string_view s) {
    return convert(s, "UTF-8", "ISO-8859-1");
}

std::string localTextToUtf8(std::string_view bytes) {
    // UTF-8 has to be tried first, since its bytes would also convert as CP1252, into wrong
    // characters. A lone E4 fails the check and is read as CP1252 "ä".
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    return cp1252ToUtf8(bytes);
}

char upperCaseChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // Meant for one byte per character: clearing bit 0x20 turns E4 into C4. UTF-8 must go through
    // upperCaseUtf8 instead, because a lead byte such as E2 would be changed here. FF stays,
    // having no capital in Latin-1.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE)) {
        return static_cast<char>(u & ~0x20);
    }
    return c;
}

std::string upperCase(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out) {
        c = upperCaseChar(c);
    }
    return out;
}

namespace {

// ASCII letters from `first` on and U+00C0 + `latinFirst`..U+00C0 + `latinLast` (the
// second byte of C3 xx, minus 0x80) change by `delta`.
std::string changeCaseUtf8(std::string_view utf8, char first, int latinFirst, int latinLast,
                           int delta) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The range covers the 26 letters from `first`; the other ASCII bytes fall through and are
        // copied.
        if (c >= static_cast<unsigned char>(first) && c <= static_cast<unsigned char>(first + 25)) {
            out += static_cast<char>(c + delta);
        } else if (c == 0xC3 && i + 1 < utf8.size()) {
            // U+00C0..U+00FF are C3 80..C3 BF.
            unsigned char next = static_cast<unsigned char>(utf8[i + 1]);
            out += static_cast<char>(c);
            // A second byte below 0x80 gives a negative offset, which is in neither caller's
            // range, so it is copied unchanged.
            const int offset = next - 0x80;
            out += static_cast<char>(offset >= latinFirst && offset <= latinLast ? next + delta
                                                                                 : next);
            // The second byte has been written already and must not be looked at again as a
            // character of its own.
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::string upperCaseUtf8(std::string_view utf8) {
    // Offsets 0x20 to 0x3E are U+00E0 to U+00FE: "ä" is C3 A4, offset 0x24, and becomes C3 84. "ß"
    // (0x1F) and "ÿ" (0x3F) lie outside and stay, so the length in bytes does not change.
    return changeCaseUtf8(utf8, 'a', 0x20, 0x3E, -0x20);
}

std::string lowerCaseUtf8(std::string_view utf8) {
    // The same step the other way, for U+00C0 to U+00DE: "É" is C3 89, offset 9, and becomes C3
    // A9. The range stops before "ß", which is a small letter already.
    return changeCaseUtf8(utf8, 'A', 0x00, 0x1E, 0x20);
}

}  // namespace lv
