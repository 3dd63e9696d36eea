// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/session.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>

#include "app/long_operation.h"
#include "app/sort_settings.h"
#include "compose/outgoing_buffers.h"
#include "netcall/call_note.h"
#include "netcall/capi_call.h"
#include "netcall/copies.h"
#include "netcall/janus_login.h"
#include "netcall/modem.h"
#include "netcall/partial_files.h"
#include "netcall/status_window.h"
#include "netcall/sysop_exchange.h"
#include "netcall/wait.h"
#include "netcall/zmodem_receive.h"
#include "netcall/zmodem_send.h"
#include "store/timestamp.h"
#include "system/frame.h"
#include "system/services.h"
#include "view/browser.h"
#include "zconnect/command.h"
#include "zconnect/sort.h"

namespace lv {

namespace {

namespace fs = std::filesystem;

// The Janus2 copy directories are named after this many characters of the box name.
constexpr std::size_t JANUS2_COPY_PREFIX_LENGTH = 6;
// Pauses of the transfer: between sending and receiving, and after receiving.
constexpr double PAUSE_BEFORE_RECEIVE_S = 0.5;
constexpr double PAUSE_AFTER_RECEIVE_S = 2.0;

constexpr const char* CRLF = "\r\n";

// Received buffers that did not sort cleanly are kept in this directory below temp/;
// a name already there gets a number, up to this many.
constexpr const char* UNSORTED_DIR_NAME = "unsortiert/";
constexpr int UNSORTED_NAME_VARIANTS = 999;

bool janus2(const App& app) {
    return app.settings.point.loginFormat == LOGIN_FORMAT_JANUS2;
}

void writeLineEndOnly(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << CRLF;
}

bool existingFile(const std::string& path) {
    return !path.empty() && fileExistsLong(path);
}

// Moves a file, copying when a rename is not possible; false when it is not there
// afterwards.
bool moveFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        if (!copyFileLong(from, to)) {
            return false;
        }
        deleteFileLong(from);
    }
    return fileExistsLong(to);
}

// Starts packing `file` into `archive`; finishPacking looks at the result.
void startPack(App& app, CallSession& s, const std::string& archive, const std::string& file) {
    deleteFileLong(archive);
    PackStep step{archive, nullptr};
    std::string command;
    if (substituteCommand(app.settings.point.packCommand, archive, file, command)) {
        step.run = std::make_unique<PackerRun>(command, app.dataPath);
    }
    s.packing.push_back(std::move(step));
}

// A pack is good when the packer ended with status 0 and left a non-empty archive.
bool packedWell(App& app, PackStep& step) {
    return step.run && step.run->wait(app.ui, app.clock) == 0 && fileLength(step.archive) > 0;
}

// A notice of the call; an unattended call also writes it to the protocol, since no one
// sees the box.
void callNotice(App& app, const std::string& text) {
    showMessage(app.ui, text);
    if (app.batch) {
        logProtocol(app.dataPath, text.substr(0, text.find("\r\n")));
    }
}

// A call that does not start: said, logged and ended as failed.
void refuseCall(App& app, const std::string& text) {
    logProtocol(app.dataPath, text);
    showMessage(app.ui, text);
    app.call.callError = true;
    app.call.callErrorText = text;
}

void failTransfer(App& app, const char* text) {
    app.call.callErrorText = text;
    logProtocol(app.dataPath, text);
    print(app.ui, text);
    app.call.callError = true;
}

// Window events while ZModem runs; true while the user asks it to stop.
std::function<bool()> transferKeepAlive(App& app) {
    return [&app] {
        app.ui.processEvents();
        return statusWindowClosed(app.ui);
    };
}

// Notes which received files wait in receiveDir to be sorted.
void noteUnsorted(const App& app, const CallSession& s, bool sorting,
                  std::vector<std::string> complete) {
    CallNote note;
    note.sorting = sorting;
    const std::string& resume = s.paths.resumeDir;
    if (resume.starts_with(app.dataPath)) {
        note.resumeDirName = resume.substr(app.dataPath.size());
    }
    note.complete = std::move(complete);
    writeCallNote(app.dataPath, note);
}

