// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/installer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "setup/install_copy.h"
#include "setup/install_list.h"
#include "setup/menu_entries.h"
#include "system/services.h"
#include "system/shipped_files.h"

namespace lv {

// Carries setup from its command line options to a finished installation or update. runSetup
// settles the directory from the default, the recorded path, --dir or a dialog, turns the file
// list into absolute copy jobs, copies them, then writes the menu files and, for a new
// installation, the record. Directories in SetupPaths end with '/', so names are appended to them
// without a separator. Helpers report failure by their return value, and runSetup turns it into a
// message and a SetupResult. The order counts: a later run offers an update only where it finds
// both the record and the program.
const std::vector<const char*> UPDATE_FILES = {
    PROGRAM_FILE,   "lorivane-cli", "lorivane-testbox", "pgp",
    PACKER_ADAPTER, MANUAL_FILE,    HISTORY_FILE,
};

namespace {

// Control ids count only within their own dialog, since each call names the dialog too. That is
// why 100 can be a button in one and an edit field in the next.
enum : int {
    WELCOME_CANCEL = 100,
    WELCOME_NEXT = 101,
    DIR_FIELD = 100,
    DIR_CHOOSE = 103,
    DIR_CANCEL = 104,
    DIR_NEXT = 105,
    COPY_SOURCE = 100,
    COPY_TARGET = 101,
};

// `dir` ending with '/'; an empty one is the root.
std::string rootedDirectory(std::string dir) {
    // The empty test must come first, as back() on an empty string is undefined. "/opt" becomes
    // "/opt/", while "/opt/" stays as it is.
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

// Only an absolute value counts: unset, empty or relative ones give the fallback, which is
// returned unchanged and so must already end with '/'.
std::string environmentDir(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value == '/' ? rootedDirectory(value) : fallback;
}

// The error_code overload does not throw; a path that cannot be examined counts as missing.
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// A file that cannot be opened gives an empty string, the same as an empty first line.
std::string firstLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    // getline removes only the LF, so the CR of a CR LF line would otherwise become part of the
    // directory name.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// Blocks until the user decides; events other than the two buttons and closing the window just go
// round the loop. Both ways out close the dialog first.
bool welcome(Ui& ui) {
    DialogForm form;
    form.title = "Installation...";
    form.width = 336;
    form.height = 310;
    form.controls = {
        makeControl(ControlKind::GroupBox, 0, "", 10, 10, 310, 230),
        makeControl(ControlKind::MultiEdit, 102,
                    "Willkommen zur Installation von Lorivane\r\n\r\n"
                    "Drücken Sie auf 'Weiter' um die Installation zu beginnen.\r\n\r\n"
                    "Drücken Sie auf 'Abbruch', falls Sie Lorivane zu einem späteren "
                    "Zeitpunkt installieren möchten.\r\n\r\n"
                    "Lorivane kommt in ein Verzeichnis Ihrer Wahl und ins Startmenü.",
                    20, 30, 290, 200),
        makeControl(ControlKind::DefaultButton, WELCOME_NEXT, "Weiter>", 120, 250, 90, 25),
        makeControl(ControlKind::Button, WELCOME_CANCEL, "Abbruch", 220, 250, 100, 25),
    };
    const int dialog = ui.openDialog(form);
    for (;;) {
        DialogEvent e = ui.waitDialogEvent(dialog);
        if (e.kind == DialogEventKind::Close ||
            (e.kind == DialogEventKind::Button && e.id == WELCOME_CANCEL)) {
            ui.closeDialog(dialog);
            return false;
        }
        if (e.kind == DialogEventKind::Button && e.id == WELCOME_NEXT) {
            ui.closeDialog(dialog);
            return true;
        }
    }
}

// "Verzeichnis wählen": false when cancelled.
bool chooseInstallDir(Ui& ui, std::string& installDir) {
    DialogForm form;
    form.title = "Verzeichnis wählen";
    form.width = 325;
    form.height = 150;
    form.controls = {
        makeControl(ControlKind::GroupBox, 0, "", 10, 10, 300, 70),
        makeControl(ControlKind::Label, 0, "Installationsverzeichnis", 20, 30, 180, 25),
        makeControl(ControlKind::Edit, DIR_FIELD, installDir, 20, 50, 200, 20),
        makeControl(ControlKind::Button, DIR_CHOOSE, "Auswahl", 230, 50, 70, 25),
        makeControl(ControlKind::DefaultButton, DIR_NEXT, "Weiter>", 160, 90, 70, 25),
        makeControl(ControlKind::Button, DIR_CANCEL, "Abbruch", 240, 90, 70, 25),
    };
    const int dialog = ui.openDialog(form);
    for (;;) {
        DialogEvent e = ui.waitDialogEvent(dialog);
        if (e.kind == DialogEventKind::Button && e.id == DIR_CHOOSE) {
            std::string chosen =
                ui.chooseDirectory("Directory wählen", ui.controlText(dialog, DIR_FIELD));
            // An empty choice leaves the field as it was.
            if (!chosen.empty()) {
                // The size test keeps the root: "/opt/" is shown as "/opt", but "/" stays "/".
                if (chosen.size() > 1 && chosen.back() == '/') {
                    chosen.pop_back();
                }
                ui.setControlText(dialog, DIR_FIELD, chosen);
            }
            continue;
        }
        const bool next = e.kind == DialogEventKind::Button && e.id == DIR_NEXT;
        if (next || e.kind == DialogEventKind::Close ||
            (e.kind == DialogEventKind::Button && e.id == DIR_CANCEL)) {
            // The text is read while the dialog is still open. It is stored even when cancelled,
            // so a caller must look at the result before using installDir. It is still raw text
            // here; runSetup passes it through typedDirectory.
            installDir = ui.controlText(dialog, DIR_FIELD);
            ui.closeDialog(dialog);
            return next;
        }
    }
}

// One file to put in place, with both paths already resolved, so copyAll needs no knowledge of the
// list or the places.
struct CopyJob {
    bool overwrite = true;
    std::string source;  // absolute
    std::string target;  // absolute
};

// The records of inst.dat as copy jobs; false (with the reason) when the list is missing or
// malformed, so nothing is copied.
bool newInstallJobs(const SetupPaths& paths, const InstallPlaces& places,
                    std::vector<CopyJob>& jobs, std::string& error) {
    std::vector<InstallRecord> records;
    if (!readInstallList(paths.sourceDir, records, error)) {
        return false;
    }
    // All targets are resolved before the first copy. One bad record rejects the whole list; jobs
    // may then hold the records before it, and the caller must not use them.
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::string target = resolveTarget(records[i].target, places);
        if (target.empty()) {
            // Records are counted from 1 in the message, so index 0 is reported as "Eintrag 1".
            error = std::string(INSTALL_LIST_FILE) + ": Eintrag " + std::to_string(i + 1) +
                    ": Ziel " + records[i].target + " liegt außerhalb der Installation";
            return false;
        }
        jobs.push_back({records[i].overwrite, paths.sourceDir + records[i].source, target});
    }
    return true;
}

// An update: the update set replaced, and whatever else of the list is missing (a run
// that was cut short, a file the user removed) put in place.
std::vector<CopyJob> updateJobs(const SetupPaths& paths, const std::string& installDir,
                                const std::vector<CopyJob>& listed) {
    // The update set goes in first, with overwriting on. A listed job for the same target is then
    // dropped below, whatever its own overwrite flag says.
    std::vector<CopyJob> jobs;
    for (const char* file : UPDATE_FILES) {
        jobs.push_back({true, paths.sourceDir + file, installDir + file});
    }
    for (const CopyJob& job : listed) {
        // Targets are compared as text, which works because both sides start with the same
        // installation directory: a record with target "pgp" resolves to installDir + "pgp" and
        // matches the update set. As jobs grows in the loop, a target listed twice is also added
        // once.
        const bool updated = std::any_of(jobs.begin(), jobs.end(),
                                         [&](const CopyJob& j) { return j.target == job.target; });
        // A listed file outside the update set that is already there stays untouched, so an update
        // keeps what the user changed in it.
        if (!updated && !exists(job.target)) {
            jobs.push_back(job);
        }
    }
    return jobs;
}

// The "Kopiere" dialog, open while setup puts the files in place; it shows each one
// before it is written.
class CopyDialog {
  public:
    explicit CopyDialog(Ui& ui) : ui_(ui) {
        DialogForm form;
        form.title = "Kopiere";
        form.width = 392;
        form.height = 116;
        form.controls = {
            makeControl(ControlKind::GroupBox, 0, "", 5, 0, 375, 80),
            makeControl(ControlKind::Label, 0, "Quelle", 10, 20, 60, 20),
            makeControl(ControlKind::Label, 0, "Ziel", 10, 50, 60, 20),
            makeControl(ControlKind::Edit, COPY_SOURCE, "", 70, 20, 300, 20),
            makeControl(ControlKind::Edit, COPY_TARGET, "", 70, 50, 300, 20),
        };
        // The two edit fields only display paths, so they are disabled against typing.
        for (Control& c : form.controls) {
            c.enabled = c.kind != ControlKind::Edit;
        }
        dialog_ = ui_.openDialog(form);
    }
    // Closing in the destructor covers every return of runSetup, the failures included. The dialog
    // is therefore still open behind the closing messages.
    ~CopyDialog() { ui_.closeDialog(dialog_); }
    CopyDialog(const CopyDialog&) = delete;
    CopyDialog& operator=(const CopyDialog&) = delete;

