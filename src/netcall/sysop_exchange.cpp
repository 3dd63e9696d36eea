// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/sysop_exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/long_operation.h"
#include "app/sort_settings.h"
#include "netcall/copies.h"
#include "netcall/session.h"
#include "platform/file_mask.h"
#include "platform/process.h"
#include "platform/user_dirs.h"
#include "system/frame.h"
#include "system/services.h"
#include "view/browser.h"
#include "zconnect/command.h"
#include "zconnect/sort.h"

namespace lv {

namespace {

namespace fs = std::filesystem;

constexpr const char* CRLF = "\r\n";
// A file that is to replace another is first written under its name with this added.
constexpr const char* STAGED_SUFFIX = ".neu";
constexpr std::size_t COPY_CHUNK = 64 * 1024;

struct Exchange {
    App& app;
    bool showNotices;
    SysopResult result;
};

// A fault: logged, and the first one is the exchange's failure. It is shown in a box
// (as `shown`, empty = not at all) when the exchange was asked for.
void fail(Exchange& x, const std::string& text, std::string_view shown) {
    if (x.result.ok) {
        x.result.ok = false;
        x.result.failure = text;
    }
    logProtocol(x.app.dataPath, text);
    if (x.showNotices && !shown.empty()) {
        showMessage(x.app.ui, shown);
    }
}

void fail(Exchange& x, const std::string& text) {
    fail(x, text, text);
}

std::string lastError() {
    return std::strerror(errno);
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The first line of a small file of the mailbox program, without its line end; empty
// when it cannot be read.
std::string firstLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    return line;
}

// Copies the whole file at `path` to descriptor `to`.
bool copyInto(const std::string& path, int to) {
    const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        return false;
    }
    std::string chunk(COPY_CHUNK, '\0');
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(from, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(to, std::string_view(chunk.data(), static_cast<std::size_t>(n)))) {
            ok = false;
            break;
        }
    }
    ::close(from);
    return ok;
}

// A file for another program that is appended to without ever showing it a part: the
// old bytes and the new ones are written beside it, flushed to the disk, and the whole
// then takes the old one's place by a rename.
struct StagedFile {
    std::string target;
    std::string temporary;
};

// Stages target's bytes (when it exists), then those of `file` (when named), then
// `text`. The staged file has the mode of the target, or the user's own umask for a new
// one. Empty on success, else why not; nothing is left behind on failure.
std::string stageAppend(const std::string& target, const std::string& file, std::string_view text,
                        StagedFile& staged) {
    staged = {target, target + STAGED_SUFFIX};
    struct stat st;
    const bool existing = ::stat(target.c_str(), &st) == 0;
    const mode_t mode = existing ? (st.st_mode & 07777) : (0666 & ~userFileMask());
    const int fd = createAsideFile(staged.temporary, 0600);
    if (fd < 0) {
        return staged.temporary + " kann nicht angelegt werden (" + lastError() + ")";
    }
    bool ok = ::fchmod(fd, mode) == 0;
    std::string why = target + " kann nicht geschrieben werden";
    if (ok && existing && !copyInto(target, fd)) {
        ok = false;
    }
    if (ok && !file.empty() && !copyInto(file, fd)) {
        ok = false;
    }
    ok = ok && writeAll(fd, text) && ::fsync(fd) == 0;
    if (!ok) {
        why += " (" + lastError() + ")";
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(staged.temporary.c_str());
        return why;
    }
    return {};
}

std::string commitStaged(const StagedFile& staged) {
    if (::rename(staged.temporary.c_str(), staged.target.c_str()) != 0) {
        const std::string why = staged.target + " kann nicht ersetzt werden (" + lastError() + ")";
        ::unlink(staged.temporary.c_str());
        return why;
    }
    const std::string dir = fs::path(staged.target).parent_path().string();
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return {};
}