bool arrivedWhole(const CallSession& s, const std::string& name) {
    return std::find(s.arrived.begin(), s.arrived.end(), name) != s.arrived.end();
}

// A file that did not arrive whole waits in the resume directory, beside the note of its
// announcement, to be continued when the box offers the same file again.
void keepForResuming(App& app, const CallPaths& paths, const std::string& resumeDir,
                     const std::string& name) {
    std::string dir = resumeDir;
    if (ensureDirectory(app.ui, dir) && moveFile(paths.receiveDir + name, dir + name)) {
        logProtocol(app.dataPath, "Unvollständig empfangen, zum Fortsetzen: " + dir + name);
    }
}

std::vector<std::string> filesToSend(const App& app, const CallSession& s) {
    if (!janus2(app)) {
        return {s.sendFileJanus};
    }
    std::vector<std::string> files;
    for (const std::string& name : listDirectoryFiles(s.paths.janus2Dir)) {
        files.push_back(s.paths.janus2Dir + name);
    }
    return files;
}

// The exchange once the box is ready: the point's files first, then the box's.
void transfer(App& app, CallContext& ctx, CallSession& s) {
    CallState& call = app.call;
    Modem& modem = app.modem;
    if (carrierLost(modem)) {
        call.callErrorText = "Carrier vor der Übertragung verloren";
        call.callError = true;
        return;
    }
    // On a socket line the packer ran while the line was set up.
    finishPacking(app, s);
    if (!existingFile(s.sendFileJanus) && !existingFile(s.sendFilePm) &&
        !existingFile(s.sendFileBoards)) {
        callNotice(app, NO_SEND_FILE_TEXT);
        failTransfer(app, "Fileversand fehlgeschlagen");
        return;
    }
    StatusWindowScreen screen(app.ui);
    // A line that does not carry every byte (a telnet server that never agreed to binary
    // mode) gets control characters escaped both ways: our ZRINIT asks the box's sender
    // for it, and ours escapes whatever the box's receiver asks.
    const std::uint8_t escape = modem.port->eightBitClean() ? 0 : ESCCTL;
    if (escape != 0) {
        logProtocol(app.dataPath, TELNET_NOT_EIGHT_BIT_TEXT);
    }
    std::vector<std::string> skipped;
    {
        ZmodemState z(*modem.port, app.clock, screen, transferKeepAlive(app));
        z.escape = escape;
        call.transferFailed = zmodemSendBatch(z, filesToSend(app, s), &skipped);
    }
    // A file the box skipped did not reach it: its messages must stay queued.
    if (!skipped.empty()) {
        call.transferFailed = 1;
    }
    if (call.transferFailed != 0) {
        failTransfer(app, "Fileversand fehlgeschlagen");
        return;
    }
    print(app.ui, "Übertragung OK");
    logProtocol(app.dataPath, std::to_string(s.bytesSent) + " Bytes versendet");
    flushQueues(modem);
    callPause(ctx, *modem.port, PAUSE_BEFORE_RECEIVE_S);
    flushQueues(modem);

    ReceiveOptions options;
    options.targetDir = s.paths.receiveDir;
    options.resumeDir = s.paths.resumeDir;
    options.logLine = [&app](std::string_view line) { logProtocol(app.dataPath, line); };
    // A file that arrived whole is sorted even when the program dies the next moment.
    options.fileWhole = [&app, &s](const std::string& name, bool whole) {
        std::erase(s.arrived, name);
        if (whole) {
            s.arrived.push_back(name);
        }
        noteUnsorted(app, s, false, s.arrived);
    };
    // Unattended, nothing could answer whether to continue a download.
    if (!app.batch) {
        options.askYesNo = [&app](std::string_view text, std::string_view title) {
            return app.ui.askYesNo(text, title, Icon::Question);
        };
    }
    noteUnsorted(app, s, false, {});
    {
        ZmodemState z(*modem.port, app.clock, screen, transferKeepAlive(app));
        z.escape = escape;
        call.transferFailed = zmodemReceive(z, options, &s.received);
    }
    callPause(ctx, *modem.port, PAUSE_AFTER_RECEIVE_S);
    flushQueues(modem);
    if (call.transferFailed != 0) {
        failTransfer(app, "Fileempfang fehlgeschlagen");
        return;
    }
    print(app.ui, "Übertragung OK");
    s.receiveOk = true;
}

