// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/zmodem_send.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace lv {

namespace {

namespace fs = std::filesystem;

constexpr int DRAIN_BYTES = 200;
constexpr int XON = 0x11;
constexpr int XOFF = 0x13;
constexpr std::size_t SHOWN_WIDTH = 20;
constexpr std::size_t READ_BUFFER = 64 * 1024;

// The file's modification time in octal seconds, as the file information carries it;
// empty when it cannot be read.
std::string octalModificationTime(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) {
        return {};
    }
    char digits[32];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits,
                                   static_cast<std::uint64_t>(st.st_mtim.tv_sec), 8);
    return ec == std::errc{} ? std::string(digits, end) : std::string{};
}

std::string padded(std::string text) {
    if (text.size() < SHOWN_WIDTH) {
        text.append(SHOWN_WIDTH - text.size(), ' ');
    }
    return text;
}

struct Sender {
    ZmodemState& z;
    std::FILE* in = nullptr;
    std::vector<char> readBuffer = std::vector<char>(READ_BUFFER);
    std::array<char, 2 * SEND_BLOCK> dataBuffer{};
    bool skip = false;
    bool done = false;
    int timeouts = 0;
    // A ZDATA frame is running: its last subpacket went out with ZCRCG or ZCRCQ.
    bool frameOpen = false;
    // The most the receiver has confirmed (a ZACK, or where it asked the stream to go),
    // and where the last subpacket asking for a ZACK ended.
    std::uint64_t confirmed = 0;
    std::uint64_t ackAsked = 0;
    // Where the stream last went on from at the receiver's request: a ZRPOS for it that
    // comes later may have been sent before the receiver saw that restart.
    std::optional<std::uint64_t> restartedAt;
    // A restart within the file (not the first positioning) that the receiver has not
    // yet confirmed; the first subpacket after it asks for a ZACK (askAck).
    bool restartUnconfirmed = false;
    bool askAck = false;
    // The receiver's buffer (ZP0, ZP1 of its ZRINIT): a frame carries at most that much
    // and then ends with ZCRCW; 0 when the receiver takes the stream as it comes.
    std::uint64_t receiverBuffer = 0;
    std::uint64_t frameStart = 0;

    ~Sender() { closeFile(); }

    bool stopped() const { return z.transferAborted || z.userAbort != 0; }
    // A close request that comes while a frame runs lets one more subpacket go, which
    // ends the frame (ZCRCE) before the ZABORT.
    bool stoppedAfterFrame() const { return z.transferAborted || (z.userAbort != 0 && !frameOpen); }

    void closeFile() {
        if (in != nullptr) {
            std::fclose(in);
            in = nullptr;
        }
    }

    void abortWith(int type) {
        sendBinaryHeader(z, type);
        z.transferAborted = true;
    }

    // The stream goes on from `position`. Within the file, the first subpacket asks for a
    // ZACK, so that the receiver soon confirms that it has taken up the restart.
    void restart(std::uint64_t position) {
        restartUnconfirmed = askAck = restartedAt.has_value();
        z.filePosition = position;
        confirmed = ackAsked = position;
        restartedAt = position;
        if (in == nullptr || std::fseek(in, static_cast<long>(z.filePosition), SEEK_SET) != 0) {
            showError(z, "Falsche Posi...");
            abortWith(ZFERR);
            return;
        }
        showStatus(z, "ZRPOS: " + std::to_string(z.filePosition));
        // No ZDATA without data: at the end of the file (an empty file included) ZEOF
        // follows at once, since a receiver takes whatever follows ZDATA as a subpacket.
        frameOpen = false;
        if (z.filePosition < z.transferLength) {
            startFrame();
        }
    }

    void startFrame() {
        putPosition(z, z.filePosition);
        sendBinaryHeader(z, ZDATA);
        frameStart = z.filePosition;
        frameOpen = true;
    }

    // What may go out beyond the receiver's confirmation.
    std::uint64_t window() const {
        return receiverBuffer > 0 ? std::min(SEND_WINDOW, receiverBuffer) : SEND_WINDOW;
    }

    void reposition() { restart(positionNear(getPosition(z), z.filePosition)); }

