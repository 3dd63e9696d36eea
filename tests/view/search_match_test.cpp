// SPDX-License-Identifier: GPL-3.0-or-later
// The search's matching on raw header and body bytes agrees with converting the text and
// comparing it as matches() does.

#include "view/search_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/encoding.h"

namespace lv {
namespace {

// Texts in the DOS code page: letters whose cases both exist there (ä Ä, é É), letters
// whose capital it lacks (à, ß), characters outside Latin-1 (α, box drawing), '?' and '*'.
const std::vector<std::string> DOS_TEXTS = {
    "",
    "Linux",
    "Re: linux-Frage",
    "Gr\x81\xE1"
    "e aus K\x94ln",  // Grüße aus Köln
    "GR\x9A\xE1"
    "E AUS K\x99LN",
    "\x8E"
    "rger",           // Ärger
    "caf\x82",        // café
    "CAF\x90",        // CAFÉ
    "\x85 la carte",  // à la carte
    "\xE0-Strahlen",  // α-Strahlen
    "\xC9\xCD\xBB Rahmen",
    "a?c",
    "a*c",
    "x\xFF",  // x and a non-breaking blank
};

const std::vector<std::string> PATTERNS = {
    "*",         "**",      "***",   "",      "linux", "LINUX*", "*linux*", "*frage", "re:*",
    "*grüße*",   "GRÜSSE",  "*köln", "ärger", "*ÄRG*", "café",   "*CAFÉ",   "à*",     "À LA*",
    "*α*",       "*Α*",     "*╔═╗*", "a?c",   "*?*",   "a*c",    "**c",     "*€*",    "x ",
    "x\xC2\xA0", "*e aus*", "*x",    "c*",    "*r*",   "\xC3",   "*\xA4*",  "\xFF*",
};

TEST(HeaderSearch, SubjectAgreesWithTheConvertedText) {
    for (const std::string& text : DOS_TEXTS) {
        for (const std::string& pattern : PATTERNS) {
            const HeaderSearch search(pattern, "*");
            EXPECT_EQ(search.matchesFields(text, "a@b"), matches(oemToUtf8(text), pattern))
                << '"' << text << "\" ~ \"" << pattern << '"';
        }
    }
}

TEST(HeaderSearch, SenderAgreesWithTheStoredBytes) {
    const std::vector<std::string> senders = {
        "hans@box.zer (Hans Meier)",
        "HANS@BOX.ZER",
        "j\xC3\xBCrgen@box.zer",  // UTF-8 ü
        "J\xC3\x9CRGEN@BOX.ZER",
        "j\x81rgen@box.zer",  // CP437 ü
        "\xC3",
        "x\xC3",
        "",
    };
    const std::vector<std::string> patterns = {
        "*",       "hans*",  "*@BOX.ZER", "*box*",  "hans@box.zer", "jürgen*",
        "*ÜRGEN*", "*\x81*", "\xC3",      "*\xC3*", "x\xC3",        "",
    };
    for (const std::string& sender : senders) {
        for (const std::string& pattern : patterns) {
            const HeaderSearch search("*", pattern);
            EXPECT_EQ(search.matchesFields("x", sender), matches(sender, pattern))
                << '"' << sender << "\" ~ \"" << pattern << '"';
        }
    }
}

TEST(HeaderSearch, BothPatternsMustMatch) {
    const struct {
        const char* name;
        const char* subject;
        const char* sender;
        bool hit;
    } rows[] = {
        {"Both", "*linux*", "hans*", true},
        {"SubjectOnly", "*linux*", "anna*", false},
        {"SenderOnly", "*windows*", "hans*", false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(HeaderSearch(r.subject, r.sender).matchesFields("Linux", "hans@box.zer"), r.hit)
            << r.name;
    }
}

// A body longer than the 16-byte steps of the search, with the text at every position
// and cut by the body's end, in both code pages a body can be read in.
TEST(BodySearch, FindsTheTextAtEveryPositionInEitherCodePage) {
    const struct {
        const char* name;
        std::string text;    // as typed (UTF-8)
        std::string stored;  // in the body's code page, as another case
        MessageFlags flags;
        bool inOtherPage;  // the stored bytes read in the other code page hold it too
    } rows[] = {
        {"Dos", "grüße", std::string("GR\x9A\xE1") + "E", 0, false},
        {"DosOneByte", "ä", "\x8E", 0, false},
        {"Latin1", "grüße", std::string("GR\xDC\xDF") + "E", FLAG_CHARSET_ISO1, false},
        {"Ascii", "Zeile", "zEILE", 0, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const BodySearch search(r.text);
        for (std::size_t at = 0; at <= 80; ++at) {
            const std::string filler(at, '.');
            const std::string body = filler + r.stored + std::string(80 - at, '-');
            EXPECT_TRUE(search.foundIn(body, r.flags)) << at;
            EXPECT_EQ(search.foundIn(body, r.flags ^ FLAG_CHARSET_ISO1), r.inOtherPage) << at;
            // One byte short of the text at the body's end is no hit.
            const std::string cut = filler + r.stored.substr(0, r.stored.size() - 1);
            EXPECT_FALSE(search.foundIn(cut, r.flags)) << at;
        }
    }
}

TEST(BodySearch, AgreesWithTheConvertedBody) {
    const std::vector<std::string> texts = {"", "linux", "GRÜSSE", "köln", "café", "α", "€", "*"};
    for (const std::string& body : DOS_TEXTS) {
        for (const std::string& text : texts) {
            for (const MessageFlags flags : {MessageFlags{0}, FLAG_CHARSET_ISO1}) {
                const std::string shown = flags == 0 ? oemToUtf8(body) : latin1ToUtf8(body);
                EXPECT_EQ(BodySearch(text).foundIn(body, flags), matches(shown, "*" + text + "*"))
                    << '"' << body << "\" ~ \"" << text << "\" flags " << flags;
            }
        }
    }
}

}  // namespace
}  // namespace lv