// What the sorter left in receiveDir did not sort cleanly. The next call empties
// receiveDir, so such a buffer is kept in a directory of its own below it, under a name
// not yet taken there, and the protocol says where.
void keepUnsortedBuffers(App& app, const std::string& receiveDir) {
    const std::vector<std::string> left = listDirectoryFiles(receiveDir);
    if (left.empty()) {
        return;
    }
    std::string kept = receiveDir + UNSORTED_DIR_NAME;
    if (!ensureDirectory(app.ui, kept)) {
        return;
    }
    for (const std::string& name : left) {
        const std::string target = freePathIn(kept, name, UNSORTED_NAME_VARIANTS);
        if (!target.empty() && moveFile(receiveDir + name, target)) {
            logProtocol(app.dataPath, "Puffer nicht sortiert, aufbewahrt: " + target);
        }
    }
}

// What an interrupted call left in receiveDir, before anything clears it: the files that
// had arrived completely are sorted, the one still arriving waits in the resume
// directory, and anything else (a buffer whose sort was cut short, files without a
// note) is kept in the directory of unsorted buffers.
void sortLeftoversOfInterruptedCall(App& app, const CallPaths& paths) {
    const std::vector<std::string> left = listDirectoryFiles(paths.receiveDir);
    const std::optional<CallNote> note = readCallNote(app.dataPath);
    if (left.empty()) {
        deleteCallNote(app.dataPath);
        return;
    }
    logProtocol(app.dataPath, "Dateien eines abgebrochenen Netzanrufs: " +
                                  std::to_string(left.size()) + " in " + paths.receiveDir);
    CallSession leftover;
    leftover.paths = paths;
    for (const std::string& name : left) {
        if (note &&
            std::find(note->complete.begin(), note->complete.end(), name) != note->complete.end()) {
            leftover.toSort.push_back(name);
        } else if (note && !note->sorting) {
            keepForResuming(app, paths, app.dataPath + note->resumeDirName, name);
        }
    }
    sortReceivedBuffers(app, leftover);
}

void ensureCallDirectories(App& app, CallPaths& p) {
    for (std::string* dir :
         {&p.receiveDir, &p.janus2Dir, &p.copiesInDir, &p.copiesOutDir, &p.resumeDir}) {
        ensureDirectory(app.ui, *dir);
    }
}

void fileJanusBuffers(App& app, CallSession& s) {
    const CallPaths& p = s.paths;
    const PointData& point = app.settings.point;
    const std::vector<std::string> names = listDirectoryFiles(p.receiveDir);
    if (names.empty()) {
        print(app.ui, "FILE: ");
    }
    for (const std::string& name : names) {
        const std::string path = p.receiveDir + name;
        print(app.ui, "FILE: " + name);
        logProtocol(app.dataPath, std::to_string(fileLength(path)) + " Bytes empfangen");
        if (!app.call.callError || arrivedWhole(s, name)) {
            keepBufferCopy(p.copiesInDir, s.boxName, path, point.copiesIn);
            s.toSort.push_back(name);
            s.bufferReady = true;
        } else {
            // The box offers it again next time; the part already here is continued.
            keepForResuming(app, p, p.resumeDir, name);
        }
    }
    if (!s.receiveOk) {
        return;
    }
    if (fileLength(p.outgoingBufferFile) == 2) {
        deleteFileLong(p.outgoingBufferFile);
    } else {
        keepBufferCopy(p.copiesOutDir, s.boxName, p.outgoingBufferFile, point.copiesOut);
    }
    if (!s.packedArchive.empty()) {
        deleteFileLong(s.packedArchive);
    }
    if (!app.call.callError && s.packedOk) {
        deleteFileLong(p.outgoingBufferFile);
        removeSentMessages(app, s.written);
    }
}

