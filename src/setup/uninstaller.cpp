// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/uninstaller.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "setup/install_list.h"
#include "setup/menu_entries.h"

namespace lv {

namespace {

namespace fs = std::filesystem;

// Uninstalls by comparing files on disk, byte for byte, with the content setup put there.
// runUninstall settles the directory, reads the whole install list before touching anything, and
// hands each target to one Removal. That object deletes matching files and gathers the kept paths,
// the failures and the directories it took files from. Those directories are cleared last, and the
// gathered lists then shape the closing message and the result.
std::optional<std::string> contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// symlink_status does not follow links, so a symbolic link is not a file here, and neither is a
// missing path. removeIfUnchanged passes over both without listing them.
bool isFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// What one run takes away and what it leaves.
struct Removal {
    std::vector<std::string> kept;  // changed since setup wrote them
    std::vector<std::string> failed;
    // A parent's path is a prefix of its child's and so the smaller string: with std::greater,
    // /a/b/c comes before /a/b.
    std::set<std::string, std::greater<>> emptied;  // deepest first

    // Removes `path` when it holds `expected`; a changed one is kept and listed.
    void removeIfUnchanged(const std::string& path, const std::optional<std::string>& expected) {
        if (!isFile(path)) {
            return;
        }
        // With no expected content there is nothing to compare, and a file that cannot be opened
        // yields nullopt, which differs from any content. Either way the file stays.
        if (!expected || contentOf(path) != expected) {
            kept.push_back(path);
            return;
        }
        std::error_code ec;
        if (!fs::remove(path, ec)) {
            failed.push_back(path + ": " + ec.message());
            return;
        }
        emptied.insert(fs::path(path).parent_path().string());
    }

    // The directories left empty, innermost first, up to the home directory (setup made
    // the levels below it that are empty now), or up to the installation directory
    // itself when the file lay outside the home directory.
    void removeEmptyDirectories(const std::string& homeDir, const std::string& installDir) {
        // The trailing slash matters: /home/u/ gives /home/u here, while /home/u would give /home
        // and let the climb reach one level higher.
        const fs::path home = fs::path(homeDir).lexically_normal().parent_path();
        const fs::path install = fs::path(installDir).lexically_normal();
        for (const std::string& start : emptied) {
            fs::path dir = fs::path(start).lexically_normal();
            const bool belowHome = inside(dir, home);
            if (!belowHome && !inside(dir, install)) {
                continue;
            }
            for (; dir != home && dir.has_relative_path(); dir = dir.parent_path()) {
                std::error_code ec;
                // is_empty returns false on an error, so a directory already removed by an earlier
                // climb ends this one. The installation directory is tested after the removal: it
                // still goes, but its parent is not tried.
                if (!fs::is_empty(dir, ec) || !fs::remove(dir, ec) ||
                    (!belowHome && dir == install)) {
                    break;
                }
            }
        }
    }

    // Compares whole path components, so /home/u2 is not inside /home/u. A directory counts as
    // inside itself.
    static bool inside(const fs::path& path, const fs::path& top) {
        const auto [end, _] = std::mismatch(top.begin(), top.end(), path.begin(), path.end());
        return end == top.end();
    }
};

}  // namespace

SetupResult runUninstall(Ui& ui, const SetupPaths& paths, const SetupOptions& options) {
    const std::string recorded = recordedInstallDir(paths);
    const std::string installDir =
        typedDirectory(options.dir.empty() ? recorded : options.dir, paths);
    const std::string dirSlash = installDir + "/";
    if (installDir.empty() || !isFile(dirSlash + PROGRAM_FILE)) {
        ui.messageBox("Keine Installation von Lorivane gefunden" +
                          (installDir.empty() ? std::string() : " in " + installDir),
                      "Fehler", Icon::Error);
        return SetupResult::Failed;
    }
    std::vector<InstallRecord> records;
    std::string error;
    if (!readInstallList(paths.sourceDir, records, error)) {
        ui.messageBox(error + "\nEs wurde nichts entfernt.", "Fehler", Icon::Error);
        return SetupResult::Failed;
    }

    Removal removal;
    const InstallPlaces places{dirSlash, paths.systemDir, paths.configDir};
    for (const InstallRecord& r : records) {
        const std::string target = resolveTarget(r.target, places);
        if (!target.empty()) {
            removal.removeIfUnchanged(target, contentOf(paths.sourceDir + r.source));
        }
    }
    for (const MenuEntryFile& f : menuEntryFiles(dirSlash, paths.dataHome, paths.configDir)) {
        removal.removeIfUnchanged(f.path, f.text);
    }
    // The record goes only with the installation it names.
    if (!recorded.empty() && typedDirectory(recorded, paths) == installDir) {
        std::error_code ec;
        fs::remove(paths.configDir + INSTALL_RECORD_FILE, ec);
    }
    // Runs after the record is deleted, because a configuration directory still holding it would
    // not be empty.
    removal.removeEmptyDirectories(paths.homeDir, installDir);

    std::string text = "Lorivane wurde entfernt.";
    for (const std::string& path : removal.kept) {
        text += "|Geändert, daher behalten: " + path;
    }
    for (const std::string& line : removal.failed) {
        text += "|Nicht entfernt: " + line;
    }
    std::error_code ec;
    if (fs::exists(installDir, ec)) {
        text += "|Das Verzeichnis " + installDir + " bleibt mit den Dateien darin.";
    }
    ui.choose(text, "OK", 0);
    // Kept files do not make the run fail; only a failed deletion does.
    return removal.failed.empty() ? SetupResult::Removed : SetupResult::Failed;
}

}  // namespace lv
