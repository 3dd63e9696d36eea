// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/data_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "compose/sort_reactions.h"
#include "compose/uucode.h"
#include "settings/settings.h"
#include "system/services.h"

namespace lv {

// Checks that a data directory and the program's directories in it belong to the user alone, and
// creates the missing ones together with a default receipt template. One table of directories
// drives both the check and the creation, so the two cannot drift apart. The check returns a text,
// where empty means no objection, and dataDirectoryIsPrivate turns that text into an error box and
// a bool. It is meant to run before anything in the directory is read or written.
const char* const DEFAULT_RECEIPT_TEMPLATE =
    "Ihre Nachricht an: $EMP\r\n"
    "mit der Message-ID <$MID>\r\n"
    "und dem Betreff \"$BET\"\r\n"
    "ist am $WOC, den $DAT angekommen\r\n"
    "\r\n"
    "Hinweis: Dies ist keine Bestaetigung, ob oder wann die Nachricht\r\n"
    "gelesen wurde.\r\n";

namespace {

// The program's directories in the data directory (besides the boxes' msgs<n>/ and
// resume<n>/), and whether start-up creates them.
struct ProgramDirectory {
    const char* name;
    // False leaves the directory out of creation only; unsafeDataDirectory still checks it.
    bool created;
};
// Parents stand before their children, so kopien/ has been handled before kopien/rein/.
constexpr ProgramDirectory PROGRAM_DIRECTORIES[] = {
    {"dat/", true},
    {"werbung/", true},
    {"kopien/", true},
    {"kopien/rein/", true},
    {"kopien/raus/", true},
    {"temp/", true},
    {"temp/unsortiert/", false},
    {"temp2/", true},
    {"janus2/", true},
    {DECODED_DIRECTORY, false},
};

// The mask drops the file type bits: 040775 becomes "0775". Four octal digits and the end mark fit
// the buffer.
std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why the directory `directory` leads to is not the user's alone; empty when it is or
// when there is nothing there.
std::string unsafeDirectory(const std::string& directory) {
    // With the slash at the end, stat follows a link to the directory it leads to.
    const std::string path = withSlash(directory);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    if (st.st_uid != ::geteuid()) {
        return "Lorivane arbeitet nicht im Verzeichnis " + path +
               ": es gehört einem anderen Benutzer (Modus " + modeText(st.st_mode) + ")";
    }
    // Mode 0775 has the group write bit and is refused; 0755 passes, since reading by others is
    // not tested.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "Lorivane arbeitet nicht im Verzeichnis " + path +
               ": andere Benutzer dürfen dort schreiben (Modus " + modeText(st.st_mode) +
               "); Abhilfe: chmod go-w " + path;
    }
    return {};
}

}  // namespace

std::string unsafeDataDirectory(const std::string& dataPath) {
    char resolved[PATH_MAX];
    if (::realpath(dataPath.c_str(), resolved) == nullptr) {
        return {};  // not there yet: a writer creates it private
    }
    const std::string data = withSlash(resolved);
    std::string reason = unsafeDirectory(data);
    for (const ProgramDirectory& d : PROGRAM_DIRECTORIES) {
        // The first reason found is kept, and later directories are no longer looked at.
        if (reason.empty()) {
            reason = unsafeDirectory(data + d.name);
        }
    }
    for (int box = 0; box < BOX_SLOT_COUNT && reason.empty(); ++box) {
        reason = unsafeDirectory(data + messageDirName(box));
        if (reason.empty()) {
            reason = unsafeDirectory(data + resumeDirName(box));
        }
    }
    return reason;
}

bool dataDirectoryIsPrivate(App& app) {
    const std::string reason = unsafeDataDirectory(app.dataPath);
    if (reason.empty()) {
        return true;
    }
    app.ui.messageBox(reason, "Fehler", Icon::Error);
    return false;
}

// The directories come first because the template is written into one of them, dat/.
void createMissingDefaults(App& app) {
    for (const ProgramDirectory& d : PROGRAM_DIRECTORIES) {
        std::string dir = app.dataPath + d.name;
        if (d.created) {
            ensureDirectory(app.ui, dir);
        }
    }
    // Created exclusively: an existing template, the user's own text, is never touched.
    const std::string receipt = app.templateDir + RECEIPT_TEMPLATE_FILE;
    // O_EXCL makes the open fail when the name exists, so fd is negative and nothing is written. A
    // new file gets mode 0600, for its owner only.
    const int fd =
        ::open(receipt.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, DEFAULT_RECEIPT_TEMPLATE);
        ::close(fd);
    }
}

}  // namespace lv
