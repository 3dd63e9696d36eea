// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/zmodem_receive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "system/services.h"

namespace lv {

namespace {

namespace fs = std::filesystem;

// Sent in ZF0 of every ZRINIT; the three bits combine to 0x23.
constexpr std::uint8_t RECEIVER_FLAGS = CANFDX | CANOVIO | CANFC32;
constexpr int ZFIN_ANSWER_MS = 4000;
constexpr int DRAIN_AT_END = 200;

constexpr std::size_t WRITE_BUFFER = 64 * 1024;

// The file being received, written through a large buffer.
struct OpenFile {
    std::FILE* file = nullptr;
    // Handed to the C stream by open(), so it must outlive the stream; the destructor body closes
    // the file before this member is destroyed.
    std::vector<char> buffer = std::vector<char>(WRITE_BUFFER);

    ~OpenFile() { close(); }
    // Does not close a stream that is already open; receiveFile calls close() first.
    bool open(const std::string& path, const char* mode) {
        file = std::fopen(path.c_str(), mode);
        if (file != nullptr) {
            // setvbuf has to come before any other operation on the stream.
            std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
        }
        return file != nullptr;
    }
    // False when the last bytes could not be written.
    bool close() {
        bool ok = true;
        if (file != nullptr) {
            ok = std::fclose(file) == 0;
            // Makes a second close() harmless: it finds no file and returns true.
            file = nullptr;
        }
        return ok;
    }
};

// The number in the leading digits of `text` (base 10 or 8); none when it does not start
// with a digit. Saturates instead of overflowing.
std::optional<std::uint64_t> parseNumber(std::string_view text, unsigned base) {
    const std::uint64_t saturated = UINT64_MAX / base;
    const auto digit = [base](char c) { return c >= '0' && c < static_cast<char>('0' + base); };
    if (text.empty() || !digit(text[0])) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (char c : text) {
        if (!digit(c)) {
            break;
        }
        number = number >= saturated ? saturated : number * base + static_cast<unsigned>(c - '0');
    }
    return number;
}

struct Receiver {
    ZmodemState& z;
    const ReceiveOptions& options;
    std::vector<std::string>* received;
    OpenFile out;
    std::set<std::string> batchNames;
    bool eofSeen = false;
    bool finished = false;
    // The file being received and the most bytes it may reach.
    std::string fileName;
    std::uint64_t limit = 0;
    // What the box announced of it.
    Announcement announced;
    // fileWhole said it has arrived whole.
    bool arrived = false;

    // A close request counts at once, even before transferAborted is set for it.
    bool stopped() const { return z.transferAborted || z.userAbort != 0; }

    void sendReceiverInit() {
        z.headerOut = {0, 0, 0, static_cast<std::uint8_t>(RECEIVER_FLAGS | z.escape)};
        sendHexHeader(z, ZRINIT);
    }

    void sendZeroHeader(int type) {
        z.headerOut = {0, 0, 0, 0};
        sendHexHeader(z, type);
    }

    void sendPositionRequest() {
        // Only the low 32 bits go out; filePosition itself keeps the full value.
        putPosition(z, z.filePosition);
        sendHexHeader(z, ZRPOS);
    }

    // Step 2: ZRINIT until the sender answers with a header.
    bool waitForSender() {
        for (int attempt = 0; attempt < SENDER_WAIT_ATTEMPTS; ++attempt) {
            showStatus(z, "Warte auf Init");
            showCrcMode(z);
            sendReceiverInit();
            receiveHeader(z);
            if (stopped()) {
                return false;
            }
            // Any valid header ends the wait, not just ZFILE. It stays in frameType, and run()
            // acts on it without reading another.
            if (z.frameType != NO_BYTE) {
                return true;
            }
        }
        z.transferAborted = true;
        return false;
    }

    // Returns the name itself when it is new to the batch, else a numbered variant within the
    // 8-character base: a second "ABCDEFGH.TXT" becomes "ABCDEFG1.TXT", and variant 10 would be
    // "ABCDEF10.TXT". An empty result means that every variant is taken, and receiveFile then
    // aborts.
    std::string uniqueName(const std::string& name) {
        if (batchNames.insert(name).second) {
            return name;
        }
        std::size_t dot = name.find('.');
        std::string base = name.substr(0, dot);
        std::string ext = dot == std::string::npos ? "" : name.substr(dot);
        for (int k = 1; k <= SAME_NAME_VARIANTS; ++k) {
            std::string suffix = std::to_string(k);
            std::string candidate = base.substr(0, 8 - suffix.size()) + suffix + ext;
            if (batchNames.insert(candidate).second) {
                return candidate;
            }
        }
        return {};
    }

