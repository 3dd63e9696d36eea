// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_fixture.h"

#include "support/temp_dir.h"

namespace lv::test {

// Supplies the input for the settings tests: one filled SettingsFiles record, and lists of lines
// from which positional files are put together. The values are picked to show mistakes in storing,
// such as umlauts, numbers with the top bit set and a comment longer than 255 characters. The line
// lists build on each other: a test takes a base list, adds or changes lines, and passes it to
// lines() to get the bytes of a file. Several tests compare against literal values from here, so a
// change has to be made in both places.
SettingsFiles populatedSettings() {
    SettingsFiles f;
    Settings& s = f.settings;
    s.emailCount = 3;
    s.emailAddress[0] = "joe@box.zer";
    // The bytes 1 to 4 each close one part of the comment. The literal is split after \x02 because
    // a hex escape takes in all hex digits that follow: "\x02040" would be read as a single
    // character.
    s.emailComment[0] =
        "Freund\x01Joe Smith\x02"
        "040 123\x03" +
        std::string(300, 'x') + "\x04";
    s.emailAddress[1] = "müller@box.zer";
    // The second and third entries cover the comment of a new address and an empty comment.
    s.emailComment[1] = NEW_EMAIL_COMMENT;
    s.emailAddress[2] = "ann@box.zer";
    s.emailComment[2] = "";
    s.realName = "Hans Müller";
    s.postalAddress = "Weg 1, 12345 Ort";
    s.telephone = "040 555";
    s.organisation = "Verein";
    s.winterZone = "+1";
    s.winterStart = "25.10.";
    s.summerZone = "+2";
    s.summerStart = "29.03.";
    s.importPath = "/home/u/import/";
    s.binaryExportPath = "/home/u/bin/";
    s.asciiExportPath = "/home/u/ascii/";
    s.backgroundPicture = "/home/u/bild.png";
    s.editorProgram = "vi";
    s.pgpDirectory = "/home/u/pgp/";
    s.pgpFlags = PGP_KEY_REQUESTABLE | PGP_AUTO_IMPORT_KEYS;
    s.keyAvailInfo = "Key auf Anfrage";
    s.pgpId = "0xDEADBEEF";
    s.filterCount = 2;
    s.filterEntry[0] = "spam@x.y";
    s.filterEntry[1] = "werbung@z.y";
    s.midCounter = 4711;
    s.generalFlags = GENERAL_DELETE_QUESTION | GENERAL_QUIT_QUESTION | GENERAL_LETTER_COPY_TO_PM;
    s.boardTreeView = true;
    setProgramPassword(s, "Geheim");
    // Six different colours, so that two of them swapped in the file would be noticed.
    s.colourBackground = 0x00F0F0F0;
    s.colourText = 0x00000080;
    s.colourQuote4 = 0x000000FE;
    s.colourQuote3 = 0x0000FF00;
    s.colourQuote2 = 0x00FE0000;
    s.colourQuote1 = 0x00FF00FE;
    s.fontName = "DejaVu Sans Mono";

    PointData& p = f.point;
    p.boxName = "KISTE";
    p.domain = ".zer";
    p.pointName = "hans";
    p.boxPassword = "boxgeheim";
    p.userName = "Häns";
    p.packCommand = "zip $A $F";
    p.unpackCommand = "unzip $A";
    p.phoneNumber = "040123";
    p.dialAttempts = 5;
    p.dialPause = 30;
    p.copiesIn = 2;
    p.copiesOut = 1;
    p.loginFlags = LOGIN_ABORT_LOGIN_TEXT | LOGIN_ABORT_FRONTDOOR;
    p.comPort = "COM2";
    // Larger than 32767, so the rate would not survive being stored in a signed 16-bit number.
    p.baudRate = 38400;
    p.modemFlags = MODEM_RTS_CTS | MODEM_USE_CAPI;
    p.modemInit = "ATZ";
    p.dialCommand = "ATDT";
    p.sysopImportFile = "in.puf";
    p.sysopPreSortProgram = "vor.sh";
    p.sysopExportFile = "out.puf";
    p.sysopPostSortProgram = "nach.sh";
    p.sysopFlags = SYSOP_MODE_ACTIVE | SYSOP_EXCHANGE_AT_START_END;
    p.transferProtocol = 7;
    p.packerExtension = ".ZIP";
    p.mapsUserName = "MAPS1";
    p.mapsSender = "MAPS2";
    p.mapsListSubject = "LIST";
    p.mapsListReplySubject = "RE: LIST";
    p.mapsAddSubject = "ADD1";
    p.mapsDelSubject = "DEL1";
    p.mapsHelpSubject = "HILFE";
    p.mapsClearPmSubject = "CLEAR";
    p.mapsHoldOnSubject = "ON";
    p.mapsHoldOffSubject = "OFF";
    // The set top bit makes the saved number negative, which the layout test expects.
    p.referenceDate = packTimestamp(2026, 12, 22, 15, 30, 12);  // bit 31 set
    p.loginFormat = 1;
    p.ownIsdnNumber = "0405551";

    f.window = {10, 30, 800, 600, true};
    f.activeBox = 0;
    // Does not survive a round trip: the load replaces it with the reference date from the point
    // data.
    f.reserved = 99;
    f.pointReserved = 1234;
    return f;
}

// An empty value still yields a bare CR LF, so the values behind it keep their positions. An empty
// list gives an empty string.
std::string lines(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) {
        out += v + "\r\n";
    }
    return out;
}

std::vector<std::string> globalBaseLines() {
    return {"0",  "Real",   "Post", "Tel",  "Org",  "+1",    "25.10.",
            "+2", "29.03.", "/imp", "/bin", "/asc", "b.png", "editor"};
}

std::vector<std::string> globalLinesUpToTreeView(const std::string& treeView) {
    std::vector<std::string> v = globalBaseLines();
    v.insert(v.end(), {"7", "/pgp", "1", "info", "id", "0", "42", "3", treeView});
    return v;
}

std::vector<std::string> pointBaseLines() {
    return {"BOX", ".zer", "pt",  "pw",  "user", "pack", "unpack", "0401", "3",
            "30",  "2",    "1",   "3",   "COM1", "9600", "1",      "ATZ",  "ATDT",
            "555", "in",   "pre", "out", "post", "6",    "7",      ".LHA"};
}

// LV_FIXTURES has to be defined as a string with the fixture directory; the separating slash is
// added here.
std::string fixture(const std::string& name) {
    return readFile(std::string(LV_FIXTURES) + "/settings/" + name);
}

}  // namespace lv::test
