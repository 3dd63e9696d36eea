// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ZModem receive: one batch of files from the box into a directory of the caller's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netcall/partial_files.h"
#include "netcall/zmodem_frame.h"

namespace lv {

struct ReceiveOptions {
    // Where the received files land (the call's "temp/"); ends with '/'.
    std::string targetDir;
    // Partial files of an earlier failed call ("resume<n>/", partial_files.h); ends with
    // '/'. Empty: none. The announcement of each file is noted there while it arrives,
    // so that its part, should the call fail, can be continued with the same file only.
    // A partial there of the file now offered is continued (when askYesNo says so) or
    // dropped, since the file comes again; one of another file is set aside.
    std::string resumeDir;
    // Asks a Yes/No question (text, title). Empty in an unattended call: then no
    // download is continued from resumeDir.
    std::function<bool(std::string_view text, std::string_view title)> askYesNo;
    // Told the name of each file as soon as it has arrived whole (its announced length
    // is on its way to the disk, or its end came), before anything else is done; told
    // again with `whole` false should bytes beyond the announced length follow before
    // its end. May be empty.
    std::function<void(const std::string& name, bool whole)> fileWhole;
    // Writes a line to the call's protocol. May be empty.
    std::function<void(std::string_view line)> logLine;
};

// Time limits of the receiver, beyond those of the framing layer. Each counts header
// hunts, which end after HUNT_SILENCE_MS of silence or HEADER_GARBAGE_LIMIT bytes of
// noise.
// ZRINIT is sent this often while the sender does not answer.
inline constexpr int SENDER_WAIT_ATTEMPTS = 15;
// Hunts between files without a ZFILE or ZFIN (silence, noise, headers that do not
// belong there, damaged file information).
inline constexpr int FILE_LOOP_IDLE_LIMIT = 15;
// While waiting for ZDATA or ZEOF: silences in one file (more abort); hunts that find
// nothing but noise, a damaged header or one that does not belong there, since the
// last good subpacket (more abort); and noise hunts in a row after which ZRPOS is
// repeated (the ZDATA header may have been lost).
inline constexpr int DATA_WAIT_TIMEOUTS = 3;
inline constexpr int DATA_WAIT_ERROR_LIMIT = 128;
inline constexpr int GARBAGE_HUNTS_PER_ZRPOS = 16;
// Noise hunts since the last good subpacket are not counted as errors above: a sender
// that streams without a window has as much in flight, when asked to go back, as a
// network connection's buffers hold (megabytes), and all of it is read through. The
// line counts as carrying only noise after this many (about 32 MB) or this long.
inline constexpr int NOISE_HUNT_LIMIT = 24'000;
inline constexpr int NOISE_WAIT_LIMIT_MS = 60'000;
// Bad subpackets in a row, without a good one between, that abort the transfer.
inline constexpr int BAD_SUBPACKET_LIMIT = 10;
// Names a batch may give a second file whose name is taken: base + 1 .. 999.
inline constexpr int SAME_NAME_VARIANTS = 999;
// A box may send a file somewhat longer than it announced (one that grew while it was
// sent), never more than this beyond, and no file beyond RECEIVE_FILE_LIMIT bytes,
// announced or not: a box that does not stop sending must not fill the disk.
inline constexpr std::uint64_t RECEIVE_SIZE_MARGIN = 64 * 1024;
inline constexpr std::uint64_t RECEIVE_FILE_LIMIT = std::uint64_t{2} << 30;

// The most bytes a file may reach: its announced length plus RECEIVE_SIZE_MARGIN, at
// most RECEIVE_FILE_LIMIT (which alone holds when no length was announced). A file
// announced beyond the limit is refused before its data.
std::uint64_t receiveLimit(std::optional<std::uint64_t> announced);

// The file information after the name in ZFILE: its length and its date (the second
// field, octal), each missing when not given.
Announcement parseAnnouncement(std::string_view info);

// The announced name as a bare 8.3 name: the part before the first "." (at most 8
// characters) and up to 3 characters after it, each character other than A-Z, a-z,
// 0-9, '-' and '_' made '_'. Never a path.
std::string reduceFileName(std::string_view announced);

// Receives the batch; returns transferFailed (0 success, 1 failure). The names of the
// files written go to `received` when given. A file that outgrows its receiveLimit
// cancels the transfer (a failure; the protocol says which file).
int zmodemReceive(ZmodemState& z, const ReceiveOptions& options,
                  std::vector<std::string>* received = nullptr);

}  // namespace lv