// A program of the mailbox side: waited for at most SYSOP_PROGRAM_LIMIT_MS, its files
// following the user's umask. Empty when it ended with status 0, else what went wrong.
std::string runMailboxProgram(Exchange& x, const std::string& command, const std::string& workDir) {
    const std::vector<std::string> words = splitCommandLine(command);
    const std::string name = words.empty() ? command : words.front();
    ProgramStreams streams;
    streams.userFileMask = true;
    const int status =
        runAndWaitAtMost(x.app.ui, x.app.clock, command, SYSOP_PROGRAM_LIMIT_MS, workDir, streams);
    if (status == 0) {
        return {};
    }
    if (status == -1) {
        return "Programm " + name + " konnte nicht gestartet werden";
    }
    if (status == RUN_TIMED_OUT) {
        return "Programm " + name + " nach " + std::to_string(SYSOP_PROGRAM_LIMIT_MS / 60000) +
               " Minuten abgebrochen";
    }
    return "Programm " + name + " endete mit Status " + std::to_string(status);
}

// The import file as the note names it; empty when it cannot be looked at.
std::string importFileIdentity(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return {};
    }
    return std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
           std::to_string(st.st_mtim.tv_nsec) + ' ' + std::to_string(st.st_dev) + ' ' +
           std::to_string(st.st_ino) + ' ' + file + '\n';
}

bool importAlreadySorted(const std::string& dataPath, const std::string& identity) {
    std::ifstream in(dataPath + SYSOP_IMPORT_NOTE, std::ios::binary);
    const std::string noted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !identity.empty() && noted == identity;
}

// Written aside and renamed into place; the file aside is made afresh, never opened
// through whatever stands at its name.
void noteImportSorted(const std::string& dataPath, const std::string& identity) {
    const std::string path = dataPath + SYSOP_IMPORT_NOTE;
    const std::string temporary = path + ".neu";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && writeAll(fd, identity);
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        logProtocol(dataPath, "Import: Vermerk " + path + " nicht geschrieben");
    }
}

// The program before sorting, then the import file sorted; a file that did not sort
// cleanly is never deleted, a file that was sorted is never sorted again.
void importStep(Exchange& x, const CallPaths& paths, const std::string& copyName) {
    App& app = x.app;
    const PointData& point = app.settings.point;
    if (!point.sysopPreSortProgram.empty()) {
        const std::string why = runMailboxProgram(x, point.sysopPreSortProgram, app.dataPath);
        // It may still have been writing the import file.
        if (!why.empty()) {
            fail(x, IMPORT_FAILED_TEXT + why);
            return;
        }
    }
    const std::string& file = point.sysopImportFile;
    if (file.empty() || !fileExistsLong(file)) {
        return;
    }
    if (!regularFileExists(file)) {
        fail(x, IMPORT_FAILED_TEXT + file + " ist keine Datei");
        return;
    }
    const bool deleteAfter = (point.sysopFlags & SYSOP_DELETE_BUFFER) != 0;
    const std::string identity = importFileIdentity(file);
    if (importAlreadySorted(app.dataPath, identity)) {
        logProtocol(app.dataPath, "Import: " + file + " ist schon einsortiert");
        if (deleteAfter && deleteFileLong(file)) {
            deleteFileLong(app.dataPath + SYSOP_IMPORT_NOTE);
        }
        return;
    }
    const std::int64_t length = fileLength(file);
    if (length > SYSOP_IMPORT_MAX_BYTES) {
        fail(x, IMPORT_FAILED_TEXT + file + " ist zu groß (" + std::to_string(length) + " Bytes)");
        return;
    }
    keepBufferCopy(paths.copiesInDir, copyName, file, point.copiesIn);
    logProtocol(app.dataPath, "Import: " + std::to_string(length));
    // A mailbox that had nothing for the point may leave an empty file: nothing to sort,
    // and no packer can take it.
    if (length == 0) {
        if (deleteAfter) {
            deleteFileLong(file);
        }
        return;
    }
    SortContext ctx(app.ui, app.clock, app.boards);
    prepareSort(app, ctx);
    ctx.refreshView = [&app] { refreshView(app); };
    ctx.deleteBufferAfterSort = false;
    // The file belongs to the mailbox: a packed one is unpacked from a copy.
    const ImportResult imported = importBuffer(ctx, file, BufferOrigin::ChosenByUser);
    if (ctx.currentBoard >= 0) {
        app.currentBoard = ctx.currentBoard;
    }
    if (imported.status != ImportStatus::Sorted) {
        // The sort has already said what was wrong with it.
        fail(x,
             IMPORT_FAILED_TEXT + file + " nicht fehlerfrei sortiert" +
                 (deleteAfter ? ", die Eingangsdatei bleibt erhalten" : ""),
             {});
        return;
    }
    noteImportSorted(app.dataPath, identity);
    if (deleteAfter && deleteFileLong(file)) {
        deleteFileLong(app.dataPath + SYSOP_IMPORT_NOTE);
    }
}