void fileJanus2Buffers(App& app, CallSession& s) {
    const CallPaths& p = s.paths;
    const PointData& point = app.settings.point;
    const std::string prefix = s.boxName.substr(0, JANUS2_COPY_PREFIX_LENGTH);
    s.bufferReady = true;
    s.copiesInTarget = rotateCopyDirectories(p.copiesInDir, prefix, point.copiesIn);
    const std::string out = rotateCopyDirectories(p.copiesOutDir, prefix, point.copiesOut);
    for (const std::string* sent : {&s.sendFilePm, &s.sendFileBoards}) {
        if (!out.empty() && existingFile(*sent)) {
            copyFileLong(*sent, out + fs::path(*sent).filename().string());
        }
    }
    for (const std::string* sent : {&s.sendFilePm, &s.sendFileBoards}) {
        if (!sent->empty()) {
            deleteFileLong(*sent);
        }
    }
    s.toSort.clear();
    // After a failed receive the file that was still coming waits in the resume
    // directory instead of being sorted.
    for (const std::string& name : listDirectoryFiles(p.receiveDir)) {
        if (!app.call.callError || arrivedWhole(s, name)) {
            s.toSort.push_back(name);
        } else {
            keepForResuming(app, p, p.resumeDir, name);
        }
    }
    if (!app.call.callError && s.receiveOk && s.packedOk) {
        removeSentMessages(app, s.written);
    }
}

}  // namespace

CallPaths callPaths(const App& app) {
    CallPaths p;
    p.receiveDir = app.dataPath + "temp/";
    p.janus2Dir = app.dataPath + "janus2/";
    p.copiesInDir = app.dataPath + "kopien/rein/";
    p.copiesOutDir = app.dataPath + "kopien/raus/";
    p.resumeDir = app.box.resumeDir;
    p.outgoingBufferFile = app.box.outgoingBuffer;
    p.janus2Mail = janus2MailBufferPath(app);
    p.janus2Boards = janus2BoardBufferPath(app);
    return p;
}

std::string missingCallSettings(const PointData& point) {
    const auto blank = [](const std::string& value) {
        return value.find_first_not_of(" \t") == std::string::npos;
    };
    std::string missing;
    if (blank(point.phoneNumber)) {
        missing = "Telefon";
    }
    if (blank(point.boxName)) {
        missing += missing.empty() ? "Boxname" : " und Boxname";
    }
    return missing;
}

void startNetCall(App& app, CallTrigger trigger) {
    if (app.call.callRunning) {
        return;
    }
    PointData& point = app.settings.point;
    const bool sysopMode = (point.sysopFlags & SYSOP_MODE_ACTIVE) != 0;
    if (const std::string missing = missingCallSettings(point); !sysopMode && !missing.empty()) {
        refuseCall(app, "Netzanruf nicht möglich, es fehlt: " + missing +
                            " (einzutragen unter Einstellungen → Point, \"Pointdaten\")");
        return;
    }
    if ((app.settings.settings.generalFlags & GENERAL_NEW_UNTIL_READ) == 0) {
        point.referenceDate = timestampNow();
    }
    if (sysopMode) {
        // The exchange hands over one Janus buffer, so there is no Janus2 choice.
        const OutgoingBuild build = buildOutgoingBuffers(app, BufferForm::Janus);
        SysopResult result;
        if (build.ok) {
            result = sysopExchange(app, build, trigger == CallTrigger::Command || app.batch);
        } else {
            result = {false, OUTGOING_BUILD_ERROR.data(), 0};
        }
        app.call.callError = !result.ok;
        app.call.callErrorText = result.failure;
        return;
    }
    // Unattended calls keep the last choice.
    if (janus2(app) && !app.batch) {
        // Closing the box cancels, like "Abbruch"; Return takes "Alles".
        const int choice = app.ui.choose(ChoiceBox{.title = JANUS2_CHOICE_TITLE,
                                                   .buttons = JANUS2_CHOICE_BUTTONS,
                                                   .defaultIndex = EXCHANGE_ALL,
                                                   .closeIndex = EXCHANGE_CANCEL});
        if (choice < EXCHANGE_ALL || choice >= EXCHANGE_CANCEL) {
            return;
        }
        app.compose.exchangeChoice = choice;
    }
    OutgoingBuild build = buildOutgoingBuffers(app);
    // A buffer that could not be written completely cancels the call.
    if (!build.ok) {
        return;
    }
    logProtocol(app.dataPath, "Netzanruf gestartet an Server: " + point.boxName);
    CallSession session;
    session.written = std::move(build.written);
    runNetCall(app, session);
}

