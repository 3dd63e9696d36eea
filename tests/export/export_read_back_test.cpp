// SPDX-License-Identifier: GPL-3.0-or-later
// Boards exported with lorivane-cli export and read back by Python's mailbox and email
// packages: every header and body a mail reader sees, for both target formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export_fixture.h"

namespace lv::test {
namespace {

// Imports five ZConnect messages into a store, exports them as Maildir and as mbox, and compares
// what the mail reader returns with a table of expected values. messages() holds that table:
// buffer() builds the import data from it, and expectMessages() checks the result against the same
// rows. Rows and results are paired by message id, so read order does not matter. Each row
// therefore needs its own id, in a MID line placed first in its header.
struct Expected {
    const char* name;
    std::vector<std::string> header;  // the ZConnect header lines (CP437 bytes)
    std::string body;                 // as stored
    // Fields as a mail reader gets them (UTF-8); zc entries are "NAME:value".
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<std::string> absent{};  // fields the message must not have
};

// Longer than the 998 characters a mail line may have, so a raw line would break the format, yet
// the reader must get all 1200 back.
const std::string LONG_LINE(1200, 'x');
const std::string LONG_SUBJECT =
    "Ein langer Betreff, der weit über eine Zeile hinaus geht und deshalb in mehreren "
    "kodierten Wörtern stehen muss, ohne dass ein Zeichen zerbricht: äöüß ÄÖÜ";

// Only the seven characters in the map are converted. Another non-ASCII character in LONG_SUBJECT
// needs its own pair, or its UTF-8 bytes would end up in the CP437 header.
std::string cp437LongSubject() {
    // The same text in CP437.
    std::string s = LONG_SUBJECT;
    const std::pair<const char*, const char*> map[] = {{"ü", "\x81"}, {"ö", "\x94"}, {"ä", "\x84"},
                                                       {"ß", "\xE1"}, {"Ä", "\x8E"}, {"Ö", "\x99"},
                                                       {"Ü", "\x9A"}};
    for (const auto& [utf8, oem] : map) {
        // Each pass swaps one two-byte UTF-8 sequence for one CP437 byte, such as C3 BC for 81,
        // until none is left.
        for (std::size_t at; (at = s.find(utf8)) != std::string::npos;)
            s.replace(at, std::string_view(utf8).size(), oem);
    }
    return s;
}

// Some literals are split before an "e" because a hex escape takes in every hex digit that follows
// it. The first row shows the folder rule: the slash inside /Z-NETZ/GRüSSE.WELT becomes a dot, the
// dot in the name becomes %2E and ü becomes %C3%BC, so separator and name stay distinct. EDA
// digits are kept and only the zone is rewritten, W+1 to +0100 and +5:30 to +0530. KOM: 8 cuts the
// 16-byte binary body into 8 bytes of text and an 8-byte attachment; the explicit lengths are
// needed because of its NUL byte.
std::vector<Expected> messages() {
    return {
        {"CodePageTextInABoardWithDotAndUmlaut",
         {"MID: m1@box.zer", "EDA: 20240523141500W+1", "ROT: box.zer!hub.zer",
          "EMP: /Z-NETZ/GR\x81SSE.WELT", "ABS: anna@box.zer (Anna M\x81ller)",
          "BET: Gr\x81\xE1"
          "e aus K\x94ln",
          "ORG: B\x81ro M\x81ller", "MAILER: Lorivane 1.94"},
         "Hallo \x84\x94\x81\r\nFrom here\r\n>From there\r\n",
         {{"folder", "Z-NETZ.GR%C3%BCSSE%2EWELT"},
          {"subdir", "new"},
          {"subject", "Grüße aus Köln"},
          {"from-address", "anna@box.zer"},
          {"from-name", "Anna Müller"},
          {"x-zc-brett", "/Z-NETZ/GRüSSE.WELT"},
          {"date", "Thu, 23 May 2024 14:15:00 +0100"},
          {"message-id", "<m1@box.zer>"},
          {"body", "Hallo äöü\nFrom here\n>From there\n"},
          {"zc", "ROT:box.zer!hub.zer"},
          {"zc", "ORG:Büro Müller"},
          {"zc", "MAILER:Lorivane 1.94"},
          {"zc", "EDA:20240523141500W+1"}},
         {"to-address", "in-reply-to"}},
        {"Iso1PrivateMailInTheInbox",
         {"MID: m2@box.zer", "EDA: 20240701080000S+2", "EMP: pia@punkt.boxp.zer",
          "ABS: bert@box.zer (Bert)", "BET: privat", "CHARSET: ISO1"},
         "Gr\xFC\xDF"
         "e, \xC4rger\r\n",
         {{"folder", ""},
          {"subject", "privat"},
          {"to-address", "pia@punkt.boxp.zer"},
          {"from-name", "Bert"},
          {"date", "Mon, 01 Jul 2024 08:00:00 +0200"},
          {"body", "Grüße, Ärger\n"},
          {"zc", "CHARSET:ISO1"}},
         {"x-zc-brett"}},
        {"BinaryAsCommentAndAttachment",
         {"MID: m3@box.zer", "EDA: 20240102030405W+1", "EMP: /BIN/BILDER", "ABS: bert@box.zer",
          "BET: Ein Bild vom B\x81ro", "FILE: b\x81ro.png", "TYP: BIN", "KOM: 8"},
         std::string("Schau:\r\n\x89PNG\0\r\n\xFF\x00", 16),
         {{"folder", "BIN.BILDER"},
          {"subject", "Ein Bild vom Büro"},
          {"body", "Schau:\n"},
          {"attachment-type", "application/octet-stream"},
          {"attachment-name", "büro.png"},
          {"attachment", std::string("\x89PNG\0\r\n\xFF\x00", 8)},
          {"zc", "TYP:BIN"},
          {"zc", "FILE:büro.png"},
          {"zc", "KOM:8"}},
         {"signature"}},
        {"ReplyWithReferenceAndHeaderFields",
         {"MID: m4@box.zer", "EDA: 20241231235959+5:30", "EMP: /Z-NETZ/GR\x81SSE.WELT",
          "ABS: carl[3]@box.zer (Carl \"C\" Dritter)",
          "BET: Re: Gr\x81\xE1"
          "e",
          "BEZ: m1@box.zer",
          "POST: Hauptstra\xE1"
          "e 1",
          "TELEFON: +49 30 1234", "ANTWORT-AN: carl@box.zer", "DISKUSSION-IN: /Z-NETZ/ANTWORT"},
         "Danke\r\n",
         {{"in-reply-to", "<m1@box.zer>"},
          {"references", "<m1@box.zer>"},
          {"date", "Tue, 31 Dec 2024 23:59:59 +0530"},
          {"from-address", "\"carl[3]\"@box.zer"},
          {"from-name", "Carl \"C\" Dritter"},
          {"x-zc-brett", "/Z-NETZ/GRüSSE.WELT"},
          {"zc", "POST:Hauptstraße 1"},
          {"zc", "TELEFON:+49 30 1234"},
          {"zc", "ANTWORT-AN:carl@box.zer"},
          {"zc", "DISKUSSION-IN:/Z-NETZ/ANTWORT"}}},
        {"LongLineWithoutLineEndAndALongSubject",
         {"MID: m5@box.zer", "EDA: kein Datum", "EMP: /Z-NETZ/GR\x81SSE.WELT", "ABS: dora@box.zer",
          "BET: " + cp437LongSubject()},
         "kurz\r\n" + LONG_LINE,
         {{"subject", LONG_SUBJECT},
          {"body", "kurz\n" + LONG_LINE + "\n"},
          {"zc", "EDA:kein Datum"}}},
    };
}

std::string buffer() {
    std::string b;
    for (const Expected& e : messages()) b += zcMessage(e.header, e.body);
    return b;
}

// The pointer refers into read and is valid only while that vector lives unchanged; null means
// that no message has this id.
const ReadMessage* byId(const std::vector<ReadMessage>& read, const std::string& mid) {
    for (const ReadMessage& m : read)
        if (m["message-id"] == "<" + mid + ">")
            return &m;
    return nullptr;
}

void expectMessages(const std::vector<ReadMessage>& read, bool maildir) {
    // With equal counts and a different id in each row, finding every row also proves that no
    // extra or doubled message came back.
    ASSERT_EQ(read.size(), messages().size());
    for (const Expected& e : messages()) {
        SCOPED_TRACE(e.name);
        const std::string mid = e.header[0].substr(5);
        const ReadMessage* m = byId(read, mid);
        ASSERT_NE(m, nullptr) << mid;
        for (const auto& [field, value] : e.fields) {
            // Both fields describe the place in a Maildir tree, which an mbox file does not have.
            if ((field == "folder" || field == "subdir") && !maildir)
                continue;
            const auto it = m->fields.find(field);
            ASSERT_NE(it, m->fields.end()) << field;
            // Many header lines share the key zc, so the value may stand anywhere among them; for
            // other fields the first value counts.
            if (field == "zc") {
                EXPECT_NE(std::find(it->second.begin(), it->second.end(), value), it->second.end())
                    << value;
            } else {
                EXPECT_EQ(it->second.front(), value) << field;
            }
        }
        for (const std::string& field : e.absent) EXPECT_FALSE(m->has(field)) << field;
    }
}

TEST(ExportReadBack, EveryHeaderAndBodyAsAMailReaderReadsThem) {
    ExportStore store;
    ASSERT_EQ(store.import(buffer()), static_cast<int>(messages().size()));
    const struct {
        const char* format;
        const char* option;
        std::string target;
    } targets[] = {{"maildir", "--maildir", store.outDir() + "mail"},
                   {"mbox", "--mbox", store.outDir() + "alles.mbox"}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.format);
        const CliOutcome r = store.exportTo({t.option, t.target});
        ASSERT_EQ(r.status, 0) << r.err;
        // The 5 is fixed text and has to follow the number of rows in messages(). Each target has
        // its own path, so nothing is there already.
        EXPECT_NE(r.out.find("Exportiert: 5 Nachrichten, 0 schon im Ziel"), std::string::npos)
            << r.out;
        expectMessages(readExport(t.format, t.target), t.format == std::string("maildir"));
    }
}

}  // namespace
}  // namespace lv::test
