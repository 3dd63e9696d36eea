// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ZModem framing: byte input with time limits, ZDLE escaping, the hex, binary and
// binary-32 headers, data subpackets and the transfer state that the receiver and the
// sender share. One ZmodemState lives for one batch.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "netcall/line.h"
#include "netcall/zmodem_screen.h"
#include "platform/clock.h"

namespace lv {

inline constexpr std::uint8_t ZPAD = '*';
inline constexpr std::uint8_t ZDLE = 0x18;
inline constexpr std::uint8_t CAN = 0x18;
inline constexpr std::uint8_t ZBIN = 'A';
inline constexpr std::uint8_t ZHEX = 'B';
inline constexpr std::uint8_t ZBIN32 = 'C';
inline constexpr std::uint8_t ZCRCE = 'h';
inline constexpr std::uint8_t ZCRCG = 'i';
inline constexpr std::uint8_t ZCRCQ = 'j';
inline constexpr std::uint8_t ZCRCW = 'k';

// Header data positions; the flag bytes count from the other end.
inline constexpr int ZP0 = 0, ZP1 = 1, ZP2 = 2, ZP3 = 3;
inline constexpr int ZF0 = 3, ZF1 = 2, ZF2 = 1, ZF3 = 0;

// ZRINIT capability bits in ZF0.
inline constexpr std::uint8_t CANFDX = 0x01;
inline constexpr std::uint8_t CANOVIO = 0x02;
inline constexpr std::uint8_t CANFC32 = 0x20;
// The line passes no control characters raw: ESCCTL those of 0x00..0x1F and 0x80..0x9F,
// ESC8 those with the 8th bit (0x80..0x9F).
inline constexpr std::uint8_t ESCCTL = 0x40;
inline constexpr std::uint8_t ESC8 = 0x80;

enum FrameType : int {
    ZRQINIT = 0,
    ZRINIT = 1,
    ZSINIT = 2,
    ZACK = 3,
    ZFILE = 4,
    ZSKIP = 5,
    ZNAK = 6,
    ZABORT = 7,
    ZFIN = 8,
    ZRPOS = 9,
    ZDATA = 10,
    ZEOF = 11,
    ZFERR = 12,
};

// Results of the byte readers besides 0..255.
inline constexpr int NO_BYTE = -2;          // nothing arrived in time; also "no header"
inline constexpr int FRAME_END_BASE = 200;  // + the frame end character
inline constexpr int ZDLE_CANCEL = 300;     // ZDLE followed by five CAN

// One read from the line; larger than the old serial block, so that a fast socket is
// drained in few reads.
inline constexpr int RECEIVE_BLOCK = 65536;
inline constexpr int RECEIVE_BUFFER_SIZE = RECEIVE_BLOCK;
// Reads tried at once when the line runs dry after a read that brought data, before the
// receiver waits (tens of microseconds in all).
inline constexpr int DRY_READ_RETRIES = 64;
inline constexpr int SUBPACKET_BUFFER_SIZE = 2048;
inline constexpr int TRANSMIT_BUFFER_SIZE = 20000;

// Time limits of the framing layer, in milliseconds.
inline constexpr int HUNT_SILENCE_MS = 4000;      // header hunt: silence before a header
inline constexpr int HEADER_BYTE_MS = 1000;       // each byte inside a header
inline constexpr int HEADER_TYPE_MS = 2000;       // the type byte of a binary header
inline constexpr int SUBPACKET_BYTE_MS = 3000;    // each data byte of a subpacket
inline constexpr int SUBPACKET_TIMEOUTS = 3;      // silences that spoil a subpacket
inline constexpr int SUBPACKET_ESCAPE_MS = 1000;  // the byte after ZDLE, the CRC bytes
// The header hunt gives up after this many bytes without a header (a line that only
// carries noise must not hold the hunt forever).
inline constexpr int HEADER_GARBAGE_LIMIT = 1400;
// Transmit queue: above the high mark, wait until it holds no more than the low mark,
// at most TX_DRAIN_LIMIT_MS (then the line counts as stuck and the transfer ends).
inline constexpr int TX_QUEUE_HIGH = 4000;
inline constexpr int TX_QUEUE_LOW = 1000;
inline constexpr int TX_DRAIN_LIMIT_MS = 60'000;
inline constexpr int RATE_LIMIT = 8000;  // the CPS display never shows more
// Granularity of every polling wait.
inline constexpr int POLL_SLICE_MS = 10;
// A transfer that streams without waiting still processes window events this often.
inline constexpr int WINDOW_POLL_MS = 50;

enum class HuntEnd {
    Header,   // a valid header arrived
    Silence,  // nothing arrived in time (or the transfer stopped)
    Noise,    // HEADER_GARBAGE_LIMIT bytes without a header
    Damaged,  // a header whose check failed
};

// The state of one transfer: what it runs on and what the framing layer shares with the
// receiver and the sender.
struct ZmodemState {
    ZmodemState(Line& line, Clock& clock, TransferScreen& screen, std::function<bool()> keepAlive);

    Line& line;
    Clock& clock;
    TransferScreen& screen;
    // Processes window events; returns true while the user asks the transfer to stop
    // (the status window's close button). May be empty.
    std::function<bool()> keepAlive;