void runNetCall(App& app, CallSession& s) {
    LongOperation busy(app);
    CallState& call = app.call;
    const PointData& point = app.settings.point;
    call.callRunning = true;
    call.useCapi = (point.modemFlags & MODEM_USE_CAPI) != 0;
    call.escapeRequest = 0;
    call.lastKey = 0;
    s.receiveOk = false;
    s.bufferReady = false;
    s.paths = callPaths(app);
    // The call works with the values it started with.
    s.boxName = point.boxName;
    Modem& modem = app.modem;
    modem.settings = modemSettingsFrom(point);
    CallContext ctx{app.ui, app.clock, call, app.dataPath};

    if (call.useCapi && !startCapi(ctx, modem)) {
        // Without CAPI the call fails; the protocol has the reason already.
        call.callError = true;
        callNotice(app, "Fehler: " + call.callErrorText);
        logProtocol(app.dataPath, "Netzanruf beendet");
        call.callRunning = false;
        return;
    }
    if (!call.useCapi && !openComPort(ctx, modem, modem.settings.baudRate)) {
        call.callRunning = false;
        return;
    }
    call.callError = false;
    ensureCallDirectories(app, s.paths);
    sortLeftoversOfInterruptedCall(app, s.paths);
    clearDirectory(s.paths.receiveDir, false);
    openStatusWindow(app.ui);
    if (call.useCapi) {
        showCapiStatus(app.ui, modem);
    }

    // Where a call costs (modem, ISDN) the box is called only once the buffers are
    // packed; on a socket the connection is made while the packer runs.
    startPacking(app, s);
    const bool packBeside = modem.port->closingHangsUp();
    if (!packBeside) {
        finishPacking(app, s);
    }
    if (!packBeside && !existingFile(s.sendFileJanus) && !existingFile(s.sendFilePm) &&
        !existingFile(s.sendFileBoards)) {
        callNotice(app, NO_SEND_FILE_TEXT);
    } else if (!dialBox(ctx, modem)) {
        call.callError = true;
        logProtocol(app.dataPath, "Kein Connect");
    } else {
        logProtocol(app.dataPath, "Connect mit " + s.boxName);
        print(app.ui, "Verbindung aufgebaut");
        runJanusLogin(ctx, *modem.port, loginSettingsFrom(point, app.compose.exchangeChoice),
                      [&] { transfer(app, ctx, s); });
    }
    hangUp(ctx, modem);
    // A call that ended before its upload stops a packer still running.
    for (PackStep& step : s.packing) {
        if (step.run) {
            step.run->stop();
        }
    }
    finishPacking(app, s);
    fileReceivedBuffers(app, s);
    closeStatusWindow(app.ui);
    closeComPort(modem);
    if (call.callError) {
        callNotice(app, "Fehler: " + call.callErrorText);
    }
    logProtocol(app.dataPath, "Netzanruf beendet");
    if (s.bufferReady) {
        sortReceivedBuffers(app, s);
    }
    deleteCallNote(app.dataPath);
    call.callRunning = false;
}

void packOutgoingBuffers(App& app, CallSession& s) {
    startPacking(app, s);
    finishPacking(app, s);
}