    void show(const std::string& source, const std::string& target) {
        ui_.setControlText(dialog_, COPY_SOURCE, source);
        ui_.setControlText(dialog_, COPY_TARGET, target);
        // The copy that follows blocks, so pending events are handled here to let the new paths
        // appear first.
        ui_.processEvents();
    }

  private:
    Ui& ui_;
    int dialog_ = -1;
};

// The copies; the failures, one line each.
std::vector<std::string> copyAll(CopyDialog& dialog, const std::vector<CopyJob>& jobs) {
    std::vector<std::string> failures;
    // A failure does not stop the loop, so the user sees every file that could not be copied in
    // one message.
    for (const CopyJob& job : jobs) {
        dialog.show(job.source, job.target);
        std::string error;
        if (installFile(job.source, job.target, job.overwrite, error) == CopyOutcome::Failed) {
            failures.push_back(job.source + " -> " + job.target + ": " + error);
        }
    }
    return failures;
}

// The menu files: in a new installation all of them, in an update those missing.
bool writeMenuFiles(CopyDialog& dialog, const std::vector<MenuEntryFile>& files, bool missingOnly) {
    // Unlike copyAll this stops at the first failure; menu files written before it stay in place.
    for (const MenuEntryFile& f : files) {
        if (missingOnly && exists(f.path)) {
            continue;
        }
        dialog.show({}, f.path);
        if (!writeSetupFile(f.path, f.text)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string typedDirectory(std::string dir, const SetupPaths& paths) {
    // The home directory is handled first, since "~" does not start with '/' and would otherwise
    // be taken as relative. min keeps substr in range for "~" alone. With home "/home/u/",
    // "~/opt/" becomes "/home/u/opt/" and finally "/home/u/opt". A name like "~other" is not
    // expanded and counts as relative.
    if (dir == "~" || dir.rfind("~/", 0) == 0) {
        dir = paths.homeDir + dir.substr(std::min<std::size_t>(dir.size(), 2));
    }
    // An empty text stays empty instead of becoming the working directory; runSetup treats that as
    // cancelled.
    if (!dir.empty() && dir.front() != '/') {
        dir = paths.workingDir + dir;
    }
    if (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir;
}

// The line is returned as written, with its closing '/'; callers normalize it with typedDirectory.
std::string recordedInstallDir(const SetupPaths& paths) {
    const std::string record = paths.configDir + INSTALL_RECORD_FILE;
    return exists(record) ? firstLine(record) : std::string();
}

SetupPaths setupPathsFromEnvironment() {
    SetupPaths p;
    const char* home = std::getenv("HOME");
    p.homeDir = rootedDirectory(home && *home ? home : "/");
    p.configDir = environmentDir("XDG_CONFIG_HOME", p.homeDir + ".config/");
    p.dataHome = environmentDir("XDG_DATA_HOME", p.homeDir + ".local/share/");
    p.systemDir = p.homeDir + ".local/lib/";
    std::error_code ec;
    // If the current directory cannot be determined the path is empty, and rootedDirectory makes
    // it "/".
    p.workingDir = rootedDirectory(std::filesystem::current_path(ec).string());
    p.sourceDir = p.workingDir;
    // Started from elsewhere (a file manager starts it in the home directory): the staging
    // directory is the one setup itself lies in.
    const std::string own = programDirectory();
    // The current directory wins when both hold a list. A relative --dir still refers to
    // workingDir, which does not change here.
    if (!exists(p.sourceDir + INSTALL_LIST_FILE) && !own.empty() &&
        exists(own + INSTALL_LIST_FILE)) {
        p.sourceDir = own;
    }
    return p;
}

SetupOptions parseSetupOptions(int argc, const char* const* argv) {
    SetupOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The value is consumed together with the option. A --dir at the very end has none and
        // falls through to the error branch.
        if (a == "--dir" && i + 1 < argc) {
            o.dir = argv[++i];
        } else if (a == "--yes") {
            o.yes = true;
        } else if (a == "--uninstall") {
            o.uninstall = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            // Parsing goes on after an error, so with several unknown arguments the last one is
            // reported.
            o.error = "unbekanntes Argument: " + a;
        }
    }
    return o;
}

std::string setupUsage() {
    return "Aufruf: setup [--dir VERZEICHNIS] [--yes | --uninstall]\n"
           "  installiert Lorivane aus dem aktuellen Verzeichnis (inst.dat)\n"
           "  --dir VERZEICHNIS  Installationsverzeichnis (vor einem schon eingetragenen);\n"
           "                     ein relatives liegt im aktuellen Verzeichnis\n"
           "  --yes              ohne Dialoge: neu installieren oder, wenn Lorivane dort\n"
           "                     schon ist, aktualisieren; Meldungen auf stderr,\n"
           "                     Status 0 nur bei Erfolg\n"
           "  --uninstall        ohne Dialoge entfernen, was setup installiert hat;\n"
           "                     seitdem geänderte Dateien bleiben und werden genannt\n";
}

SetupResult runSetup(Ui& ui, const SetupPaths& paths, const SetupOptions& options) {
    if (!options.yes && !welcome(ui)) {
        return SetupResult::Cancelled;
    }
    // Each later source overrides the earlier one: the default, then the record, then --dir.
    // Without --yes, the result is only the proposal shown in the directory dialog of a new
    // installation.
    std::string installDir = paths.homeDir + DEFAULT_INSTALL_DIR;
    const std::string record = paths.configDir + INSTALL_RECORD_FILE;
    if (exists(record)) {
        installDir = recordedInstallDir(paths);
    }
    if (!options.dir.empty()) {
        installDir = options.dir;
    }
    // Only a recorded installation exists: the record is written last, so a run cut
    // short before it is done again as a new installation.
    bool updateMode = false;
    if (exists(record) &&
        exists(rootedDirectory(typedDirectory(installDir, paths)) + PROGRAM_FILE)) {
        // With --yes the question is skipped and an update is chosen; otherwise only the first
        // answer, index 0, means update.
        updateMode = options.yes || ui.choose("Lorivane ist schon installiert!",
                                              "Update installieren|Neuinstallation", 0) == 0;
    }
    if (!updateMode && !options.yes && !chooseInstallDir(ui, installDir)) {
        return SetupResult::Cancelled;
    }
    // The dialog may have replaced the directory with raw text, so it is normalized here again.
    // From here on installDir has no closing '/' (except the root) and dirSlash has one.
    installDir = typedDirectory(installDir, paths);
    if (installDir.empty()) {
        return SetupResult::Cancelled;
    }
    std::string dirSlash = rootedDirectory(installDir);

    std::vector<CopyJob> jobs;
    std::string error;
    InstallPlaces places{dirSlash, paths.systemDir, paths.configDir};
    // The list is checked before any directory is created, so a bad list leaves the disk as it
    // was.
    if (!newInstallJobs(paths, places, jobs, error)) {
        ui.messageBox(error + "\nEs wurde nichts kopiert.", "Fehler", Icon::Error);
        return SetupResult::Failed;
    }
    if (updateMode) {
        jobs = updateJobs(paths, dirSlash, jobs);
    }
    if (!exists(installDir)) {
        if (!options.yes &&
            ui.choose("Angegebenes Directory existiert nicht", "Anlegen|Abbruch", 0) != 0) {
            return SetupResult::Cancelled;
        }
        if (!ensureDirectory(ui, dirSlash)) {
            return SetupResult::Failed;
        }
    }

    // Every file is in place before the record is written and success is said, each
    // shown in the dialog before it is written.
    CopyDialog dialog(ui);
    const std::vector<std::string> failures = copyAll(dialog, jobs);
    if (!failures.empty()) {
        std::string text = "Installation fehlgeschlagen, nicht kopiert:";
        for (const std::string& f : failures) {
            text += "|" + f;
        }
        ui.choose(text, "OK", 0);
        return SetupResult::Failed;
    }
    if (!writeMenuFiles(dialog, menuEntryFiles(dirSlash, paths.dataHome, paths.configDir),
                        updateMode)) {
        ui.choose("Kann den Progman nicht finden", "OK", 0);
        return SetupResult::Failed;
    }
    // An update leaves the existing record alone.
    if (!updateMode) {
        dialog.show({}, record);
        // firstLine and typedDirectory undo this form when it is read: "/opt/x" is stored as
        // "/opt/x/" with CR LF and comes back as "/opt/x".
        if (!writeSetupFile(record, installDir + "/\r\n")) {
            ui.messageBox("Kann " + record + " nicht schreiben", "Fehler", Icon::Error);
            return SetupResult::Failed;
        }
    }
    ui.choose(
        "Installation erfolgreich!|Lorivane kann jetzt aus dem Startmenü|heraus "
        "aufgerufen werden",
        "OK", 0);
    return updateMode ? SetupResult::Updated : SetupResult::Installed;
}

}  // namespace lv
