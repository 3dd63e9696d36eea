// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/call_defaults.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

#include <algorithm>

namespace lv {

namespace {

bool more(const ValueReader& r) {
    return !r.failed && !atEnd(r);
}

// A count line and its entries (pairs for the e-mail list). A count above the
// capacity can only come from damage or a foreign writer: every entry is read so the
// lines after the list stay in place, the first `capacity` are kept, and the load
// counts as partial so that the file is copied to .bak before a save drops the rest.
// The count in effect is the number of entries read whole.
bool readList(ValueReader& r, int& count, std::vector<std::string>& first,
              std::vector<std::string>* second, int capacity, bool& overfull) {
    int n = 0;
    if (!readInt16(r, n)) {
        return false;
    }
    if (n < 0) {
        r.failed = true;
        return false;
    }
    // Never past the vectors, whatever their size.
    capacity = std::min<int>(capacity, static_cast<int>(first.size()));
    if (second != nullptr) {
        capacity = std::min<int>(capacity, static_cast<int>(second->size()));
    }
    int kept = 0;
    std::string a;
    std::string b;
    for (int i = 0; i < n; ++i) {
        if (!readText(r, a) || (second != nullptr && !readText(r, b))) {
            break;
        }
        if (i < capacity) {
            first[i] = std::move(a);
            if (second != nullptr) {
                (*second)[i] = std::move(b);
            }
            kept = i + 1;
        }
    }
    count = kept;
    overfull = overfull || n > capacity;
    return !r.failed;
}

FileLoad loadGlobal(SettingsFiles& files, std::string_view bytes) {
    Settings& s = files.settings;
    ValueReader r{bytes};
    bool overfull = false;
    readList(r, s.emailCount, s.emailAddress, &s.emailComment, EMAIL_LIST_CAPACITY, overfull);
    for (std::string* field :
         {&s.realName, &s.postalAddress, &s.telephone, &s.organisation, &s.winterZone,
          &s.winterStart, &s.summerZone, &s.summerStart, &s.importPath, &s.binaryExportPath,
          &s.asciiExportPath, &s.backgroundPicture, &s.editorProgram}) {
        readText(r, *field);
    }
    if (more(r)) {
        readInt32(r, files.reserved);
    }
    if (more(r)) {
        readText(r, s.pgpDirectory);
        readBits(r, s.pgpFlags);
    }
    if (more(r)) {
        readText(r, s.keyAvailInfo);
    }
    if (more(r)) {
        readText(r, s.pgpId);
    }
    if (more(r)) {
        readList(r, s.filterCount, s.filterEntry, nullptr, FILTER_LIST_CAPACITY, overfull);
    }
    if (more(r)) {
        readInt32(r, s.midCounter);
    }
    if (more(r)) {
        readBits(r, s.generalFlags);
    }
    if (more(r)) {
        readBoolean(r, s.boardTreeView);
    }
    if (more(r)) {
        int length = 0;
        std::string stored;
        if (readInt16(r, length) && length < 0) {
            r.failed = true;
        }
        // Obscured characters may be CR or LF: exactly L bytes, no line end.
        if (length > 0 && readRawBytes(r, static_cast<std::size_t>(length), stored)) {
            s.programPassword = programPasswordFromFile(stored);
        }
    }
    if (more(r)) {
        for (std::uint32_t* colour : {&s.colourBackground, &s.colourText, &s.colourQuote4,
                                      &s.colourQuote3, &s.colourQuote2, &s.colourQuote1}) {
            readBits(r, *colour);
        }
    }
    if (more(r)) {
        readText(r, s.fontName);
    }
    return r.failed || overfull ? FileLoad::Damaged : FileLoad::Loaded;
}

FileLoad loadPoint(SettingsFiles& files, std::string_view bytes, const std::string& dataPath) {
    PointData& p = files.point;
    ValueReader r{bytes};
    for (std::string* field : {&p.boxName, &p.domain, &p.pointName}) {
        readText(r, *field);
    }
    std::string passwordLine;
    if (readText(r, passwordLine)) {
        p.boxPassword = openBoxPassword(dataPath, passwordLine);
    }
    for (std::string* field : {&p.userName, &p.packCommand, &p.unpackCommand, &p.phoneNumber}) {
        readText(r, *field);
    }
    for (int* field : {&p.dialAttempts, &p.dialPause, &p.copiesIn, &p.copiesOut}) {
        readInt16(r, *field);
    }
    readBits(r, p.loginFlags);
    readText(r, p.comPort);
    readInt32(r, p.baudRate);
    readBits(r, p.modemFlags);
    readText(r, p.modemInit);
    readText(r, p.dialCommand);
    readInt32(r, files.reserved);
    for (std::string* field : {&p.sysopImportFile, &p.sysopPreSortProgram, &p.sysopExportFile,
                               &p.sysopPostSortProgram}) {
        readText(r, *field);
    }
    readBits(r, p.sysopFlags);
    readByte(r, p.transferProtocol);
    readText(r, p.packerExtension);

    bool mapsRead = false;
    bool isdnRead = false;
    if (more(r)) {
        readInt32(r, files.pointReserved);
    }
    if (more(r)) {
        mapsRead = true;
        for (std::string* field :
             {&p.mapsUserName, &p.mapsSender, &p.mapsListSubject, &p.mapsListReplySubject,
              &p.mapsAddSubject, &p.mapsDelSubject, &p.mapsHelpSubject, &p.mapsClearPmSubject,
              &p.mapsHoldOnSubject, &p.mapsHoldOffSubject}) {
            readText(r, *field);
        }
    }
    if (more(r)) {
        readBits(r, p.referenceDate);
    }
    if (more(r)) {
        readByte(r, p.loginFormat);
    }
    if (more(r)) {
        isdnRead = true;
        readText(r, p.ownIsdnNumber);
    }
    if (r.failed) {
        return FileLoad::Damaged;
    }
    // A file of an earlier version that ends early.
    if (!mapsRead) {
        setMapsDefaults(p);
    }
    if (!isdnRead) {
        p.ownIsdnNumber.clear();
    }
    return FileLoad::Loaded;
}

bool mapsUnset(const PointData& p) {
    for (const std::string* field :
         {&p.mapsUserName, &p.mapsSender, &p.mapsListSubject, &p.mapsListReplySubject,
          &p.mapsAddSubject, &p.mapsDelSubject, &p.mapsHelpSubject, &p.mapsClearPmSubject,
          &p.mapsHoldOnSubject, &p.mapsHoldOffSubject}) {
        if (!field->empty()) {
            return false;
        }
    }
    return true;
}

}  // namespace

void setMapsDefaults(PointData& p) {
    p.mapsUserName = "MAPS";
    p.mapsSender = "MAPS";
    p.mapsListSubject = "LIST OTHER BRETTER";
    p.mapsListReplySubject = "RE: LIST OTHER BRETTER";
    p.mapsAddSubject = "ADD";
    p.mapsDelSubject = "DEL";
    p.mapsHelpSubject = "HILFE *";
    p.mapsClearPmSubject = "CLEARPM";
    p.mapsHoldOnSubject = "HOLD ON";
    p.mapsHoldOffSubject = "HOLD OFF";
}

SettingsLoadResult loadSettings(SettingsFiles& files, const std::string& dataPath) {
    SettingsLoadResult result;
    std::string bytes;
    // A damaged glori.dat stops only its own reading: the point data are still read,
    // so that the next save cannot write empty point data over a good file.
    if (readWholeFile(dataPath + GLOBAL_SETTINGS_FILE, bytes)) {
        result.global = loadGlobal(files, bytes);
        files.globalBackupPending = files.globalBackupPending || result.global == FileLoad::Damaged;
    }
    files.pointReserved = 0;
    if (readWholeFile(dataPath + pointDataFileName(files.activeBox), bytes)) {
        result.point = loadPoint(files, bytes, dataPath);
        if (result.point == FileLoad::Damaged) {
            files.pointBackupBox = files.activeBox;
        }
    } else {
        // A free slot takes over the point data of the previous one, but never its
        // password: it would be sent to another box.
        files.point.boxPassword.clear();
        fillCallDefaults(files.point);
        // On a first start there is no previous slot: the Maps commands would go to "@box"
        // with empty subjects.
        if (mapsUnset(files.point)) {
            setMapsDefaults(files.point);
        }
    }
    files.currentZone = zoneForToday(files.settings);
    if (result.point != FileLoad::Damaged) {
        files.rtsCts = (files.point.modemFlags & MODEM_RTS_CTS) != 0;
    }
    return result;
}

}  // namespace lv