void startPacking(App& app, CallSession& s) {
    const CallPaths& p = s.paths;
    const PointData& point = app.settings.point;
    const bool packing = !point.packCommand.empty();
    s.sendFilePm.clear();
    s.sendFileBoards.clear();
    s.packedOk = true;
    s.packing.clear();
    clearDirectory(p.receiveDir, false);
    if (!janus2(app)) {
        s.sendFileJanus = p.outgoingBufferFile;
        if (!fileExistsLong(p.outgoingBufferFile)) {
            writeLineEndOnly(p.outgoingBufferFile);
        }
        if (packing) {
            s.packedArchive = app.dataPath + "ausgang" + point.packerExtension;
            s.sendFileJanus = s.packedArchive;
            startPack(app, s, s.packedArchive, p.outgoingBufferFile);
        }
        return;
    }
    if (!fileExistsLong(p.janus2Mail) && !fileExistsLong(p.janus2Boards)) {
        writeLineEndOnly(p.janus2Boards);
    }
    clearDirectory(p.janus2Dir, false);
    struct Buffer {
        const std::string& source;
        std::string& target;
        const char* packedName;
        const char* plainName;
    };
    for (const Buffer& b : {Buffer{p.janus2Mail, s.sendFilePm, "PP000001", "out.prv"},
                            Buffer{p.janus2Boards, s.sendFileBoards, "NP000001", "out.brt"}}) {
        if (!fileExistsLong(b.source)) {
            continue;
        }
        if (packing) {
            b.target = p.janus2Dir + b.packedName + point.packerExtension;
            startPack(app, s, b.target, b.source);
        } else {
            b.target = p.janus2Dir + b.plainName;
            s.packedOk = moveFile(b.source, b.target) && s.packedOk;
        }
    }
}

void finishPacking(App& app, CallSession& s) {
    const CallPaths& p = s.paths;
    for (PackStep& step : s.packing) {
        s.packedOk = packedWell(app, step) && s.packedOk;
    }
    const bool packed = !s.packing.empty();
    s.packing.clear();
    if (!janus2(app)) {
        if (packed && !s.packedOk) {
            // Nothing half-packed goes to the box.
            deleteFileLong(s.packedArchive);
            s.sendFileJanus.clear();
        }
        s.bytesSent = fileLength(s.sendFileJanus);
        return;
    }
    if (!s.packedOk) {
        // Either every buffer goes or none, since the messages leave the outgoing board
        // together.
        clearDirectory(p.janus2Dir, false);
        s.sendFilePm.clear();
        s.sendFileBoards.clear();
    }
    s.bytesSent = fileLength(s.sendFilePm) + fileLength(s.sendFileBoards);
    deleteFileLong(p.janus2Mail);
    deleteFileLong(p.janus2Boards);
}

void fileReceivedBuffers(App& app, CallSession& s) {
    s.bufferReady = false;
    s.toSort.clear();
    if (janus2(app)) {
        fileJanus2Buffers(app, s);
    } else {
        fileJanusBuffers(app, s);
    }
}

void removeSentMessages(App& app, const std::set<int>& written) {
    if (written.empty() || app.boards.boardLast() < BOARD_OUTGOING) {
        return;
    }
    const int remembered = app.currentBoard;
    const bool listShown = app.messageList.loaded;
    Board& outgoing = app.boards.boards[BOARD_OUTGOING];
    outgoing.countsStale = true;
    loadMessageList(app.ui, app.messageList, app.box.messageDir, outgoing);
    app.messageList.deleteMark = written;
    compactCurrentBoard(app.ui, app.messageList, outgoing);
    if (listShown && remembered >= 0 && remembered <= app.boards.boardLast()) {
        loadMessageList(app.ui, app.messageList, app.box.messageDir,
                        app.boards.boards[static_cast<std::size_t>(remembered)]);
    }
    app.currentBoard = remembered;
    refreshView(app);
}

void sortReceivedBuffers(App& app, CallSession& s) {
    SortContext ctx(app.ui, app.clock, app.boards);
    prepareSort(app, ctx);
    ctx.refreshView = [&app] { refreshView(app); };
    for (auto next = s.toSort.begin(); next != s.toSort.end(); ++next) {
        // Should this sort be cut short, its buffer must not be sorted again: it is no
        // longer among the complete ones.
        noteUnsorted(app, s, true, {next + 1, s.toSort.end()});
        const std::string& name = *next;
        const std::string path = s.paths.receiveDir + name;
        if (!s.copiesInTarget.empty()) {
            copyFileLong(path, s.copiesInTarget + name);
        }
        ctx.deleteBufferAfterSort = true;
        importBuffer(ctx, path, BufferOrigin::Received);
    }
    ctx.deleteBufferAfterSort = false;
    if (ctx.currentBoard >= 0) {
        app.currentBoard = ctx.currentBoard;
    }
    keepUnsortedBuffers(app, s.paths.receiveDir);
    clearDirectory(s.paths.receiveDir, false);
    deleteCallNote(app.dataPath);
}

}  // namespace lv