    void log(const std::string& line) {
        if (options.logLine) {
            options.logLine(line);
        }
    }

    // A partial of this name from an earlier call: continued when it is part of the same
    // file and the user wants it; dropped when it is the same file, which comes again
    // now; set aside when it is part of another one. Then the new announcement is noted.
    void preparePartial(const std::string& name) {
        if (options.resumeDir.empty()) {
            return;
        }
        std::error_code ec;
        const std::string partial = options.resumeDir + name;
        if (fs::is_regular_file(partial, ec)) {
            const std::optional<Announcement> was = announcementOf(options.resumeDir, name);
            if (was && sameFile(*was, announced)) {
                auto size = fs::file_size(partial, ec);
                if (!ec && size < z.transferLength && options.askYesNo &&
                    options.askYesNo("File vorhanden - weiter downloaden?", "Sicherheitsabfrage")) {
                    fs::copy_file(partial, options.targetDir + name,
                                  fs::copy_options::overwrite_existing, ec);
                }
                dropPartial(options.resumeDir, name);
            } else if (const std::string aside = setPartialAside(options.resumeDir, name);
                       !aside.empty()) {
                log("Teil einer anderen Datei gleichen Namens beiseitegelegt: " + aside);
            } else {
                // What cannot be set aside must still never be continued.
                log("Teil einer anderen Datei gleichen Namens nicht fortgesetzt: " + partial);
                dropAnnouncement(options.resumeDir, name);
                return;
            }
        }
        noteAnnouncement(options.resumeDir, name, announced);
    }

    // Whether the file has arrived whole, said at once when that changes. A whole file's
    // announcement is no longer needed; one that grows beyond it may become a partial.
    void noteWhole(bool whole) {
        if (arrived == whole) {
            return;
        }
        arrived = whole;
        if (options.fileWhole) {
            options.fileWhole(fileName, whole);
        }
        if (options.resumeDir.empty()) {
            return;
        }
        if (whole) {
            dropAnnouncement(options.resumeDir, fileName);
        } else {
            noteAnnouncement(options.resumeDir, fileName, announced);
        }
    }

    // Opens the target and sets filePosition to match, so that the following ZRPOS asks for
    // exactly the missing part. With 3000 bytes on disk and 10000 announced, it appends from 3000.
    // A file longer than announced, or one whose size can't be read, is started again from 0.
    bool openTarget(const std::string& path) {
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) {
            showStatus(z, "RESUME!");
            auto size = fs::file_size(path, ec);
            if (!ec && size <= z.transferLength) {
                z.filePosition = size;
                return out.open(path, "ab");
            }
        }
        z.filePosition = 0;
        return out.open(path, "wb");
    }

    // The file outgrows its limit: nothing more of it is written, and the transfer is
    // cancelled on both sides.
    void refuseFile() {
        showError(z, "File zu gross");
        if (options.logLine) {
            options.logLine("Empfang abgebrochen: " + fileName + " (angekündigt " +
                            std::to_string(z.transferLength) + " Bytes) wird länger als " +
                            std::to_string(limit) + " Bytes");
        }
        sendCancel(z);
        z.transferAborted = true;
    }

    // A ZFILE header arrived: its subpacket names the file.
    void receiveFile(int& idle) {
        receiveSubpacket(z);
        if (stopped()) {
            return;
        }
        if (!z.subpacketOk) {
            // Damaged file information is not used; the sender repeats it.
            ++idle;
            sendZeroHeader(ZNAK);
            return;
        }
        std::string_view data(z.subpacketBuffer.data(),
                              static_cast<std::size_t>(z.subpacketLength));
        std::size_t nul = data.find('\0');
        std::string_view announcedName = data.substr(0, nul);
        std::string_view info =
            nul == std::string_view::npos ? std::string_view{} : data.substr(nul + 1);
        info = info.substr(0, info.find('\0'));

        std::string name = uniqueName(reduceFileName(announcedName));
        if (name.empty()) {
            z.transferAborted = true;
            return;
        }
        z.screen.show(ScreenLine::FileName, name);
        announced = parseAnnouncement(info);
        z.transferLength = announced.length.value_or(0);
        z.screen.show(ScreenLine::Length, std::to_string(z.transferLength));
        z.filePosition = 0;
        out.close();
        fileName = name;
        arrived = false;
        limit = receiveLimit(announced.length);
        if (limit < z.transferLength) {
            refuseFile();
            return;
        }

        preparePartial(name);
        if (!openTarget(options.targetDir + name)) {
            z.transferAborted = true;
            return;
        }
        if (received != nullptr) {
            received->push_back(name);
        }
        sendPositionRequest();
        receiveData();
        idle = 0;
    }

