// SPDX-License-Identifier: GPL-3.0-or-later
// The names and dates an export writes: Maildir++ folders of board names, and RFC 5322
// dates of EDA values.

#include <gtest/gtest.h>

#include <string>

#include "export/header_text.h"
#include "export/maildir.h"
#include "store/timestamp.h"

namespace lv {
namespace {

// Checks two conversions against tables of input and expected text: the bytes of a board name to a
// Maildir++ folder name, and an EDA value to a mail date together with its UTC seconds. No store
// is needed, and a failing row reports its name.
TEST(ExportNames, BoardNamesBecomeMaildirFolders) {
    const struct {
        const char* name;
        // A dot separates levels in the folder name, so one inside a level is escaped: /A.B/C
        // gives .A%2EB.C. CP437 bytes become UTF-8 before escaping: 0x81 gives %C3%BC.
        std::string board;
        bool privateMailbox;
        const char* folder;
    } rows[] = {
        {"PrivateMailboxIsTheTop", ">> eigenes privates Postfach", true, ""},
        {"LevelsJoinedByDots", "/Z-NETZ/ALT/TEST", false, ".Z-NETZ.ALT.TEST"},
        {"DotInsideALevel", "/A.B/C", false, ".A%2EB.C"},
        {"Cp437UmlautAsUtf8Bytes",
         "/GR\x81\xE1"
         "E",
         false, ".GR%C3%BC%C3%9FE"},
        {"Utf8NameKeptAsItIs", "/GRÜSSE", false, ".GR%C3%9CSSE"},
        {"PercentItself", "/100%", false, ".100%25"},
        {"ControlCharacter",
         "/A\x7F"
         "B",
         false, ".A%7FB"},
        {"NameOutsideTheTreeIsOneLevel", ">> archivierte Nachrichten", false,
         ".>> archivierte Nachrichten"},
        {"SlashInsideSuchAName", ">> a/b", false, ".>> a%2Fb"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(maildirFolderName(r.board, r.privateMailbox), r.folder) << r.name;
}

TEST(ExportNames, EdaValuesBecomeRfcDates) {
    // The fallback for an EDA value that cannot be used, read as UTC and written with the zone
    // -0000.
    const PackedTimestamp arrival = packTimestamp(2024, 2, 29, 7, 8, 9);
    const struct {
        const char* name;
        const char* eda;
        const char* date;
        // The offset decides, not the letter: 14:15 at W+1 is 13:15 UTC, at S+2 it is 12:15 UTC.
        long long utc;
    } rows[] = {
        {"WinterZone", "20240523141500W+1", "Thu, 23 May 2024 14:15:00 +0100", 1716470100},
        {"SummerZone", "20240523141500S+2", "Thu, 23 May 2024 14:15:00 +0200", 1716466500},
        {"ZoneWithoutLetter", "19991231235959-5", "Fri, 31 Dec 1999 23:59:59 -0500", 946702799},
        {"ZoneWithMinutes", "20240101000000+5:30", "Mon, 01 Jan 2024 00:00:00 +0530", 1704047400},
        {"DayBeyondTheMonth", "20230231120000W+1", "Tue, 28 Feb 2023 12:00:00 +0100", 1677582000},
        {"NoZoneTakesTheArrival", "20240523141500", "Thu, 29 Feb 2024 07:08:09 -0000", 1709190489},
        {"NotADate", "gestern", "Thu, 29 Feb 2024 07:08:09 -0000", 1709190489},
        {"BadMonth", "20241323141500W+1", "Thu, 29 Feb 2024 07:08:09 -0000", 1709190489},
        {"TrailingGarbage", "20240523141500W+1x", "Thu, 29 Feb 2024 07:08:09 -0000", 1709190489},
    };
    for (const auto& r : rows) {
        // Set anew per row, so that a result left by the row before cannot pass for this one.
        long long utc = 0;
        EXPECT_EQ(rfcDate(r.eda, arrival, utc), r.date) << r.name;
        EXPECT_EQ(utc, r.utc) << r.name;
    }
}

}  // namespace
}  // namespace lv