    // A ZRPOS: the stream goes on from its position, once for each position. The
    // receiver repeats its request while it reads through what was in flight before the
    // restart reached it; restarting again would put the restart's data on the line a
    // second time, behind data the receiver has by then taken, and cost it another
    // restart. A receiver whose restart got lost confirms nothing beyond it: the window
    // runs full and its timeout restarts from there.
    void answerPositionRequest() {
        const std::uint64_t position = positionNear(getPosition(z), z.filePosition);
        if (restartedAt == position && position < z.transferLength) {
            return;
        }
        restart(position);
    }

    void offerFile(const std::string& path) {
        z.crc32Mode = (z.headerIn[ZF0] & CANFC32) != 0;
        z.escape |= z.headerIn[ZF0] & (ESCCTL | ESC8);
        receiverBuffer = z.headerIn[ZP0] | (std::uint64_t{z.headerIn[ZP1]} << 8);
        showCrcMode(z);
        closeFile();
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) {
            in = std::fopen(path.c_str(), "rb");
        }
        if (in != nullptr) {
            std::setvbuf(in, readBuffer.data(), _IOFBF, readBuffer.size());
        }
        if (in == nullptr) {
            sendBinaryHeader(z, ZFERR);
            return;
        }
        z.transferLength = fs::file_size(path, ec);
        showStatus(z, "Sende Filename...");
        std::string name = path.substr(path.find_last_of('/') + 1);
        z.screen.show(ScreenLine::FileName, padded(name));
        z.screen.show(ScreenLine::Length, padded(std::to_string(z.transferLength)));
        std::string info = name;
        info += '\0';
        info += std::to_string(z.transferLength);
        // The date, so that the receiver keeps it; no mode after it, which leaves the
        // receiver its own default.
        if (const std::string date = octalModificationTime(path); !date.empty()) {
            info += ' ';
            info += date;
        }
        info += '\0';
        z.headerOut = {0, 0, 0, 0};
        sendBinaryHeader(z, ZFILE);
        z.frameEnd = ZCRCW;
        sendSubpacket(z, info);
    }

    // The ZPAD of a header that comes within ZRINIT_FOLLOW_MS (the XON after a hex
    // header and other bytes skipped), NO_BYTE when none comes.
    int nextHeaderStart() {
        for (int skipped = 0; skipped < HEADER_GARBAGE_LIMIT; ++skipped) {
            int c = readByteTimed(z, ZRINIT_FOLLOW_MS);
            if (c == ZPAD || c == NO_BYTE) {
                return c;
            }
        }
        return NO_BYTE;
    }

    // ZRQINIT until the receiver positions or skips the file. False when it did not.
    bool startFile(const std::string& path) {
        z.headerOut = {0, 0, 0, 0};
        sendHexHeader(z, ZRQINIT);
        int others = 0;
        bool offered = false;
        int pushback = -1;
        for (;;) {
            if (stopped()) {
                return false;
            }
            receiveHeader(z, pushback);
            pushback = -1;
            switch (z.frameType) {
                case NO_BYTE:
                    if (stopped()) {
                        return false;
                    }
                    if (++timeouts >= START_TIMEOUTS) {
                        z.transferAborted = true;
                        return false;
                    }
                    showError(z, "Timeout " + std::to_string(timeouts));
                    waitSeconds(z, 1.0);
                    z.headerOut = {0, 0, 0, 0};
                    sendHexHeader(z, ZRQINIT);
                    continue;
                case ZSKIP:
                    skip = true;
                    return true;
                case ZRPOS:
                    reposition();
                    return !stopped();
                case ZRINIT:
                    // The receiver sends ZRINIT once unasked and once for our ZRQINIT.
                    // When more follows at once, it is the answer to the file information
                    // already sent; offering the file twice would bring a second ZRPOS
                    // that restarts the stream in the middle of the file.
                    if (offered) {
                        pushback = nextHeaderStart();
                        if (pushback == ZPAD) {
                            break;
                        }
                        pushback = -1;
                    }
                    offerFile(path);
                    offered = true;
                    break;
                default:
                    break;
            }
            if (++others > START_HEADER_LIMIT) {
                z.transferAborted = true;
                return false;
            }
        }
    }

    void finishBatch() {
        showStatus(z, "Sende ZFIN");
        callPause(z, 1.0);
        discardInput(z, DRAIN_BYTES);
        putPosition(z, 0);
        sendHexHeader(z, ZFIN);
        for (int i = 0; i < ZFIN_HEADERS && !stopped() && !done; ++i) {
            receiveHeader(z);
            if (z.frameType == NO_BYTE) {
                ++timeouts;
            } else if (z.frameType == ZFIN) {
                closeFile();
                showStatus(z, "Beende...");
                callPause(z, 1.0);
                sendRaw(z, "OO");
                done = true;
            } else if (z.frameType == ZRPOS) {
                reposition();
                return;
            }
        }
    }

    // ZEOF, then the receiver's answer. A ZRPOS sends the stream on from there at once
    // rather than after the remaining headers (one the last restart answered is passed
    // over).
    void endFile(bool lastFile, int& eofTries) {
        if (++eofTries >= EOF_TRIES) {
            z.transferAborted = true;
            return;
        }
        // A restart the receiver has not yet confirmed is waited for: until then, a
        // repeated request for its position cannot be told from a lost restart.
        if (restartUnconfirmed && confirmed < z.filePosition) {
            keepWindow(z.filePosition - confirmed);
            if (z.filePosition < z.transferLength || stopped() || skip || done) {
                return;
            }
        }
        showStatus(z, "Sende End of File");
        // The receiver says nothing before ZEOF: on a socket the pause ends once our
        // data has left, so that a file costs no fixed wait (a ZRPOS that comes after
        // our ZEOF is answered below).
        sentPause(z, 1.0);
        // What came meanwhile is read, not dropped: a ZRPOS among it sends the stream on.
        while (inputPending(z) && !stopped() && !skip && !done &&
               z.filePosition >= z.transferLength) {
            readReverseChannel();
        }
        if (z.filePosition < z.transferLength || stopped() || skip || done) {
            return;
        }
        putPosition(z, z.filePosition);
        sendHexHeader(z, ZEOF);
        for (int i = 0; i < EOF_HEADERS && !stopped() && !done; ++i) {
            receiveHeader(z);
            if (z.frameType == NO_BYTE) {
                ++timeouts;
            } else if (z.frameType == ZRINIT) {
                if (lastFile) {
                    finishBatch();
                } else {
                    done = true;
                }
                return;
            } else if (z.frameType == ZRPOS) {
                answerPositionRequest();
                return;
            }
        }
    }

    void sendBlock() {
        if (!frameOpen) {
            startFrame();
        }
        std::uint64_t most = std::min<std::uint64_t>(SEND_BLOCK, z.transferLength - z.filePosition);
        if (receiverBuffer > 0) {
            most = std::min(most, frameStart + receiverBuffer - z.filePosition);
        }
        auto block = static_cast<std::size_t>(most);
        if (std::fread(dataBuffer.data(), 1, block, in) != block) {
            // The file shrank while it was sent.
            showError(z, "Falsche Posi...");
            abortWith(ZFERR);
            return;
        }
        z.filePosition += block;
        z.screen.show(ScreenLine::Position, padded(std::to_string(z.filePosition)));
        z.frameEnd = ZCRCG;
        if (z.filePosition - ackAsked >= ACK_SPACING || askAck) {
            z.frameEnd = ZCRCQ;
            ackAsked = z.filePosition;
            askAck = false;
        }
        if (receiverBuffer > 0 && z.filePosition - frameStart >= receiverBuffer) {
            z.frameEnd = ZCRCW;
        }
        if (z.userAbort == 1) {
            z.frameEnd = ZCRCE;
            z.userAbort = 2;
        } else if (z.filePosition >= z.transferLength) {
            // The file's end; after a restart not yet confirmed it asks for the ZACK
            // that ZEOF waits for.
            z.frameEnd = restartUnconfirmed ? ZCRCW : ZCRCE;
        }
        // Subpackets that go on in the same frame may share a write; the last of a frame,
        // and one that asks for a ZACK, go out at once.
        appendSubpacket(z, std::string_view(dataBuffer.data(), block));
        frameOpen = z.frameEnd == ZCRCG || z.frameEnd == ZCRCQ;
        if (z.frameEnd != ZCRCG ||
            z.transmitBuffer.size() >= static_cast<std::size_t>(z.line.writeGather())) {
            flushSubpackets(z);
        }
        if (z.userAbort == 2) {
            abortWith(ZABORT);
        }
    }

    // Looked at after each write: subpackets still gathered are not on the line yet, so
    // no answer can be about them.
    void readReverseChannel() {
        if (!z.transmitBuffer.empty() || !inputPending(z)) {
            return;
        }
        int first = readByteTimed(z, 0);
        // XON and XOFF trail the receiver's hex headers; alone they would hold the
        // stream for a whole hunt.
        while (first == XON || first == XOFF || first == (XON | 0x80) || first == (XOFF | 0x80)) {
            if (!inputPending(z)) {
                return;
            }
            first = readByteTimed(z, 0);
        }
        showError(z, "Daten bekommen...");
        receiveHeader(z, first);
        answerHeader();
    }

    // Until the receiver has confirmed all but `unconfirmed` bytes, nothing more goes
    // out, so that a restart never has more than that to undo. When no confirmation comes
    // within WINDOW_WAIT_MS (whatever else comes), the stream goes on from the last one.
    void keepWindow(std::uint64_t unconfirmed) {
        std::int64_t deadline = z.clock.nowMs() + WINDOW_WAIT_MS;
        while (z.filePosition - confirmed >= unconfirmed && !stoppedAfterFrame() && !skip &&
               !done && timeouts <= END_TIMEOUTS) {
            flushSubpackets(z);
            if (z.clock.nowMs() > deadline) {
                ++timeouts;
                showError(z, "Timeout " + std::to_string(timeouts));
                restart(confirmed);
                deadline = z.clock.nowMs() + WINDOW_WAIT_MS;
                continue;
            }
            const std::uint64_t before = z.filePosition;
            receiveHeader(z);
            if (z.frameType == NO_BYTE) {
                if (stopped()) {
                    return;
                }
                continue;
            }
            answerHeader();
            if (z.filePosition != before) {
                deadline = z.clock.nowMs() + WINDOW_WAIT_MS;
            }
        }
    }

    // A header from the receiver while the data streams.
    void answerHeader() {
        switch (z.frameType) {
            case ZSKIP:
                showStatus(z, "Skipping");
                waitSeconds(z, 1.0);
                skip = true;
                break;
            case ZNAK:
                showError(z, "fehlerhafte Frame");
                break;
            case ZABORT:
            case ZFERR:
                showStatus(z, "Userabbruch");
                waitSeconds(z, 1.0);
                z.transferAborted = true;
                break;
            case ZFIN:
                done = true;
                break;
            case ZRPOS:
                answerPositionRequest();
                break;
            case ZACK:
                if (const std::uint64_t position = positionNear(getPosition(z), z.filePosition);
                    position > confirmed && position <= z.filePosition) {
                    confirmed = position;
                    restartUnconfirmed = false;
                    timeouts = 0;
                }
                break;
            default:
                break;
        }
    }

    void sendData(bool lastFile) {
        z.transferAborted = false;
        z.userAbort = 0;
        showStatus(z, "Sende Daten...");
        discardInput(z, DRAIN_BYTES);
        int eofTries = 0;
        do {
            if (z.filePosition >= z.transferLength) {
                endFile(lastFile, eofTries);
            } else {
                keepWindow(window());
                if (z.filePosition < z.transferLength && !stoppedAfterFrame() && !skip && !done) {
                    sendBlock();
                }
            }
            if (timeouts > END_TIMEOUTS || done || stoppedAfterFrame()) {
                break;
            }
            readReverseChannel();
        } while (!stoppedAfterFrame() && !skip);
        if (timeouts > END_TIMEOUTS && !skip && !done) {
            z.transferAborted = true;
        }
    }

    void sendFile(const std::string& path, bool lastFile, std::vector<std::string>* skipped) {
        skip = false;
        done = false;
        timeouts = 0;
        frameOpen = false;
        restartedAt.reset();
        restartUnconfirmed = askAck = false;
        if (startFile(path) && !skip) {
            sendData(lastFile);
        }
        // A close request noticed outside a frame (waiting for an answer, or in the
        // write that ended the frame): the receiver still learns of it.
        if (z.userAbort == 1 && !done) {
            z.userAbort = 2;
            abortWith(ZABORT);
        }
        if (skip && skipped != nullptr) {
            skipped->push_back(path);
        }
        if (z.transferAborted) {
            closeFile();
        }
    }
};

}  // namespace

int zmodemSendBatch(ZmodemState& z, const std::vector<std::string>& files,
                    std::vector<std::string>* skipped) {
    zmodemBegin(z, false);
    z.transferAborted = false;
    sendRaw(z, "rz\r");
    Sender sender{z};
    for (std::size_t i = 0; i < files.size() && !z.transferAborted; ++i) {
        sender.sendFile(files[i], i + 1 == files.size(), skipped);
    }
    sender.closeFile();
    zmodemEnd(z);
    return z.transferFailed;
}

}  // namespace lv
