// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/services.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/desktop.h"
#include "platform/file_mask.h"
#include "platform/process.h"
#include "system/shipped_files.h"

namespace lv {

namespace fs = std::filesystem;

namespace {

// A child that has not ended is polled this often while the interface stays alive.
constexpr int RUN_POLL_MS = 20;

// stat follows links, so a link to a directory counts as one; a path that cannot be examined does
// not.
bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void reportNotStarted(Ui& ui, const std::string& program, const std::string& reason) {
    // Without a reason the colon is left out too, and the text ends after "werden".
    ui.messageBox("Programm " + program + " konnte nicht gestartet werden" +
                      (reason.empty() ? std::string() : ": " + reason),
                  "Fehler", Icon::Error);
}

namespace {

// What a watched program wrote to its standard error is kept up to this many bytes (its
// last line is the reason shown); all of it is passed on to ours.
constexpr std::size_t START_REASON_LIMIT = 4096;

// Takes what the pipe holds now, passing it on to our standard error.
void drainErrors(int fd, std::string& kept) {
    char buf[1024];
    ssize_t n;
    // startForUser opens the pipe non-blocking, so read returns -1 once the pipe is empty and 0
    // once all writers have closed it. Either ends the loop without waiting for the program.
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
        writeAll(2, std::string_view(buf, static_cast<std::size_t>(n)));
        kept.append(buf, static_cast<std::size_t>(n));
        // The oldest bytes go first, because the reason is taken from the end: 5000 kept bytes
        // lose their first 904.
        if (kept.size() > START_REASON_LIMIT) {
            kept.erase(0, kept.size() - START_REASON_LIMIT);
        }
    }
}

// The last line with text of a program's error output, control bytes blanked.
std::string lastLine(const std::string& text) {
    // Trailing blanks and line ends are skipped first, so that a final line feed does not yield an
    // empty line. In "a\nfoo\r\n" end is 4 and lf is 1, which gives the three characters from
    // position 2, "foo".
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) {
        return {};
    }
    const std::size_t lf = text.rfind('\n', end);
    std::string line = text.substr(lf == std::string::npos ? 0 : lf + 1,
                                   end - (lf == std::string::npos ? 0 : lf + 1) + 1);
    for (char& c : line) {
        // The cast matters where char is signed: without it the bytes of a UTF-8 character would
        // be negative and be blanked as well.
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    return line;
}

}  // namespace

// Starts a program and watches it for START_CHECK_MS. It counts as started when it is still
// running then or has ended with status 0; otherwise the user gets a box with the last line of its
// error output. An empty program name gives false without a box.
bool startForUser(Ui& ui, Clock& clock, const std::vector<std::string>& argv,
                  const std::string& workDir) {
    if (argv.empty() || argv[0].empty()) {
        return false;
    }
    int errors[2];
    if (pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) {
        reportNotStarted(ui, argv[0]);
        return false;
    }
    ProgramStreams streams;
    streams.error = errors[1];
    streams.userFileMask = true;
    const int pid = startProgram(argv, workDir, false, streams);
    ::close(errors[1]);
    if (pid < 0) {
        ::close(errors[0]);
        reportNotStarted(ui, argv[0]);
        return false;
    }
    const int ended = programEndDescriptor(pid);
    const std::int64_t deadline = clock.nowMs() + START_CHECK_MS;
    std::string errorText;
    int status = 0;
    bool running = true;
    while (true) {
        // Emptying the pipe in each round keeps a talkative program from filling it during the
        // watch.
        drainErrors(errors[0], errorText);
        running = processRunning(pid, status);
        if (!running || clock.nowMs() >= deadline) {
            break;
        }
        ui.processEvents();
        clock.idleUntilReadable(ended, RUN_POLL_MS);
    }
    if (ended >= 0) {
        ::close(ended);
    }
    // From here the read end of the pipe is handed over with the process, so this function must
    // not close it.
    if (running) {
        releaseProgram(pid, errors[0]);
        return true;
    }
    // The program may have written between the last round's read and its end; without this second
    // read the line that explains the failure could be missing.
    drainErrors(errors[0], errorText);
    // What it started (an opener's viewer) may still write there: never into a closed pipe.
    releaseProgram(-1, errors[0]);
    if (status == 0) {
        return true;
    }
    std::string reason = lastLine(errorText);
    // A program that failed silently is reported by its exit status instead.
    if (reason.empty()) {
        reason = "Exit-Status " + std::to_string(status);
    }
    reportNotStarted(ui, argv[0], reason);
    return false;
}

namespace {

// Starts the command and, with `wait`, polls the child until it ends while the interface
// stays alive; with a limit >= 0 it is killed when that much of the clock has passed, and
// when `keepGoing` (if any) says no.
int run(Ui& ui, Clock& clock, std::string_view command, bool wait, const std::string& workDir,
        const ProgramStreams& streams, std::int64_t limitMs,
        const std::function<bool()>& keepGoing = {}) {
    std::vector<std::string> words = splitCommandLine(command);
    // A command without words does nothing and gives 0, the same value as a program that ended
    // well.
    if (words.empty()) {
        return 0;
    }
    // Without waiting, streams, limitMs and keepGoing have no effect; the result is 0 for started
    // and -1 for not started, and startForUser shows the failure itself.
    if (!wait) {
        return startForUser(ui, clock, words, workDir) ? 0 : -1;
    }
    int pid = startProgram(words, workDir, false, streams);
    if (pid < 0) {
        return -1;
    }
    // With a negative limitMs this value lies in the past, so the test in the loop must look at
    // limitMs before the deadline.
    const std::int64_t deadline = clock.nowMs() + limitMs;
    int status = 0;
    // Served once also for a program that ends at once, so that a row of quick programs
    // (a sort's unpack steps) still lets the window see its events in between.
    ui.processEvents();
    // The end of the program is tested before the limit and keepGoing, so a program found ended
    // reports its own status even if the time is up by then.
    while (processRunning(pid, status)) {
        if (limitMs >= 0 && clock.nowMs() >= deadline) {
            stopProgram(pid);
            return RUN_TIMED_OUT;
        }
        if (keepGoing && !keepGoing()) {
            stopProgram(pid);
            return RUN_STOPPED;
        }
        ui.processEvents();
        clock.idle(RUN_POLL_MS);
    }
    return status;
}

}  // namespace

int runAndWait(Ui& ui, Clock& clock, std::string_view command, bool wait,
               const std::string& workDir, const ProgramStreams& streams) {
    // The limit of -1 means waiting as long as the program runs.
    return run(ui, clock, command, wait, workDir, streams, -1);
}

int runAndWaitAtMost(Ui& ui, Clock& clock, std::string_view command, std::int64_t limitMs,
                     const std::string& workDir, ProgramStreams streams) {
    // streams is a copy, so the caller's own settings stay unchanged. The flag has to be set
    // before run starts the program.
    streams.ownProcessGroup = true;
    return run(ui, clock, command, true, workDir, streams, limitMs);
}

// keepGoing is asked once per polling round, about every RUN_POLL_MS, and its first no stops the
// program with RUN_STOPPED. There is no time limit, and the working directory is passed as empty.
int runWhile(Ui& ui, Clock& clock, std::string_view command, const std::function<bool()>& keepGoing,
             ProgramStreams streams) {
    streams.ownProcessGroup = true;
    return run(ui, clock, command, true, {}, streams, -1, keepGoing);
}

std::string commandWord(const std::string& path) {
    // Quotes are added just for a blank: /opt/my tool becomes "/opt/my tool", while /opt/tool
    // stays as it is.
    if (path.find(' ') == std::string::npos) {
        return path;
    }
    return "\"" + path + "\"";
}

bool programInstalled(std::string_view program) {
    if (program.empty()) {
        return false;
    }
    auto executable = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               access(path.c_str(), X_OK) == 0;
    };
    // A name with a slash is a path of its own and is not searched for in PATH, as in a shell.
    if (program.find('/') != std::string_view::npos) {
        return executable(std::string(program));
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "";
    while (true) {
        const std::size_t colon = dirs.find(':');
        // Without a colon the count is npos and substr takes the rest, the last entry.
        // "/bin::/usr/bin" is tried as /bin, the current directory and /usr/bin; an unset PATH
        // acts as one empty entry.
        std::string dir(dirs.substr(0, colon));
        if (dir.empty()) {
            dir = ".";  // an empty PATH entry is the current directory
        }
        if (executable(dir + "/" + std::string(program))) {
            return true;
        }
        if (colon == std::string_view::npos) {
            return false;
        }
        dirs.remove_prefix(colon + 1);
    }
}

std::string editorCommand(std::string_view editorSetting) {
    std::string setting(editorSetting);
    // The lower-case copy serves the comparison alone. A chosen editor is returned in its original
    // spelling, because file names here are case-sensitive.
    std::transform(setting.begin(), setting.end(), setting.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!setting.empty() && setting != "notepad.exe") {
        return std::string(editorSetting);
    }
    const char* visual = std::getenv("VISUAL");
    const char* editor = std::getenv("EDITOR");
    // VISUAL goes before EDITOR, and an empty VISUAL counts as unset.
    const char* chosen = visual != nullptr && *visual != '\0' ? visual : editor;
    // A terminal editor started without a terminal has no input (it gets /dev/null).
    if (chosen != nullptr && *chosen != '\0' && programInstalled("x-terminal-emulator")) {
        return std::string("x-terminal-emulator -e ") + chosen;
    }
    return "xdg-open";
}

// write may take fewer bytes than offered, so the rest is offered again until nothing is left. On
// failure a part may already have been written, and the caller has to deal with it.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 also counts as failure; going on without progress could loop for ever.
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string withSlash(std::string dir) {
    // An empty name stays empty, because a slash alone would turn it into the root directory.
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

// Adds the trailing slash to the caller's string and creates the missing directories of an
// absolute path one level at a time. A relative path gets its slash but is not created, and the
// result is still true.
bool ensureDirectory(Ui& ui, std::string& path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    if (path[0] != '/') {
        return true;
    }
    // Starting at 1 skips the root. "/a/b/" is handled as "/a" and then "/a/b"; the last part is
    // reached because the path ends in a slash.
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/') {
            continue;
        }
        std::string prefix = path.substr(0, i);
        if (isDirectory(prefix)) {
            continue;
        }
        // mkdir also fails when another process has created the directory since the first test, so
        // a directory that exists now counts as success.
        if (mkdir(prefix.c_str(), 0700) != 0 && !isDirectory(prefix)) {
            ui.messageBox("Pfad " + path + " konnte nicht angelegt werden", "Meldung",
                          Icon::Information);
            return false;
        }
    }
    return true;
}

