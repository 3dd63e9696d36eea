// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings.h"
#include "settings/settings_file.h"

#include <algorithm>

namespace lv {

namespace {

// Writes the global settings and the point data of the active box back as positional lines.
// saveSettings builds each file completely in memory, in the order in which loadSettings reads it,
// before replaceKeepingDamaged touches the disk. The two files are handled apart: a failure in one
// does not stop the other, but the result is true only when both were written. The marks in
// SettingsFiles that ask for a .bak copy are set on loading and cleared here once the write has
// succeeded.
void writeList(ValueWriter& w, int count, const std::vector<std::string>& first,
               const std::vector<std::string>* second) {
    // The count line must equal the number of entries after it, or the loader would take later
    // lines for list entries: with 10 slots a count of 12 writes 10, and -3 writes 0.
    const int n = std::clamp(count, 0, static_cast<int>(first.size()));
    writeInt16(w, n);
    for (int i = 0; i < n; ++i) {
        writeText(w, first[i]);
        if (second != nullptr) {
            writeText(w, (*second)[i]);
        }
    }
}

std::string globalBytes(const SettingsFiles& files) {
    const Settings& s = files.settings;
    ValueWriter w;
    // writeList limits the count by the first list only, so the size of the comment list is
    // applied here; otherwise a shorter one would be read past its end.
    writeList(w, std::min(s.emailCount, static_cast<int>(s.emailComment.size())), s.emailAddress,
              &s.emailComment);
    for (const std::string* field :
         {&s.realName, &s.postalAddress, &s.telephone, &s.organisation, &s.winterZone,
          &s.winterStart, &s.summerZone, &s.summerStart, &s.importPath, &s.binaryExportPath,
          &s.asciiExportPath, &s.backgroundPicture, &s.editorProgram}) {
        writeText(w, *field);
    }
    writeNumber(w, files.reserved);
    writeText(w, s.pgpDirectory);
    writeBits(w, s.pgpFlags);
    writeText(w, s.keyAvailInfo);
    writeText(w, s.pgpId);
    writeList(w, s.filterCount, s.filterEntry, nullptr);
    writeNumber(w, s.midCounter);
    writeBits(w, s.generalFlags);
    writeBoolean(w, s.boardTreeView);
    // Length line, then the characters without a line end. saveSettings has made the
    // password a hash or empty; it is read back by its length.
    writeNumber(w, static_cast<std::int64_t>(s.programPassword.size()));
    // writeText would blank a CR or LF in the password and add a line end that the length does not
    // count, so every value after it would be misread.
    writeRawBytes(w, s.programPassword);
    for (std::uint32_t colour : {s.colourBackground, s.colourText, s.colourQuote4, s.colourQuote3,
                                 s.colourQuote2, s.colourQuote1}) {
        writeBits(w, colour);
    }
    writeText(w, s.fontName);
    return w.bytes;
}

// The box password is sealed before anything else. If that fails, bytes stays as it was and the
// caller writes no point file.
bool pointBytes(const SettingsFiles& files, const std::string& dataPath, std::string& bytes) {
    const PointData& p = files.point;
    std::string sealed;
    if (!sealBoxPassword(dataPath, p.boxPassword, sealed)) {
        return false;
    }
    ValueWriter w;
    writeText(w, p.boxName);
    writeText(w, p.domain);
    writeText(w, p.pointName);
    writeText(w, sealed);
    for (const std::string* field :
         {&p.userName, &p.packCommand, &p.unpackCommand, &p.phoneNumber}) {
        writeText(w, *field);
    }
    for (int field : {p.dialAttempts, p.dialPause, p.copiesIn, p.copiesOut}) {
        writeInt16(w, field);
    }
    writeBits(w, p.loginFlags);
    writeText(w, p.comPort);
    writeNumber(w, p.baudRate);
    writeBits(w, p.modemFlags);
    writeText(w, p.modemInit);
    writeText(w, p.dialCommand);
    writeBits(w, p.referenceDate);  // line 19
    for (const std::string* field : {&p.sysopImportFile, &p.sysopPreSortProgram, &p.sysopExportFile,
                                     &p.sysopPostSortProgram}) {
        writeText(w, *field);
    }
    writeBits(w, p.sysopFlags);
    writeByte(w, p.transferProtocol);
    writeText(w, p.packerExtension);
    // From here on the loader checks before each group whether anything is left, because a file
    // may end early; a save writes all the groups.
    writeNumber(w, files.pointReserved);
    for (const std::string* field :
         {&p.mapsUserName, &p.mapsSender, &p.mapsListSubject, &p.mapsListReplySubject,
          &p.mapsAddSubject, &p.mapsDelSubject, &p.mapsHelpSubject, &p.mapsClearPmSubject,
          &p.mapsHoldOnSubject, &p.mapsHoldOffSubject}) {
        writeText(w, *field);
    }
    writeBits(w, p.referenceDate);
    writeByte(w, p.loginFormat);
    writeText(w, p.ownIsdnNumber);
    bytes = std::move(w.bytes);
    return true;
}

// A file that loaded only in part keeps its original as <name>.bak.
bool replaceKeepingDamaged(const std::string& path, const std::string& bytes, bool damaged) {
    // Without the copy the save stops, since replacing the file would destroy the lines that were
    // not loaded.
    if (damaged && !backupFile(path)) {
        return false;
    }
    return replaceFileAtomically(path, bytes);
}

}  // namespace

bool saveSettings(SettingsFiles& files, const std::string& dataPath) {
    // The order matters: globalBytes must see the password after hashing. If hashing fails, the
    // global file is not written.
    bool globalOk = hashEarlierProgramPassword(files.settings) &&
                    replaceKeepingDamaged(dataPath + GLOBAL_SETTINGS_FILE, globalBytes(files),
                                          files.globalBackupPending);
    // After a failed save the mark stays, so the next one makes the copy. Left set after a good
    // save, it would let the new file overwrite the .bak of the damaged one.
    if (globalOk) {
        files.globalBackupPending = false;
    }
    std::string bytes;
    // The mark holds a box number, so damage in box 3 causes no copy while box 5 is saved, and
    // stays noted for box 3.
    const bool damaged = files.pointBackupBox == files.activeBox;
    bool pointOk =
        pointBytes(files, dataPath, bytes) &&
        replaceKeepingDamaged(dataPath + pointDataFileName(files.activeBox), bytes, damaged);
    if (pointOk && damaged) {
        files.pointBackupBox = -1;
    }
    return globalOk && pointOk;
}

}  // namespace lv