// Where the export goes, checked before anything is written. Empty on success.
std::string checkExportFile(const std::string& target) {
    if (target.empty()) {
        return "keine Ausgangsdatei eingestellt";
    }
    const std::string dir = fs::path(target).parent_path().string();
    // A directory that is missing is a fault of the set-up: it is not made here.
    if (!dir.empty() && !isDirectory(dir)) {
        return "Verzeichnis " + dir + " fehlt";
    }
    if (fileExistsLong(target) && !regularFileExists(target)) {
        return target + " ist keine Datei";
    }
    return {};
}

// Puts the staged export in place unless `why` says it failed already. The log line
// comes before the rename: should the program die after it, before the outgoing board
// was emptied, the messages go out again with the next exchange, and the log shows this
// line without the one that says the board was emptied. True once the export is there.
bool commitExport(Exchange& x, std::string why, const StagedFile& staged, int messages) {
    if (why.empty()) {
        logProtocol(x.app.dataPath,
                    "Export: " + std::to_string(messages) + " Nachrichten nach " + staged.target);
        why = commitStaged(staged);
    }
    if (!why.empty()) {
        fail(x, EXPORT_FAILED_TEXT + why);
        return false;
    }
    return true;
}

// Appends the outgoing buffer to the export file. True once it is there.
bool exportToFile(Exchange& x, const std::string& buffer, int messages) {
    const std::string& target = x.app.settings.point.sysopExportFile;
    std::string why = checkExportFile(target);
    StagedFile staged;
    if (why.empty()) {
        why = stageAppend(target, buffer, {}, staged);
    }
    return commitExport(x, why, staged, messages);
}

// The exchange directory of the running Corvanthe mailbox program; empty (and the fault
// reported) when it does not run or its files do not say.
std::string mailboxExchangeDirectory(Exchange& x) {
    const std::string ini = configDirectory() + MAILBOX_INI;
    if (!globalAtomExists(MAILBOX_ATOM) || !regularFileExists(ini)) {
        fail(x, std::string(EXPORT_FAILED_TEXT) + CORVANTHE_NOT_RUNNING_TEXT,
             CORVANTHE_NOT_RUNNING_TEXT);
        return {};
    }
    const std::string home = withSlash(firstLine(ini));
    if (home.empty() || !isDirectory(home)) {
        fail(x, EXPORT_FAILED_TEXT + ini + " nennt kein Verzeichnis des Mailboxprogramms");
        return {};
    }
    const std::string memory = home + MAILBOX_MEMORY_FILE;
    if (!regularFileExists(memory)) {
        fail(x, EXPORT_FAILED_TEXT + memory + " fehlt");
        return {};
    }
    const std::string exchange = withSlash(firstLine(memory));
    if (exchange.empty()) {
        fail(x, EXPORT_FAILED_TEXT + memory + " nennt kein Austauschverzeichnis");
        return {};
    }
    if (!isDirectory(exchange)) {
        fail(x, std::string(EXPORT_FAILED_TEXT) + "Austauschverzeichnis " + exchange + " fehlt");
        return {};
    }
    return exchange;
}

// The two lines sort.lst gets for a delivery, unless it lists the delivered buffer
// already (the mailbox has not yet sorted the last one, to which this one was appended).
std::string sortListLines(const std::string& sortList, const std::string& pointName) {
    std::ifstream in(sortList, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string previous;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (previous == pointName && line == MAILBOX_BUFFER_NAME) {
            return {};
        }
        previous = line;
        start = end + 1;
    }
    std::string lines = !content.empty() && content.back() != '\n' ? CRLF : "";
    return lines + pointName + CRLF + MAILBOX_BUFFER_NAME + CRLF;
}

