// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The net call: outgoing buffers built and packed, the box dialed, the login, the files
// sent and received by ZModem, the hang-up, the copies, the sent messages removed from
// the outgoing board after a good call, and every received buffer sorted.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "netcall/packer_run.h"

namespace lv {

inline constexpr const char* NO_SEND_FILE_TEXT =
    "Ausgangspuffer nicht da - Packer wurde nicht gefunden!\r\n"
    "Kopieren Sie den entsprechenden Packer am besten\r\n"
    "in <WINDOWS\\COMMAND>";
// The protocol's line for a transfer on a line without binary mode (telnet).
inline constexpr const char* TELNET_NOT_EIGHT_BIT_TEXT =
    "Telnet: keine 8-Bit-Verbindung, Übertragung mit maskierten Steuerzeichen";
inline constexpr const char* JANUS2_CHOICE_TITLE = "Janus2 Datenaustausch";
inline constexpr const char* JANUS2_CHOICE_BUTTONS = "Alles|Bretter|PMs|Abbruch";

// The working directories and files of a call, all below the data directory.
struct CallPaths {
    std::string receiveDir;          // temp/
    std::string janus2Dir;           // janus2/
    std::string copiesInDir;         // kopien/rein/
    std::string copiesOutDir;        // kopien/raus/
    std::string resumeDir;           // resume<n>/
    std::string outgoingBufferFile;  // lora<n>.puf
    std::string janus2Mail;          // lora<n>.prv
    std::string janus2Boards;        // lora<n>.brt
};
CallPaths callPaths(const App& app);

// One archive of the call's buffers and the packer run that makes it.
struct PackStep {
    std::string archive;
    std::unique_ptr<PackerRun> run;  // empty when the command could not be formed
};

// What one call works with besides the shared call state; made fresh for every call.
struct CallSession {
    CallPaths paths;
    bool receiveOk = false;
    bool bufferReady = false;
    std::int64_t bytesSent = 0;
    std::string sendFileJanus;
    std::string sendFilePm;
    std::string sendFileBoards;
    std::string packedArchive;  // Janus with a packer: dataPath + "ausgang" + extension
    // Record numbers of the outgoing board written into the buffers; removed only after
    // a good call.
    std::set<int> written;
    // The buffers were written completely and every pack ended with status 0 and a
    // non-empty archive.
    bool packedOk = false;
    // The packers startPacking started; empty again once finishPacking took their results.
    std::vector<PackStep> packing;
    // Names of the files received into receiveDir, in the order they came.
    std::vector<std::string> received;
    // Those of them that arrived whole, even should the call fail afterwards.
    std::vector<std::string> arrived;
    // Names in receiveDir to sort after the call.
    std::vector<std::string> toSort;
    // Janus2: the newest copy directory of received files, empty when none is kept.
    std::string copiesInTarget;
    // The box name the call started with.
    std::string boxName;
};

// The settings a call to the box cannot do without that are empty, by the labels of
// "Pointdaten" ("Telefon", "Boxname"), joined with " und "; empty when none is missing.
std::string missingCallSettings(const PointData& point);

// Who starts a net call: the user's command, or the program itself (at start and end in
// sysop mode, and `lorivane BOXNAME`), which never waits on a box of the exchange.
enum class CallTrigger { Command, Automatic };

// The command "Netzanruf" (F2, toolbar button 120, and the unattended call at start). In
// sysop mode it runs the exchange of files instead (sysop_exchange.h); callError then
// says whether that failed. Outside sysop mode (which dials nothing), a box without the
// settings of missingCallSettings is not called: nothing is built, the message says what
// to set where, and callError is set.
void startNetCall(App& app, CallTrigger trigger = CallTrigger::Command);

// The call itself, after the outgoing buffers were built (sysop mode off).
void runNetCall(App& app, CallSession& session);

// Packs the buffer file(s) with the packer template into the files to send; sets
// sendFileJanus / sendFilePm / sendFileBoards and bytesSent. A packer that fails or
// leaves no archive leaves nothing to send. The same as startPacking, then finishPacking.
void packOutgoingBuffers(App& app, CallSession& session);

// The first half: the names of the files to send set, the buffers made ready, and a
// packer started for each archive, without waiting for it; so a call on a socket line
// connects and logs in while the buffers are packed.
void startPacking(App& app, CallSession& session);
// The second half: waits for the packers (the window kept alive), then checks their
// archives and sets what packOutgoingBuffers sets. At once when nothing was started.
void finishPacking(App& app, CallSession& session);

// After the hang-up: received files logged and copied; after a failed receive, a file
// that had not arrived whole moved to the resume directory (the protocol says where),
// the others sorted; sent buffers copied; the sent messages removed after a good call.
void fileReceivedBuffers(App& app, CallSession& session);

// Removes the records `written` from the outgoing board (deleteMark, compaction) and
// loads the shown board's list again.
void removeSentMessages(App& app, const std::set<int>& written);

// Hands every file in session.toSort to the sorter, each deleted after a clean sort.
void sortReceivedBuffers(App& app, CallSession& session);

}  // namespace lv