    void showRate(std::int64_t startMs) {
        double seconds = static_cast<double>(z.clock.nowMs() - startMs) / 1000.0;
        // While no time has passed, the cap is shown instead of dividing by zero. 20000 bytes
        // after 10 seconds give 2000 + 100 = 2100.
        double rate = seconds > 0 ? z.filePosition / seconds + 100 : RATE_LIMIT;
        int shown = static_cast<int>(std::clamp<double>(rate, 0, RATE_LIMIT));
        z.screen.show(ScreenLine::Rate, std::to_string(shown) + " ");
    }

    void receiveData() {
        int headerTimeouts = 0;
        int waitErrors = 0;
        int garbageRun = 0;
        int noiseHunts = 0;
        std::int64_t noiseSinceMs = 0;
        int badSubpackets = 0;
        int subpackets = 0;
        bool started = false;
        std::int64_t startMs = 0;
        for (;;) {
            receiveHeader(z);
            if (stopped()) {
                return;
            }
            if (z.frameType == NO_BYTE && z.huntEnd == HuntEnd::Silence) {
                if (++headerTimeouts > DATA_WAIT_TIMEOUTS) {
                    z.transferAborted = true;
                    return;
                }
                // The sender may be waiting for an answer to a header we did not get.
                sendPositionRequest();
                continue;
            }
            bool atPosition = getPosition(z) == static_cast<std::uint32_t>(z.filePosition);
            if ((z.frameType != ZDATA && z.frameType != ZEOF) || !atPosition) {
                if (z.huntEnd == HuntEnd::Noise) {
                    if (noiseHunts++ == 0) {
                        noiseSinceMs = z.clock.nowMs();
                    }
                    if (noiseHunts > NOISE_HUNT_LIMIT ||
                        z.clock.nowMs() - noiseSinceMs > NOISE_WAIT_LIMIT_MS) {
                        z.transferAborted = true;
                        return;
                    }
                    if (++garbageRun % GARBAGE_HUNTS_PER_ZRPOS == 0) {
                        sendPositionRequest();
                    }
                    continue;
                }
                if (++waitErrors > DATA_WAIT_ERROR_LIMIT) {
                    z.transferAborted = true;
                    return;
                }
                if (z.huntEnd == HuntEnd::Damaged || z.frameType == ZDATA || z.frameType == ZEOF) {
                    // A header we could not read, or data or an end for another
                    // position than ours: ask for ours.
                    sendPositionRequest();
                }
                continue;
            }
            garbageRun = 0;
            if (z.frameType == ZEOF) {
                if (!out.close()) {
                    z.transferAborted = true;
                    return;
                }
                noteWhole(true);
                showStatus(z, "EOF empfangen!");
                // The sender waits for our answer: nothing to hear from it first.
                sentPause(z, 1.0);
                // The capability flags again, not the position: a sender reads them
                // anew for its next file.
                sendReceiverInit();
                eofSeen = true;
                return;
            }
            if (!started) {
                startMs = z.clock.nowMs();
                started = true;
            }
            showStatus(z, "ZDATA" + std::to_string(z.frameType));
            for (;;) {
                receiveSubpacket(z);
                if (z.userAbort != 0) {
                    z.transferAborted = true;
                }
                if (stopped()) {
                    return;
                }
                if (!z.subpacketOk) {
                    if (++badSubpackets >= BAD_SUBPACKET_LIMIT) {
                        z.transferAborted = true;
                        return;
                    }
                    showError(z, "Fehler im Paket");
                    discardInput(z, RECEIVE_BLOCK);
                    sendPositionRequest();
                    break;
                }
                // The error limits count what happens without progress between, so
                // that a long file on a noisy line still gets through.
                badSubpackets = 0;
                waitErrors = 0;
                noiseHunts = 0;
                ++subpackets;
                auto length = static_cast<std::size_t>(z.subpacketLength);
                if (z.filePosition + length > limit) {
                    refuseFile();
                    return;
                }
                if (length > 0 &&
                    std::fwrite(z.subpacketBuffer.data(), 1, length, out.file) != length) {
                    // A disk that takes no more must not pass for a complete file.
                    z.transferAborted = true;
                    return;
                }
                z.filePosition += length;
                // Whole as announced: on its way to the disk before it is said to be.
                if (length > 0 && z.filePosition == announced.length) {
                    if (std::fflush(out.file) != 0) {
                        z.transferAborted = true;
                        return;
                    }
                    noteWhole(true);
                } else if (announced.length && z.filePosition > *announced.length) {
                    noteWhole(false);
                }
                z.screen.show(ScreenLine::Position, std::to_string(z.filePosition));
                if (subpackets % 4 == 0) {
                    showRate(startMs);
                }
                if (z.frameEnd == ZCRCQ || z.frameEnd == ZCRCW) {
                    putPosition(z, z.filePosition);
                    sendHexHeader(z, ZACK);
                }
                if (z.frameEnd == ZCRCE || z.frameEnd == ZCRCW) {
                    break;
                }
            }
        }
    }