// Delivers the outgoing buffer to the mailbox program: appended to lorivane.puf in its
// exchange directory, listed in sort.lst. True once both are there.
bool deliverToMailbox(Exchange& x, const std::string& buffer, int messages, std::string& exchange) {
    exchange = mailboxExchangeDirectory(x);
    if (exchange.empty()) {
        return false;
    }
    const std::string target = exchange + MAILBOX_BUFFER_NAME;
    const std::string sortList = exchange + MAILBOX_SORT_LIST;
    StagedFile delivered;
    std::string why = stageAppend(target, buffer, {}, delivered);
    if (why.empty()) {
        const std::string lines = sortListLines(sortList, x.app.settings.point.pointName);
        StagedFile listed;
        if (!lines.empty()) {
            why = stageAppend(sortList, {}, lines, listed);
            // A listing without its buffer yet does no harm; the buffer unlisted would
            // never be sorted.
            if (why.empty()) {
                why = commitStaged(listed);
            }
        }
        if (!why.empty()) {
            ::unlink(delivered.temporary.c_str());
        }
    }
    return commitExport(x, why, delivered, messages);
}

int outgoingRecords(App& app) {
    MessageList list;
    loadMessageList(app.ui, list, app.box.messageDir, app.boards.boards[BOARD_OUTGOING]);
    return recordCount(list);
}

// The outgoing buffer exported, then the outgoing board emptied of what went, then the
// program after exporting (or the mailbox program's sorter).
void exportStep(Exchange& x, const CallPaths& paths, const std::string& copyName,
                const OutgoingBuild& build) {
    App& app = x.app;
    const PointData& point = app.settings.point;
    const std::string& buffer = paths.outgoingBufferFile;
    logProtocol(app.dataPath, "Export: " + std::to_string(fileLength(buffer)));
    keepBufferCopy(paths.copiesOutDir, copyName, buffer, point.copiesOut);
    const bool corvanthe = (point.sysopFlags & SYSOP_CORVANTHE_MODE) != 0;
    if (!build.damaged.empty()) {
        // The build has named them; the others wait with them.
        fail(x, EXPORT_FAILED_TEXT + std::string("nicht lesbare Nachrichten im Ausgang"), {});
    }
    const int messages = static_cast<int>(build.written.size());
    const bool anything = messages > 0 && fileExistsLong(buffer);
    std::string exchange;
    if (anything) {
        const bool exported = corvanthe ? deliverToMailbox(x, buffer, messages, exchange)
                                        : exportToFile(x, buffer, messages);
        // The messages stay queued, and the next build writes the buffer afresh.
        if (!exported) {
            return;
        }
        deleteFileLong(buffer);
        const int queued = outgoingRecords(app);
        removeSentMessages(app, build.written);
        x.result.exported = messages;
        if (outgoingRecords(app) != queued - messages) {
            // They went, and would go again with the next exchange.
            fail(x, "Ausgang konnte nicht geleert werden: " + std::to_string(messages) +
                        " exportierte Nachrichten bitte im Ausgang löschen");
        } else {
            logProtocol(app.dataPath,
                        "Ausgang geleert: " + std::to_string(messages) + " Nachrichten exportiert");
        }
    }
    std::string why;
    if (corvanthe) {
        // Only a delivery gives the sorter something to do.
        std::string sorter;
        if (anything && !appendCommandWord(sorter, exchange + MAILBOX_SORTER)) {
            why = "Programm " + exchange + MAILBOX_SORTER + " konnte nicht gestartet werden";
        } else if (anything) {
            why = runMailboxProgram(x, sorter, exchange);
        }
    } else if (!point.sysopPostSortProgram.empty()) {
        why = runMailboxProgram(x, point.sysopPostSortProgram, app.dataPath);
    }
    if (!why.empty()) {
        fail(x, why);
    }
}

}  // namespace

SysopResult sysopExchange(App& app, const OutgoingBuild& build, bool showNotices) {
    LongOperation busy(app);
    app.call.callRunning = true;
    Exchange x{app, showNotices, {}};
    const std::string copyName = app.settings.point.boxName;
    CallPaths paths = callPaths(app);
    ensureDirectory(app.ui, paths.copiesInDir);
    ensureDirectory(app.ui, paths.copiesOutDir);
    logProtocol(app.dataPath, "Netzanruf im Sysopmodus - Server: " + copyName);
    importStep(x, paths, copyName);
    exportStep(x, paths, copyName, build);
    app.call.callRunning = false;
    return x.result;
}

}  // namespace lv
