// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "zconnect/day_number.h"
#include "zconnect/header.h"
#include "zconnect/reactions.h"

namespace lv {
namespace {

// Checks the day count, the marking of automatic messages, the recognition of list service replies
// and the look-up in a PGP key list, with neither store nor UI. Dates go through dayNumber and its
// result on to weekdayName, where the remainder by seven gives the day and 0 is Sunday. Header
// text goes through readOne, while the list service test fills HeaderFields by hand. The tests
// share no state.
TEST(DayNumber, CountsFromTheFirstOfJanuary1900) {
    struct Row {
        const char* date;
        int day;
        const char* weekday;
    };
    // The count includes the first day: 01.03.1900 is 31 + 28 + 1 = 60. Month 13 is read as
    // December, so its first day is 334 + 1 = 335.
    const Row rows[] = {
        {"01.01.1900", 1, "Montag"},
        {"01.03.1900", 60, "Donnerstag"},   // 1900 is no leap year
        {"01.03.2000", 36585, "Mittwoch"},  // 2000 is one
        {"29.02.2000", 36584, "Dienstag"},
        {"24.12.2026", 46379, "Donnerstag"},
        {"01.00.1900", 1, "Montag"},        // month 0 counts as January
        {"01.13.1900", 335, "Samstag"},     // month 13 as December
        {"01.01.2400", 182622, "Samstag"},  // a whole 400-year cycle
    };
    for (const Row& r : rows) {
        EXPECT_EQ(dayNumber(r.date), r.day) << r.date;
        EXPECT_EQ(weekdayName(dayNumber(r.date)), r.weekday) << r.date;
    }
    // Single digits, letters and a missing year give -1, which cannot be mistaken for a day.
    EXPECT_EQ(dayNumber("1.1.1900"), -1);
    EXPECT_EQ(dayNumber("xx.01.1900"), -1);
    EXPECT_EQ(dayNumber("01.01."), -1);
    EXPECT_EQ(weekdayName(0), "Sonntag");
    EXPECT_EQ(weekdayName(6), "Samstag");
    EXPECT_EQ(weekdayName(7), "Sonntag");
}

// Reads one header from text whose lines already end in CR LF. The line end added here makes the
// empty line that closes the header.
HeaderFields readOne(const std::string& header) {
    HeaderFields f;
    std::size_t pos = 0;
    readHeader(header + "\r\n", pos, f);
    return f;
}

TEST(Reactions, StatusLinesMarkAutomaticMessages) {
    struct Row {
        const char* lines;
        bool automatic;
    };
    // The value has to match as a whole word in either case, so AUTOMATISCH does not count. One
    // fitting STAT line among several is enough, and the same text inside a subject is ignored.
    const Row rows[] = {
        {"STAT: AUTO\r\n", true},
        {"STAT: ctl\r\n", true},
        {"STAT: NOCIPHER\r\nSTAT: CTL\r\n", true},
        {"STAT: NOCIPHER\r\n", false},
        {"STAT: AUTOMATISCH\r\n", false},
        {"BET: STAT: AUTO\r\n", false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(readOne(std::string("EMP: a@b\r\n") + r.lines).automatic, r.automatic) << r.lines;
    }
}

TEST(Reactions, ListServiceIsOnlyTheServiceOfThisBox) {
    const ListService service{"MAPS", "RE: LIST OTHER BRETTER", "BOX", "BOX.de"};
    struct Row {
        const char* sender;
        const char* subject;
        bool reply;
    };
    const Row rows[] = {
        {"MAPS@BOX.DE", "RE: LIST OTHER BRETTER", true},
        {"maps@box.de (Listenserver)", "Re: List Other Bretter", true},
        {"MAPS@BOX.DE.ANDERS.de", "RE: LIST OTHER BRETTER", false},
        {"MAPS@ANDERE.de", "RE: LIST OTHER BRETTER", false},
        {"MAPSX@BOX.de", "RE: LIST OTHER BRETTER", false},
        {"MAPS@BOX.de", "LIST OTHER BRETTER", false},
        {"", "RE: LIST OTHER BRETTER", false},
    };
    for (const Row& r : rows) {
        HeaderFields f;
        f.sender = r.sender;
        f.subject = r.subject;
        EXPECT_EQ(isListServiceReply(f, service), r.reply) << r.sender << " / " << r.subject;
    }
    // Sender and subject equal an unset service letter for letter. The empty service name must
    // still match nothing.
    HeaderFields f;
    f.sender = "@BOX.de";
    f.subject = "";
    EXPECT_FALSE(isListServiceReply(f, ListService{"", "", "BOX", "BOX.de"}));
}

TEST(Reactions, KeyListEntriesIgnoreLetterCase) {
    // Letters become capitals and the control byte becomes a blank, so an entry cannot break up
    // the list of lines.
    EXPECT_EQ(pgpListEntry("0xab12\x01z"), "0XAB12 Z");
    const std::string list = "0XAB12\r\n0XCD34";
    EXPECT_TRUE(pgpListHolds(list, "0xab12"));
    EXPECT_TRUE(pgpListHolds(list, "0XCD34"));
    // The beginning of an entry is not enough; the line has to match as a whole.
    EXPECT_FALSE(pgpListHolds(list, "0XAB1"));
    EXPECT_FALSE(pgpListHolds("", "0XAB12"));
}

}  // namespace
}  // namespace lv