    std::array<std::uint8_t, 4> headerOut{};
    std::array<std::uint8_t, 4> headerIn{};
    int frameType = NO_BYTE;
    // Why the last receiveHeader gave no header.
    HuntEnd huntEnd = HuntEnd::Header;
    bool crc32Mode = false;
    // ESCCTL and ESC8 as the line needs them: the control characters our headers and
    // subpackets send escaped beyond the fixed set, and what our ZRINIT asks of the
    // sender. Set before the transfer for a line that needs it, or from the peer's
    // ZRINIT; it stays for the batch.
    std::uint8_t escape = 0;
    std::uint8_t frameEnd = ZCRCW;
    std::array<char, SUBPACKET_BUFFER_SIZE> subpacketBuffer{};
    int subpacketLength = 0;
    bool subpacketOk = false;
    bool transferAborted = false;
    int userAbort = 0;                // 1 close button pressed, 2 the sender has sent ZABORT for it
    std::int64_t windowPolledMs = 0;  // when pollTransferWindow last ran
    bool carrierLost = false;
    // 64 bits inside, so that no file wraps; a header carries the low 32 bits.
    std::uint64_t filePosition = 0;
    std::uint64_t transferLength = 0;
    int transferFailed = 0;
    // When zmodemBegin ran: the sender's rate counts from there.
    std::int64_t beganMs = 0;

    std::vector<char> receiveBuffer;
    int receiveRead = 0;
    int receiveEnd = 0;
    std::string transmitBuffer;
};

// Reading. readByteTimed: 0..255, or NO_BYTE when nothing arrived within `ms` (at once
// when the line is gone or the transfer is stopped).
// The slow path of readByteTimed: waits for the next block from the line.
int fillReceiveBuffer(ZmodemState& z, int ms);
inline int readByteTimed(ZmodemState& z, int ms) {
    if (z.receiveRead < z.receiveEnd) {
        return static_cast<std::uint8_t>(z.receiveBuffer[z.receiveRead++]);
    }
    return fillReceiveBuffer(z, ms);
}
// A decoded byte 0..255, FRAME_END_BASE + c for a frame end, ZDLE_CANCEL, or NO_BYTE.
int readZdleByte(ZmodemState& z, int ms);
// True when a byte waits in the receive buffer or on the line.
bool inputPending(ZmodemState& z);
// Throws away what has arrived: the receive buffer and one read of up to `max` bytes.
void discardInput(ZmodemState& z, int max);

// Writing. Every write waits in POLL_SLICE_MS steps while the line takes no more,
// processing window events meanwhile; a close request is noted and the bytes still go
// out whole, so that the frame they belong to can be ended. A line that takes nothing
// for FD_LINE_WRITE_LIMIT_MS, or drops, ends the transfer.
// Whether `b` goes out escaped: always ZDLE, XON, XOFF and DLE (with and without the
// 8th bit), and the control characters `escape` (ESCCTL, ESC8) names.
bool isEscaped(std::uint8_t b, std::uint8_t escape = 0);
void appendEscaped(std::string& out, std::uint8_t b, std::uint8_t escape = 0);
void sendRaw(ZmodemState& z, std::string_view bytes);
void sendHexHeader(ZmodemState& z, int type);
void sendBinaryHeader(ZmodemState& z, int type);            // CRC-32 form when crc32Mode
void sendSubpacket(ZmodemState& z, std::string_view data);  // ends with frameEnd
// sendSubpacket in two steps, so that several subpackets can go out in one write:
// appendSubpacket escapes one into transmitBuffer, flushSubpackets drains the transmit
// queue as sendSubpacket does and writes what transmitBuffer holds. sendRaw flushes
// first, so that nothing overtakes a gathered subpacket.
// On a line without a transmit queue to drain (a socket, an ISDN channel) each flush
// shows the rate since zmodemBegin on the CPS line instead.
void appendSubpacket(ZmodemState& z, std::string_view data);
void flushSubpackets(ZmodemState& z);

// Sets frameType (NO_BYTE when no valid header came) and headerIn; `pushback` is a byte
// to take first, or -1.
int receiveHeader(ZmodemState& z, int pushback = -1);
// Fills subpacketBuffer, subpacketLength, frameEnd and subpacketOk. More data than the
// buffer holds makes the subpacket bad.
void receiveSubpacket(ZmodemState& z);

// Header positions are the low 32 bits of a file position: putPosition stores them,
// getPosition reads them, positionNear gives the file position they stand for, the one
// nearest `reference` (the position the transfer has reached).
void putPosition(ZmodemState& z, std::uint64_t p);
std::uint32_t getPosition(const ZmodemState& z);
std::uint64_t positionNear(std::uint32_t wire, std::uint64_t reference);
// The cancel sequence (CAN, then backspaces to rub it out on a terminal): a transfer that
// is refused ends on both sides at once.
void sendCancel(ZmodemState& z);

// The status screen and the waits.
void zmodemBegin(ZmodemState& z, bool receiving);
void zmodemEnd(ZmodemState& z);
// Calls keepAlive; the first stop request shows "Sysopabbruch" and sets userAbort.
// Returns true while a stop is requested.
bool pollTransferWindow(ZmodemState& z);
// pollTransferWindow when it has not run for WINDOW_POLL_MS.
void keepWindowAlive(ZmodemState& z);
// A pause that keeps the screen alive; ends early on a stop request.
void waitSeconds(ZmodemState& z, double seconds);
// One of the transfer's fixed pauses: as waitSeconds, but on a socket line it ends as
// soon as socketPauseDone says so (input already in the receive buffer counts).
void callPause(ZmodemState& z, double seconds);
// A fixed pause before we speak again to a peer that waits for us: on a socket line it
// ends as soon as our output has left, since no answer is to come.
void sentPause(ZmodemState& z, double seconds);
void showStatus(ZmodemState& z, std::string_view text);
void showError(ZmodemState& z, std::string_view text);
void showCrcMode(ZmodemState& z);

}  // namespace lv
