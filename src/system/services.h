// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File-system and process services the whole program relies on. Paths use '/', and a
// directory name ends with '/'.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace lv {

// Starts the command line (split into words, no shell). With `wait`, polls the child
// until it ends, keeping the interface alive (ui.processEvents, clock.idle). Returns the
// exit status when waited for, 0 for an empty command or when not waiting, and -1 when
// the program could not be started. `streams` as for startProgram. Without `wait` the
// program is started as startForUser does; a waited-for program's flow reports the -1 in
// its own words.
int runAndWait(Ui& ui, Clock& clock, std::string_view command, bool wait,
               const std::string& workDir = {}, const ProgramStreams& streams = {});

// How long a program started for the user is watched: one that ends within this time of
// the clock with a status other than 0 failed (an opener that found no handler, a
// terminal that is missing); one still running then is left to run.
inline constexpr std::int64_t START_CHECK_MS = 2000;

// Starts a program for the user without waiting for it (a viewer, an editor, the
// opener), with the user's own umask. It is watched for START_CHECK_MS, the interface
// kept alive; when it could not be started or failed within that time, "Programm <name>
// konnte nicht gestartet werden" is shown with the last line it wrote to its standard
// error (or its exit status), and the result is false.
bool startForUser(Ui& ui, Clock& clock, const std::vector<std::string>& argv,
                  const std::string& workDir = {});

// "Programm <program> konnte nicht gestartet werden" in a message box, followed by the
// reason when there is one.
void reportNotStarted(Ui& ui, const std::string& program, const std::string& reason = {});

// A path as one word of a command line (runAndWait's splitting): quoted when it holds a
// blank.
std::string commandWord(const std::string& path);

// True when `program` is an executable file: a path with '/', else a name found in PATH.
bool programInstalled(std::string_view program);

// The program part of the command line that opens a text file in the user's editor (the
// file name follows it as one word). The setting itself, unless it is empty or the
// Windows default "notepad.exe": then $VISUAL, else $EDITOR, inside
// "x-terminal-emulator -e" when that is installed; without both, "xdg-open".
std::string editorCommand(std::string_view editorSetting);

// runAndWait's result for a program that was still running when its time was up.
inline constexpr int RUN_TIMED_OUT = -2;

// As runAndWait with wait, but for at most limitMs of `clock`: a program still running
// then is killed, with everything it started, and the result is RUN_TIMED_OUT.
int runAndWaitAtMost(Ui& ui, Clock& clock, std::string_view command, std::int64_t limitMs,
                     const std::string& workDir = {}, ProgramStreams streams = {});

// runAndWait's result for a program that was stopped because it was not to go on.
inline constexpr int RUN_STOPPED = -3;

// As runAndWait with wait, but `keepGoing` is asked at every poll while the program runs:
// when it says no, the program is killed, with everything it started, and the result is
// RUN_STOPPED.
int runWhile(Ui& ui, Clock& clock, std::string_view command, const std::function<bool()>& keepGoing,
             ProgramStreams streams = {});

// Writes all of `bytes` to the descriptor, again after an interrupted or short write;
// false on an error or when the descriptor takes nothing.
bool writeAll(int fd, std::string_view bytes);

// `dir` with a trailing '/'; an empty one stays empty.
std::string withSlash(std::string dir);

// Appends '/' when missing. For an absolute path, creates every missing level from the
// outermost inwards; on failure shows "Pfad <path> konnte nicht angelegt werden" and
// returns false. A relative path only gets its trailing '/'.
bool ensureDirectory(Ui& ui, std::string& path);

// Appends CR LF when the file exists, is not empty and does not end with LF.
void ensureTrailingNewline(const std::string& path);

std::int64_t fileLength(const std::string& path);  // 0 when missing
bool fileExistsLong(const std::string& path);
// There are no short aliases here: the path itself.
std::string shortPathOf(const std::string& path);
bool deleteFileLong(const std::string& path);
bool copyFileLong(const std::string& source, const std::string& target);  // overwrites
void createEmptyFileLong(const std::string& path);                        // when missing
// A regular file (not a directory, pipe or device) exists at path; never blocks.
bool regularFileExists(const std::string& path);
// Creates `path` anew for writing with `mode` (a file written aside, renamed into place
// later): a stale file or link of that name is removed first and the file is created
// exclusively, so nothing is ever written through a link planted there. The descriptor,
// or -1.
int createAsideFile(const std::string& path, unsigned mode);

// Replaces `path` by `bytes`: written to `aside` (createAsideFile with `mode`), flushed to
// the disk when `sync`, then renamed over `path`. False on failure; `aside` is then gone
// and `path` as it was.
bool replaceThroughAside(const std::string& path, const std::string& aside, std::string_view bytes,
                         unsigned mode, bool sync);

enum class UserFileResult { Written, NotRegular, NotWritable, Failed };

// Writes a file for the user or another program, outside the store (a file saved where
// the user chose). The bytes go into a file beside the target that is then renamed over
// it, so a failure leaves an existing file as it was. A link is followed to the file it
// names, which is replaced the same way. A new file gets the user's own umask, not the
// private one of the data directory; an existing file keeps its mode. Refused before
// anything is written: a target that is not a regular file (directory, pipe, device), and
// an existing file that is write-protected or that the user may not write.
UserFileResult writeUserFile(const std::string& path, std::string_view bytes);

// writeUserFile in two steps, for content written piece by piece: the file beside the
// target is opened (`fd` >= 0, result Written) after the same checks, or refused (`fd`
// -1, result saying why). finishUserFileAside flushes and renames it over the target
// when `written`, else removes it; the result is Written or Failed.
struct UserFileAside {
    int fd = -1;
    std::string aside;
    std::string target;  // the path with its links followed
    UserFileResult result = UserFileResult::Failed;
};
UserFileAside openUserFileAside(const std::string& path);
UserFileResult finishUserFileAside(UserFileAside& aside, bool written);

// The notice for a result of writeUserFile other than Written; `shown` names the target.
std::string userFileFailureText(UserFileResult result, const std::string& shown);

// The MIME type name of an extension such as ".rtf", and for "<type>\SHELL\OPEN\COMMAND"
// the Exec line of that type's default application. Empty when unknown.
std::string queryClassesRoot(std::string_view key);
// The program and arguments that open `file` with the default application of its
// extension's type, the file one argument of its own; empty when there is none.
std::vector<std::string> openCommandFor(const std::string& file);
// "open" hands the target to xdg-open as startForUser does; false when it could not be
// started or failed.
bool openWithShell(Ui& ui, Clock& clock, std::string_view operation, const std::string& target,
                   const std::string& directory);

// Puts the directory of the program's helper programs (packer adapters) in front of
// PATH, so that command templates can name them.
void addHelperProgramsToPath();

// Every character but A-Z, a-z, 0-9, '-' and '_' becomes '_' (bytes, so an umlaut in
// UTF-8 gives two).
std::string sanitizeFileName(std::string_view name);

// YYYYMMDDhhmmss of the local time now, followed by the zone text.
std::string edaNow(std::string_view zone);

}  // namespace lv