void ensureTrailingNewline(const std::string& path) {
    std::int64_t len = fileLength(path);
    // Missing, empty and non-regular files all have length 0 here, so none is created or given a
    // line end.
    if (len <= 0) {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    in.seekg(len - 1);
    char last = 0;
    if (!in.get(last) || last == '\n') {
        return;
    }
    // A last line feed alone is enough to leave the file as it is; otherwise CR LF is added.
    // Reading ends before the file is opened again for appending.
    in.close();
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << "\r\n";
}

// Gives 0 also for a file that cannot be examined or is not a regular one, so callers cannot tell
// these from an empty file.
std::int64_t fileLength(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return st.st_size;
}

// Accepts anything at the path, directories included, unlike regularFileExists. stat follows
// links, so a dangling link counts as not existing.
bool fileExistsLong(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string shortPathOf(const std::string& path) {
    return path;
}

bool deleteFileLong(const std::string& path) {
    std::error_code ec;
    // remove gives false for a path that did not exist as well as for an error. It takes away a
    // link itself, not its target, and also an empty directory.
    return fs::remove(path, ec);
}

bool copyFileLong(const std::string& source, const std::string& target) {
    std::error_code ec;
    // With the error_code a failed copy comes back as false instead of a filesystem exception.
    return fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
}

void createEmptyFileLong(const std::string& path) {
    // Opening an ofstream this way truncates, so without this test an existing file would lose its
    // content.
    if (fileExistsLong(path)) {
        return;
    }
    std::ofstream out(path, std::ios::binary);
}

bool regularFileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Removes a leftover of the same name, then creates the file anew. O_EXCL makes the open fail if
// the name is taken again in between, so the descriptor belongs to a file made here. The caller
// owns it, and the process's umask still applies to mode.
int createAsideFile(const std::string& path, unsigned mode) {
    ::unlink(path.c_str());
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
}

// Readers of path see the old content or the new, not a half-written file, because rename swaps
// the name in one step. For that, aside must be on the same file system as path.
bool replaceThroughAside(const std::string& path, const std::string& aside, std::string_view bytes,
                         unsigned mode, bool sync) {
    const int fd = createAsideFile(aside, mode);
    if (fd < 0) {
        return false;
    }
    // With sync the bytes reach the disk before the rename; otherwise a power loss could leave the
    // new name on a file without its content.
    const bool written = writeAll(fd, bytes) && (!sync || ::fsync(fd) == 0);
    // close comes first in the condition so that the descriptor is released even when writing
    // failed.
    if (::close(fd) != 0 || !written || ::rename(aside.c_str(), path.c_str()) != 0) {
        ::unlink(aside.c_str());
        return false;
    }
    return true;
}

namespace {

// Links followed before a chain counts as a loop (the system's own limit).
constexpr int LINK_HOPS = 40;

// The path a chain of links ends at (also a dangling link's target); the path itself when
// it is no link.
std::string followLinks(std::string path) {
    for (int hop = 0; hop < LINK_HOPS; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) {
            return path;
        }
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            return path;
        }
        // A relative target counts from the directory of the link: /a/l pointing to b/c leads to
        // /a/b/c. After LINK_HOPS steps the path may still be a link, which openUserFileAside then
        // turns down as NotRegular.
        path = target.is_absolute() ? target.string()
                                    : (fs::path(path).parent_path() / target).string();
    }
    return path;
}

// The system lets the user write the file, and its mode is not write-protected for the
// user's class (so a write-protected file stays one also for root).
bool mayReplace(const std::string& path, const struct stat& st) {
    // One class applies, as in the kernel: the owner's bit counts for the owner even if the group
    // may write.
    const mode_t bit = st.st_uid == ::geteuid()   ? S_IWUSR
                       : st.st_gid == ::getegid() ? S_IWGRP
                                                  : S_IWOTH;
    return (st.st_mode & bit) != 0 && ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

// First half of replacing a user's file: the caller writes to fd and then calls
// finishUserFileAside, which puts the new file in place. If fd is negative, result holds the
// reason and nothing is left to finish.
UserFileAside openUserFileAside(const std::string& path) {
    UserFileAside a;
    a.target = followLinks(path);
    struct stat old {};
    // lstat, unlike stat, shows a link that followLinks gave up on as a link, so it fails the test
    // for a regular file.
    const bool exists = ::lstat(a.target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        a.result = UserFileResult::NotRegular;
        return a;
    }
    if (exists && !mayReplace(a.target, old)) {
        a.result = UserFileResult::NotWritable;
        return a;
    }
    // A name of its own beside the target, made by mkstemp: no file of the user's is
    // ever taken for a stale one.
    const std::size_t slash = a.target.rfind('/');
    // /d/x.txt gives /d/.x.txt.XXXXXX. Staying in the same directory keeps the later rename within
    // one file system.
    a.aside = a.target.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." +
              a.target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    // mkostemp replaces the six X in the string itself, so aside holds the real name afterwards.
    a.fd = ::mkostemp(a.aside.data(), O_CLOEXEC);
    if (a.fd < 0) {
        a.result = UserFileResult::Failed;
        return a;
    }
    // mkostemp creates the file with mode 0600, so the mode is set explicitly: that of the old
    // file, or for a new one 0666 less the user's mask, such as 0644 for 022. fchmod comes after
    // fchown because a change of owner can clear the set-user-ID and set-group-ID bits.
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~userFileMask());
    if (exists) {
        // Root replacing another user's file leaves it that user's.
        [[maybe_unused]] const int kept = ::fchown(a.fd, old.st_uid, old.st_gid);
    }
    if (::fchmod(a.fd, mode) != 0) {
        // Closes and removes the aside file. The call does not change a.result, so it is set
        // afterwards.
        finishUserFileAside(a, false);
        a.result = UserFileResult::Failed;
        return a;
    }
    a.result = UserFileResult::Written;
    return a;
}

UserFileResult finishUserFileAside(UserFileAside& a, bool written) {
    if (a.fd < 0) {
        // Without an open file an earlier failure is passed on. Written becomes Failed, which also
        // covers a second call, as the first one set fd to -1.
        return a.result == UserFileResult::Written ? UserFileResult::Failed : a.result;
    }
    bool ok = written && ::fsync(a.fd) == 0;
    // close stands before ok so that it runs after a failed write too; its own error counts
    // because some file systems report write errors only then.
    ok = ::close(a.fd) == 0 && ok;
    a.fd = -1;
    if (!ok || ::rename(a.aside.c_str(), a.target.c_str()) != 0) {
        ::unlink(a.aside.c_str());
        return UserFileResult::Failed;
    }
    return UserFileResult::Written;
}

UserFileResult writeUserFile(const std::string& path, std::string_view bytes) {
    UserFileAside a = openUserFileAside(path);
    if (a.fd < 0) {
        return a.result;
    }
    return finishUserFileAside(a, writeAll(a.fd, bytes));
}

std::string userFileFailureText(UserFileResult result, const std::string& shown) {
    switch (result) {
        case UserFileResult::NotRegular:
            return shown + " ist keine normale Datei und wird nicht überschrieben";
        case UserFileResult::NotWritable:
            return shown + " ist schreibgeschützt und wird nicht überschrieben";
        // Written has no text of its own and gets the general one, so callers should ask only
        // after a failure.
        case UserFileResult::Written:
        case UserFileResult::Failed:
            break;
    }
    return "Fehler beim Schreiben von " + shown;
}

std::string queryClassesRoot(std::string_view key) {
    constexpr std::string_view suffix = "\\SHELL\\OPEN\\COMMAND";
    // "text/plain\SHELL\OPEN\COMMAND" asks for the application of text/plain. The comparison is
    // case-sensitive, and the suffix alone names no type.
    if (key.size() > suffix.size() && key.substr(key.size() - suffix.size()) == suffix) {
        return defaultApplication(key.substr(0, key.size() - suffix.size())).exec;
    }
    if (!key.empty() && key[0] == '.') {
        return mimeTypeOfExtension(key);
    }
    return {};
}

std::vector<std::string> openCommandFor(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::size_t dot = file.rfind('.');
    // A dot before the last slash belongs to a directory: /a.d/file has no extension. The empty
    // list means that no command was found.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    const std::string type = mimeTypeOfExtension(std::string_view(file).substr(dot));
    if (type.empty()) {
        return {};
    }
    const DesktopApplication app = defaultApplication(type);
    return app.path.empty() ? std::vector<std::string>() : execArguments(app, file);
}

bool openWithShell(Ui& ui, Clock& clock, std::string_view operation, const std::string& target,
                   const std::string& directory) {
    // Other operations give false without a box, while a failed start is reported by startForUser.
    if (operation != "open" && operation != "Open") {
        return false;
    }
    return startForUser(ui, clock, {"xdg-open", target}, directory);
}

void addHelperProgramsToPath() {
    std::string dir = helperProgramDirectory();
    if (dir.empty()) {
        return;
    }
    dir.pop_back();  // a PATH entry without the trailing '/'
    const char* path = std::getenv("PATH");
    // The helper directory goes first, so its programs win over others of the same name. The colon
    // is added only when PATH has content, since an empty entry would mean the current directory.
    std::string value = dir + (path && *path ? ":" + std::string(path) : std::string());
    setenv("PATH", value.c_str(), 1);
}

std::string sanitizeFileName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        // Works byte by byte and keeps the length. Dots and each byte of a UTF-8 character are
        // replaced too: "ä.txt" becomes "___txt".
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
        if (!keep) {
            c = '_';
        }
    }
    return out;
}

std::string edaNow(std::string_view zone) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &local);
    // Fourteen digits of local time are followed by zone as given; the time is not converted to
    // that zone.
    return std::string(buf) + std::string(zone);
}

}  // namespace lv