    void run() {
        bool needInit = true;
        int idle = 0;
        while (!finished && !stopped()) {
            if (needInit) {
                if (!waitForSender()) {
                    return;
                }
                needInit = false;
            } else {
                receiveHeader(z);
                if (stopped()) {
                    return;
                }
            }
            showStatus(z, "Warte auf Fileinfos");
            switch (z.frameType) {
                case ZRQINIT:
                    // waitForSender sends the ZRINIT: one answer, so that the sender does
                    // not offer the file twice.
                    needInit = true;
                    ++idle;
                    break;
                case ZSINIT:
                    sendZeroHeader(ZACK);
                    ++idle;
                    break;
                case ZFILE:
                    eofSeen = false;
                    receiveFile(idle);
                    break;
                case ZFIN:
                    showStatus(z, "Beende...");
                    sendZeroHeader(ZFIN);
                    if (readByteTimed(z, ZFIN_ANSWER_MS) == 'O') {
                        readByteTimed(z, HEADER_BYTE_MS);
                    }
                    finished = true;
                    break;
                default:
                    if (z.frameType == NO_BYTE && eofSeen) {
                        showError(z, "ZFIN TIME");
                        // The sender's ZFIN may have been lost on the line; a sender
                        // waiting for our ZFIN answers another ZRINIT with its ZFIN.
                        sendReceiverInit();
                    }
                    ++idle;
            }
            if (idle > FILE_LOOP_IDLE_LIMIT) {
                z.transferAborted = true;
            }
        }
    }
};

std::string sanitizedPart(std::string_view part, std::size_t length) {
    return sanitizeFileName(part.substr(0, length));
}

}  // namespace

// Reduces an announced name to 8.3 form, splitting at the first dot: "archive.tar.gz" is cut to
// "archive" and "tar". Each part is shortened before it is sanitised, and an empty base becomes
// "_" so that the result is never empty.
std::string reduceFileName(std::string_view announced) {
    std::size_t dot = announced.find('.');
    std::string base = sanitizedPart(announced.substr(0, dot), 8);
    if (base.empty()) {
        base = "_";
    }
    if (dot == std::string_view::npos) {
        return base;
    }
    return base + "." + sanitizedPart(announced.substr(dot + 1), 3);
}

Announcement parseAnnouncement(std::string_view info) {
    Announcement announced;
    announced.length = parseNumber(info, 10);
    const std::size_t blank = info.find(' ');
    if (blank != std::string_view::npos) {
        announced.date = parseNumber(info.substr(blank + 1), 8);
    }
    return announced;
}

// An announced length gets RECEIVE_SIZE_MARGIN on top, since a file may turn out longer than
// announced, but never goes beyond RECEIVE_FILE_LIMIT. Without a length, only that overall limit
// applies.
std::uint64_t receiveLimit(std::optional<std::uint64_t> announced) {
    if (!announced || *announced >= RECEIVE_FILE_LIMIT) {
        return RECEIVE_FILE_LIMIT;
    }
    return std::min(*announced + RECEIVE_SIZE_MARGIN, RECEIVE_FILE_LIMIT);
}

int zmodemReceive(ZmodemState& z, const ReceiveOptions& options,
                  std::vector<std::string>* received) {
    zmodemBegin(z, true);
    z.crc32Mode = false;
    Receiver receiver{z, options, received, {}, {}, false, false, {}, 0, {}, false};
    receiver.run();
    receiver.out.close();
    callPause(z, 2.0);
    discardInput(z, DRAIN_AT_END);
    zmodemEnd(z);
    return z.transferFailed;
}

}  // namespace lv
