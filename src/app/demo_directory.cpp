// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/demo_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/data_directory.h"
#include "settings/settings.h"
#include "system/services.h"

namespace lv {

namespace {

// Decides whether the demo may write in a data directory and its spool, and says on the Ui why
// not. claimDemoDirectories runs the whole sequence: it makes or checks the data directory, has
// claimDemoStore look for the mark file or a foreign store, and makes the spool private last. The
// functions share no state but what lies on disk, where the mark file carries the decision from
// one run to the next.
constexpr mode_t PRIVATE_DIRECTORY_MODE = 0700;

constexpr std::string_view MARK_TEXT =
    "Dieses Datenverzeichnis hat die Demo von Lorivane angelegt; sie darf es ändern.\n";

void refuse(Ui& ui, const std::string& text) {
    ui.messageBox(text, "Fehler", Icon::Error);
}

// One file is enough: the global settings, or the point data or board list of a single box. Other
// files do not count, so a directory with unrelated content still passes.
bool holdsStore(const std::string& dataPath) {
    if (fileExistsLong(dataPath + GLOBAL_SETTINGS_FILE)) {
        return true;
    }
    for (int box = 0; box < BOX_SLOT_COUNT; ++box) {
        if (fileExistsLong(dataPath + pointDataFileName(box)) ||
            fileExistsLong(dataPath + boardListFileName(box))) {
            return true;
        }
    }
    return false;
}

// With a trailing slash lstat would follow a symbolic link, and claimPrivateDirectory could not
// recognise it as one. The root "/" stays as it is.
std::string withoutSlash(const std::string& path) {
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

}  // namespace

bool claimDemoStore(Ui& ui, const std::string& dataPath) {
    const std::string mark = dataPath + DEMO_MARK_FILE;
    // The mark is looked for first, because a demo directory from an earlier run can hold a store
    // too and would be refused below.
    if (regularFileExists(mark)) {
        return true;
    }
    if (holdsStore(dataPath)) {
        refuse(ui, "In " + dataPath +
                       " liegt ein Datenverzeichnis, das nicht die Demo angelegt hat; die Demo "
                       "ändert es nicht. Bitte mit --data ein leeres oder neues Verzeichnis "
                       "angeben.");
        return false;
    }
    // Never through a link someone left in its place.
    const int fd = open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && write(fd, MARK_TEXT.data(), MARK_TEXT.size()) ==
                                        static_cast<ssize_t>(MARK_TEXT.size());
    if (fd >= 0) {
        close(fd);
    }
    if (!written) {
        refuse(ui, "Die Demo kann " + mark + " nicht anlegen: " + std::strerror(errno));
    }
    return written;
}

bool claimPrivateDirectory(Ui& ui, const std::string& path) {
    const std::string dir = withoutSlash(path);
    // EEXIST is no failure here: a directory found in place goes through the same checks as a new
    // one.
    if (mkdir(dir.c_str(), PRIVATE_DIRECTORY_MODE) != 0 && errno != EEXIST) {
        refuse(ui, "Das Verzeichnis " + path +
                       " konnte nicht angelegt werden: " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    std::string problem;
    if (lstat(dir.c_str(), &st) != 0) {
        problem = std::strerror(errno);
    } else if (S_ISLNK(st.st_mode)) {
        problem = "es ist ein symbolischer Link";
    } else if (!S_ISDIR(st.st_mode)) {
        problem = "es ist kein Verzeichnis";
    } else if (st.st_uid != geteuid()) {
        problem = "es gehört einem anderen Benutzer";
    } else if ((st.st_mode & 07777) != PRIVATE_DIRECTORY_MODE) {
        char mode[8];
        // The mode must match exactly, setuid, setgid and sticky bits included: 0755 is refused,
        // and so is 01700.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        problem = std::string("es hat den Modus ") + mode + ", nicht 0700";
    }
    if (!problem.empty()) {
        refuse(ui, "Die Demo verwendet " + path + " nicht: " + problem +
                       ". Bitte das Verzeichnis entfernen oder mit --data ein anderes angeben.");
        return false;
    }
    return true;
}

bool claimDemoDirectories(Ui& ui, const std::string& dataPath, const std::string& spool,
                          bool ownDefault) {
    std::string data = dataPath;
    const bool made = ownDefault ? claimPrivateDirectory(ui, data) : ensureDirectory(ui, data);
    if (!made) {
        return false;
    }
    // Refused here, before the mark or the demo's buffers are written, as the program
    // itself would refuse it later.
    if (const std::string reason = unsafeDataDirectory(data); !reason.empty()) {
        refuse(ui, reason);
        return false;
    }
    // The spool comes after the claim, so a refused data directory creates no spool.
    return claimDemoStore(ui, data) && claimPrivateDirectory(ui, spool);
}

}  // namespace lv
