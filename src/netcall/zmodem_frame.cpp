// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/zmodem_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "netcall/crc.h"

namespace lv {

namespace {

using EscapeTable = std::array<bool, 256>;

constexpr bool isControl(int b) {
    return (b & 0x60) == 0;
}

constexpr EscapeTable makeEscapeTable(std::uint8_t escape) {
    EscapeTable table{};
    for (std::uint8_t b : {0x10, 0x11, 0x13, 0x18, 0x90, 0x91, 0x93}) {
        table[b] = true;
    }
    for (int b = 0; b < 256; ++b) {
        if (isControl(b) && ((escape & ESCCTL) != 0 || ((escape & ESC8) != 0 && b >= 0x80))) {
            table[b] = true;
        }
    }
    return table;
}

// One table for each combination of ESCCTL and ESC8, indexed by escape >> 6.
constexpr std::array<EscapeTable, 4> ESCAPE_TABLES = {makeEscapeTable(0), makeEscapeTable(ESCCTL),
                                                      makeEscapeTable(ESC8),
                                                      makeEscapeTable(ESCCTL | ESC8)};

const EscapeTable& escapeTable(std::uint8_t escape) {
    return ESCAPE_TABLES[escape >> 6];
}

constexpr char HEX_DIGITS[] = "0123456789abcdef";
constexpr int STATUS_WIDTH = 30;  // status and error lines are padded to this
// CAN bytes of the cancel sequence, and as many backspaces after them.
constexpr std::size_t CANCEL_LENGTH = 10;

void appendHex(std::string& out, std::uint8_t b) {
    out += HEX_DIGITS[b >> 4];
    out += HEX_DIGITS[b & 0x0F];
}

int hexValue(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string padded(std::string_view text, std::size_t width) {
    std::string s(text);
    if (s.size() < width) {
        s.append(width - s.size(), ' ');
    }
    return s;
}

bool stopped(const ZmodemState& z) {
    return z.transferAborted || z.userAbort != 0;
}

}  // namespace

// Returns the first byte of a fresh block and leaves receiveRead at 1, so that the others are
// taken from the buffer. Bytes still unread in the buffer are lost, so it may be called only when
// there are none.
int fillReceiveBuffer(ZmodemState& z, int ms) {
    // While data streams, the next bytes are usually microseconds away: asking again a
    // few times before sleeping spares the sender the cost of waking us for every write,
    // which on a fast line was what limited the transfer.
    int retries = z.receiveEnd > 0 ? DRY_READ_RETRIES : 0;
    z.receiveRead = z.receiveEnd = 0;
    std::int64_t deadline = z.clock.nowMs() + ms;
    for (;;) {
        int n = z.line.read(z.receiveBuffer.data(), RECEIVE_BLOCK);
        while (n == 0 && retries > 0) {
            --retries;
            n = z.line.read(z.receiveBuffer.data(), RECEIVE_BLOCK);
        }
        pollTransferWindow(z);
        // Received bytes count before the carrier is asked, so the last data of a closing line
        // still arrive.
        if (n > 0) {
            z.receiveEnd = n;
            z.receiveRead = 1;
            // Without the cast a byte of 0xFF would come out negative where char is signed, and
            // pass for an error.
            return static_cast<std::uint8_t>(z.receiveBuffer[0]);
        }
        if (n < 0 || !z.line.carrier()) {
            // Nothing more can come: the transfer ends here instead of waiting out
            // every time limit.
            z.carrierLost = true;
            z.transferAborted = true;
            return NO_BYTE;
        }
        if (stopped(z)) {
            return NO_BYTE;
        }
        std::int64_t now = z.clock.nowMs();
        if (now > deadline) {
            return NO_BYTE;
        }
        // The extra millisecond carries the clock past the deadline, which alone ends the wait:
        // with 3 ms left it sleeps at most 4.
        z.clock.idleUntilReadable(z.line.readableFd(), static_cast<int>(std::min<std::int64_t>(
                                                           POLL_SLICE_MS, deadline - now + 1)));
    }
}

namespace {

// The three header bodies; each leaves frameType at NO_BYTE when the header is bad.
void receiveBinary32Body(ZmodemState& z) {
    if (!z.crc32Mode) {
        z.crc32Mode = true;
        showCrcMode(z);
    }
    int type = readZdleByte(z, HEADER_TYPE_MS);
    if (type < 0 || type > 255) {
        return;
    }
    std::uint32_t crc = updateCrc32(static_cast<std::uint8_t>(type), CRC32_START);
    for (int i = 0; i < 8; ++i) {
        int c = readZdleByte(z, HEADER_BYTE_MS);
        if (c < 0 || c > 255) {
            return;
        }
        if (i < 4) {
            z.headerIn[i] = static_cast<std::uint8_t>(c);
        }
        crc = updateCrc32(static_cast<std::uint8_t>(c), crc);
    }
    if (crc != CRC32_RESIDUE) {
        showError(z, "Header defekt 32");
        return;
    }
    z.frameType = type;
}

void receiveBinary16Body(ZmodemState& z) {
    int type = readZdleByte(z, HEADER_TYPE_MS);
    if (type < 0 || type > 255) {
        return;
    }
    std::uint16_t crc = updateCrc16(static_cast<std::uint8_t>(type), 0);
    for (int i = 0; i < 6; ++i) {
        int c = readZdleByte(z, HEADER_BYTE_MS);
        if (c < 0 || c > 255) {
            return;
        }
        if (i < 4) {
            z.headerIn[i] = static_cast<std::uint8_t>(c);
        }
        crc = updateCrc16(static_cast<std::uint8_t>(c), crc);
    }
    if (crc != 0) {
        showError(z, "Header defekt BIN");
        return;
    }
    z.frameType = type;
}

void receiveHexBody(ZmodemState& z) {
    // Type, four header bytes and two of CRC, sent as 14 hex digits.
    std::uint8_t values[7];
    bool digitsOk = true;
    for (std::uint8_t& value : values) {
        int high = readByteTimed(z, HEADER_BYTE_MS);
        if (high < 0) {
            return;
        }
        int low = readByteTimed(z, HEADER_BYTE_MS);
        if (low < 0) {
            return;
        }
        int h = hexValue(high);
        int l = hexValue(low);
        digitsOk = digitsOk && h >= 0 && l >= 0;
        // A bad digit is -1, which the mask turns into 15; digitsOk remembers it, and reading goes
        // on so that the whole header leaves the line.
        value = static_cast<std::uint8_t>(((h & 0x0F) << 4) | (l & 0x0F));
    }
    std::uint16_t crc = 0;
    for (std::uint8_t value : values) {
        crc = updateCrc16(value, crc);
    }
    if (crc != 0 || !digitsOk) {
        showError(z, "Header defekt HEX");
        return;
    }
    // CR LF after the header; whatever else follows is left to the next hunt.
    if (readByteTimed(z, HEADER_BYTE_MS) == '\r') {
        readByteTimed(z, HEADER_BYTE_MS);
    }
    std::copy(values + 1, values + 5, z.headerIn.begin());
    z.frameType = values[0];
}

}  // namespace

ZmodemState::ZmodemState(Line& line_, Clock& clock_, TransferScreen& screen_,
                         std::function<bool()> keepAlive_)
    : line(line_),
      clock(clock_),
      screen(screen_),
      keepAlive(std::move(keepAlive_)),
      receiveBuffer(RECEIVE_BUFFER_SIZE) {
    // Only reserved, because its size is the number of bytes waiting to be sent. receiveBuffer has
    // its full size from the start, as the line writes straight into it.
    transmitBuffer.reserve(TRANSMIT_BUFFER_SIZE);
}

// Undoes one escape: 0x18 0x51 gives 0x11. A frame end comes back as FRAME_END_BASE plus its byte,
// and five CANs after the ZDLE as ZDLE_CANCEL; both lie outside 0 to 255, so callers can tell them
// from data.
int readZdleByte(ZmodemState& z, int ms) {
    int c = readByteTimed(z, ms);
    if (c != ZDLE) {
        return c;
    }
    int cans = 0;
    for (;;) {
        c = readByteTimed(z, ms);
        if (c != CAN) {
            break;
        }
        if (++cans == 5) {
            return ZDLE_CANCEL;
        }
    }
    if (c >= ZCRCE && c <= ZCRCW) {
        return FRAME_END_BASE + c;
    }
    if (c == NO_BYTE) {
        return NO_BYTE;
    }
    return c ^ 0x40;
}

bool inputPending(ZmodemState& z) {
    if (z.receiveRead < z.receiveEnd) {
        return true;
    }
    int n = z.line.read(z.receiveBuffer.data(), RECEIVE_BLOCK);
    if (n < 0) {
        z.carrierLost = true;
        z.transferAborted = true;
        return false;
    }
    z.receiveRead = 0;
    z.receiveEnd = n;
    return n > 0;
}

// Throws away the buffered bytes and what one read of up to `max` bytes brings; more may still be
// on its way.
void discardInput(ZmodemState& z, int max) {
    z.receiveRead = z.receiveEnd = 0;
    std::vector<char> scratch(static_cast<std::size_t>(max));
    // A line that closed shows at the next read that waits for something.
    z.line.read(scratch.data(), max);
}

bool isEscaped(std::uint8_t b, std::uint8_t escape) {
    return escapeTable(escape)[b];
}

void appendEscaped(std::string& out, std::uint8_t b, std::uint8_t escape) {
    if (isEscaped(b, escape)) {
        out += static_cast<char>(ZDLE);
        out += static_cast<char>(b ^ 0x40);
    } else {
        out += static_cast<char>(b);
    }
}

namespace {

// Writes the whole block, in pieces if the line takes it so. The time limit runs from the last
// piece taken, not from the start, so a slow line is not given up while it moves. A window close
// seen meanwhile only marks the abort; the block is still finished, so the close does not cut a
// frame.
void writeToLine(ZmodemState& z, std::string_view bytes) {
    std::int64_t progressMs = z.clock.nowMs();
    for (;;) {
        int n = z.line.writeNow(bytes);
        if (n < 0) {
            z.carrierLost = true;
            z.transferAborted = true;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        keepWindowAlive(z);
        if (bytes.empty()) {
            return;
        }
        std::int64_t now = z.clock.nowMs();
        if (n > 0) {
            progressMs = now;
        } else if (now - progressMs > FD_LINE_WRITE_LIMIT_MS) {
            // The line takes nothing: the peer is gone.
            z.transferAborted = true;
            return;
        }
        z.clock.idleUntilWritable(z.line.writableFd(), POLL_SLICE_MS);
    }
}

}  // namespace

void sendRaw(ZmodemState& z, std::string_view bytes) {
    // Subpackets still gathered belong before these bytes on the wire.
    flushSubpackets(z);
    writeToLine(z, bytes);
}

void sendHexHeader(ZmodemState& z, int type) {
    z.line.trace("Sende HDR " + std::to_string(type));
    // Written as two literals, since a B directly after \x18 would be read as a further hex digit.
    std::string out =
        "**\x18"
        "B";
    std::uint16_t crc = updateCrc16(static_cast<std::uint8_t>(type), 0);
    appendHex(out, static_cast<std::uint8_t>(type));
    for (std::uint8_t b : z.headerOut) {
        appendHex(out, b);
        crc = updateCrc16(b, crc);
    }
    // Two zero bytes finish the CRC in the form in which the receiver's run over data and CRC
    // comes to 0. The header is 20 characters long: 4 of prefix, 2 of type, 8 of header bytes, 4
    // of CRC, and CR LF.
    crc = updateCrc16(0, updateCrc16(0, crc));
    appendHex(out, static_cast<std::uint8_t>(crc >> 8));
    appendHex(out, static_cast<std::uint8_t>(crc & 0xFF));
    out += "\r\n";
    sendRaw(z, out);
}

void sendBinaryHeader(ZmodemState& z, int type) {
    z.line.trace("Sende HDR " + std::to_string(type));
    std::string out = "*\x18";
    auto t = static_cast<std::uint8_t>(type);
    if (z.crc32Mode) {
        out += static_cast<char>(ZBIN32);
        appendEscaped(out, t, z.escape);
        std::uint32_t crc = updateCrc32(t, CRC32_START);
        for (std::uint8_t b : z.headerOut) {
            appendEscaped(out, b, z.escape);
            crc = updateCrc32(b, crc);
        }
        crc = ~crc;
        for (int i = 0; i < 4; ++i) {
            appendEscaped(out, static_cast<std::uint8_t>(crc >> (8 * i)), z.escape);
        }
    } else {
        out += static_cast<char>(ZBIN);
        appendEscaped(out, t, z.escape);
        std::uint16_t crc = updateCrc16(t, 0);
        for (std::uint8_t b : z.headerOut) {
            appendEscaped(out, b, z.escape);
            crc = updateCrc16(b, crc);
        }
        crc = updateCrc16(0, updateCrc16(0, crc));
        appendEscaped(out, static_cast<std::uint8_t>(crc >> 8), z.escape);
        appendEscaped(out, static_cast<std::uint8_t>(crc & 0xFF), z.escape);
    }
    sendRaw(z, out);
}

namespace {

char* putEscapedBytes(char* p, const std::uint8_t* data, std::size_t size,
                      const EscapeTable& table) {
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t b = data[i];
        if (table[b]) {
            *p++ = static_cast<char>(ZDLE);
            *p++ = static_cast<char>(b ^ 0x40);
        } else {
            *p++ = static_cast<char>(b);
        }
    }
    return p;
}

// True when one of the eight bytes in `w` is escaped: 0x18, or 0x10, 0x11, 0x13 with
// or without the high bit, and the control characters `escape` names. Each test finds a
// zero byte of w XOR the pattern (a control character has neither 0x20 nor 0x40 set).
bool anyEscaped(std::uint64_t w, std::uint8_t escape) {
    constexpr std::uint64_t ONES = 0x0101010101010101;
    constexpr std::uint64_t HIGHS = 0x8080808080808080;
    auto hasZeroByte = [](std::uint64_t v) { return (v - ONES) & ~v & HIGHS; };
    std::uint64_t low7 = w & ~HIGHS;
    std::uint64_t found = hasZeroByte(w ^ (ONES * 0x18)) | hasZeroByte(low7 ^ (ONES * 0x10)) |
                          hasZeroByte(low7 ^ (ONES * 0x11)) | hasZeroByte(low7 ^ (ONES * 0x13));
    if ((escape & ESCCTL) != 0) {
        found |= hasZeroByte(w & (ONES * 0x60));
    } else if ((escape & ESC8) != 0) {
        found |= hasZeroByte((w & (ONES * 0xE0)) ^ HIGHS);
    }
    return found != 0;
}

// Escapes `size` bytes to `p`, which has room for twice as many; returns the new end.
// Eight bytes without an escaped one (four in five of random data) are copied at once.
char* putEscaped(char* p, const std::uint8_t* data, std::size_t size, std::uint8_t escape) {
    const EscapeTable& table = escapeTable(escape);
    for (; size >= 8; size -= 8, data += 8) {
        std::uint64_t w;
        std::memcpy(&w, data, 8);
        if (anyEscaped(w, escape)) {
            p = putEscapedBytes(p, data, 8, table);
        } else {
            std::memcpy(p, data, 8);
            p += 8;
        }
    }
    return putEscapedBytes(p, data, size, table);
}

// Waits while the line's transmit queue holds more than TX_QUEUE_HIGH bytes, until
// TX_QUEUE_LOW or fewer wait; the bytes drained per second are shown as the rate.
void drainTransmitQueue(ZmodemState& z) {
    int queued = z.line.outputPending();
    if (queued <= TX_QUEUE_HIGH) {
        return;
    }
    std::int64_t start = z.clock.nowMs();
    std::int64_t deadline = start + TX_DRAIN_LIMIT_MS;
    int left = queued;
    while (left > TX_QUEUE_LOW && !stopped(z)) {
        pollTransferWindow(z);
        if (!z.line.carrier()) {
            z.carrierLost = true;
            z.transferAborted = true;
            break;
        }
        if (z.clock.nowMs() > deadline) {
            // The queue does not move: the line is stuck.
            z.transferAborted = true;
            break;
        }
        z.clock.idle(POLL_SLICE_MS);
        left = z.line.outputPending();
    }
    double seconds = static_cast<double>(z.clock.nowMs() - start) / 1000.0;
    // A queue that fell from 6000 to 1000 bytes in 2 s shows 2500. If the clock has not moved
    // there is no rate, and no division by zero.
    if (seconds > 0) {
        int rate = static_cast<int>(std::min<double>((queued - left) / seconds, RATE_LIMIT));
        z.screen.show(ScreenLine::Rate, std::to_string(rate));
    }
}

// The bytes of the file sent per second since the transfer began; no time passed yet
// shows the limit.
void showSendRate(ZmodemState& z) {
    const double seconds = static_cast<double>(z.clock.nowMs() - z.beganMs) / 1000.0;
    const double rate = seconds > 0 ? static_cast<double>(z.filePosition) / seconds
                                    : static_cast<double>(RATE_LIMIT);
    z.screen.show(ScreenLine::Rate,
                  std::to_string(static_cast<int>(std::clamp<double>(rate, 0, RATE_LIMIT))));
}

}  // namespace

void appendSubpacket(ZmodemState& z, std::string_view data) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    std::uint8_t check[4];
    int checkSize = 0;
    if (z.crc32Mode) {
        std::uint32_t crc = ~updateCrc32(z.frameEnd, crc32Block(bytes, data.size(), CRC32_START));
        for (; checkSize < 4; ++checkSize) {
            check[checkSize] = static_cast<std::uint8_t>(crc >> (8 * checkSize));
        }
    } else {
        std::uint16_t crc = updateCrc16(z.frameEnd, crc16Block(bytes, data.size(), 0));
        crc = updateCrc16(0, updateCrc16(0, crc));
        check[checkSize++] = static_cast<std::uint8_t>(crc >> 8);
        check[checkSize++] = static_cast<std::uint8_t>(crc & 0xFF);
    }
    // Escaping at most doubles each byte; the frame end and the CRC add at most 10.
    std::string& out = z.transmitBuffer;
    std::size_t used = out.size();
    out.resize(used + 2 * data.size() + 10);
    char* p = putEscaped(out.data() + used, bytes, data.size(), z.escape);
    *p++ = static_cast<char>(ZDLE);
    *p++ = static_cast<char>(z.frameEnd);
    p = putEscaped(p, check, static_cast<std::size_t>(checkSize), z.escape);
    out.resize(static_cast<std::size_t>(p - out.data()));
}

void flushSubpackets(ZmodemState& z) {
    if (z.transmitBuffer.empty()) {
        return;
    }
    if (z.line.writeGather() == 0) {
        drainTransmitQueue(z);
    } else {
        showSendRate(z);
    }
    writeToLine(z, z.transmitBuffer);
    z.transmitBuffer.clear();
}

void sendSubpacket(ZmodemState& z, std::string_view data) {
    appendSubpacket(z, data);
    flushSubpackets(z);
}

// Hunts for ZPAD, ZDLE and a format byte and reads the header behind them. `pushback` is a byte
// already read, or negative for none. The result is the frame type or NO_BYTE; huntEnd then tells
// silence, too much noise and a damaged header apart. One damaged header ends the hunt, so trying
// again is up to the caller.
int receiveHeader(ZmodemState& z, int pushback) {
    z.frameType = NO_BYTE;
    z.huntEnd = HuntEnd::Silence;
    int cans = 0;
    int garbage = 0;
    for (;;) {
        int c = pushback;
        pushback = -1;
        if (c < 0) {
            c = readByteTimed(z, HUNT_SILENCE_MS);
        }
        if (c == NO_BYTE || stopped(z)) {
            return z.frameType;
        }
        // Only a byte that cannot start a header ends the hunt, so that giving up
        // never swallows the "*" of the header that comes next.
        if (c != ZPAD && ++garbage > HEADER_GARBAGE_LIMIT) {
            z.huntEnd = HuntEnd::Noise;
            return z.frameType;
        }
        if (c == CAN) {
            if (++cans == 5) {
                showStatus(z, "Userabbruch (Head)");
                waitSeconds(z, 1.0);
                z.transferAborted = true;
                return z.frameType;
            }
            continue;
        }
        cans = 0;
        if (c != ZPAD) {
            continue;
        }
        // Further pads are skipped, as a hex header starts with two. They count as garbage here,
        // so an endless run of them still ends the hunt.
        do {
            c = readByteTimed(z, HEADER_BYTE_MS);
        } while (c == ZPAD && ++garbage <= HEADER_GARBAGE_LIMIT);
        if (garbage > HEADER_GARBAGE_LIMIT) {
            z.huntEnd = HuntEnd::Noise;
            return z.frameType;
        }
        if (c == NO_BYTE || stopped(z)) {
            return z.frameType;
        }
        if (c != ZDLE) {
            pushback = c;
            continue;
        }
        int format = readByteTimed(z, HEADER_BYTE_MS);
        if (format == NO_BYTE || stopped(z)) {
            return z.frameType;
        }
        if (format == ZBIN || format == ZHEX || format == ZBIN32) {
            if (format == ZBIN) {
                receiveBinary16Body(z);
            } else if (format == ZHEX) {
                receiveHexBody(z);
            } else {
                receiveBinary32Body(z);
            }
            z.huntEnd = z.frameType == NO_BYTE ? HuntEnd::Damaged : HuntEnd::Header;
            z.line.trace("HDR GET: " + std::to_string(z.frameType));
            return z.frameType;
        }
        // Looked at again from the top, since it may be the ZPAD that starts a real header.
        pushback = format;
    }
}

namespace {

// The check over the stored data, the frame end and the received CRC bytes.
bool subpacketCrcMatches(const ZmodemState& z, const std::uint8_t* crcBytes, int count) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(z.subpacketBuffer.data());
    auto length = static_cast<std::size_t>(z.subpacketLength);
    auto checkCount = static_cast<std::size_t>(count);
    if (z.crc32Mode) {
        std::uint32_t crc = updateCrc32(z.frameEnd, crc32Block(data, length, CRC32_START));
        return crc32Block(crcBytes, checkCount, crc) == CRC32_RESIDUE;
    }
    std::uint16_t crc = updateCrc16(z.frameEnd, crc16Block(data, length, 0));
    return crc16Block(crcBytes, checkCount, crc) == 0;
}

}  // namespace

namespace {

// Decodes what the receive buffer holds into the subpacket: runs of plain bytes, and
// escapes whose second byte is there and is data (a line that escapes every control
// character has one every few bytes). Stops at a frame end, a cancel or an escape cut
// by the end of the buffer, which the byte-wise path takes. False when the subpacket
// outgrows its buffer.
bool decodeBuffered(ZmodemState& z) {
    const char* p = z.receiveBuffer.data() + z.receiveRead;
    const char* const end = z.receiveBuffer.data() + z.receiveEnd;
    char* out = z.subpacketBuffer.data() + z.subpacketLength;
    char* const outEnd = z.subpacketBuffer.data() + SUBPACKET_BUFFER_SIZE;
    bool fits = true;
    while (p < end) {
        const void* zdle = std::memchr(p, ZDLE, static_cast<std::size_t>(end - p));
        const char* runEnd = zdle != nullptr ? static_cast<const char*>(zdle) : end;
        if (runEnd - p > outEnd - out) {
            fits = false;
            break;
        }
        std::memcpy(out, p, static_cast<std::size_t>(runEnd - p));
        out += runEnd - p;
        p = runEnd;
        if (p + 1 >= end) {
            break;
        }
        const auto d = static_cast<std::uint8_t>(p[1]);
        if (d == CAN || (d >= ZCRCE && d <= ZCRCW)) {
            break;
        }
        if (out == outEnd) {
            fits = false;
            break;
        }
        *out++ = static_cast<char>(d ^ 0x40);
        p += 2;
    }
    z.receiveRead = static_cast<int>(p - z.receiveBuffer.data());
    z.subpacketLength = static_cast<int>(out - z.subpacketBuffer.data());
    return fits;
}

}  // namespace

void receiveSubpacket(ZmodemState& z) {
    z.subpacketOk = false;
    z.subpacketLength = 0;
    int timeouts = 0;
    auto store = [&z](int b) {
        if (z.subpacketLength >= SUBPACKET_BUFFER_SIZE) {
            return false;
        }
        z.subpacketBuffer[z.subpacketLength++] = static_cast<char>(b);
        return true;
    };
    for (;;) {
        if (!decodeBuffered(z)) {
            return;
        }
        int c = readByteTimed(z, SUBPACKET_BYTE_MS);
        if (c == NO_BYTE) {
            if (stopped(z)) {
                return;
            }
            ++timeouts;
            showError(z, "Timeout GD" + std::to_string(timeouts));
            if (timeouts >= SUBPACKET_TIMEOUTS) {
                return;
            }
            continue;
        }
        if (c != ZDLE) {
            if (!store(c)) {
                return;
            }
            continue;
        }
        int d = readByteTimed(z, SUBPACKET_ESCAPE_MS);
        if (d == CAN) {
            showError(z, "Userabbruch");
            z.transferAborted = true;
            return;
        }
        if (d == NO_BYTE) {
            if (stopped(z)) {
                return;
            }
            continue;
        }
        if (d < ZCRCE || d > ZCRCW) {
            if (!store(d ^ 0x40)) {
                return;
            }
            continue;
        }
        z.frameEnd = static_cast<std::uint8_t>(d);
        std::uint8_t crcBytes[4];
        int count = z.crc32Mode ? 4 : 2;
        bool complete = true;
        for (int i = 0; i < count && complete; ++i) {
            int b = readZdleByte(z, SUBPACKET_ESCAPE_MS);
            // A frame end or a cancel where a CRC byte belongs spoils the check as
            // much as a missing byte.
            complete = b >= 0 && b <= 255;
            crcBytes[i] = static_cast<std::uint8_t>(b);
        }
        if (!complete && !z.crc32Mode) {
            return;
        }
        z.subpacketOk = complete && subpacketCrcMatches(z, crcBytes, count);
        if (!z.subpacketOk) {
            showError(z, "Fehler im Header");
        }
        return;
    }
}

void putPosition(ZmodemState& z, std::uint64_t p) {
    for (int i = 0; i < 4; ++i) {
        // Low byte first, and only the low 32 bits: 0x100000005 goes out as 05 00 00 00.
        // positionNear() finds the upper part again.
        z.headerOut[i] = static_cast<std::uint8_t>(p >> (8 * i));
    }
}

std::uint32_t getPosition(const ZmodemState& z) {
    std::uint32_t p = 0;
    for (int i = 3; i >= 0; --i) {
        p = (p << 8) | z.headerIn[i];
    }
    return p;
}

std::uint64_t positionNear(std::uint32_t wire, std::uint64_t reference) {
    constexpr std::uint64_t SPAN = std::uint64_t{1} << 32;
    // Takes the upper half from the reference and moves by 4 GiB if that comes nearer. Reference
    // 0x100000010 and wire 0xFFFFFFF0 first give 0x1FFFFFFF0, more than 2 GiB ahead, so the result
    // is 0xFFFFFFF0, 32 bytes behind the reference.
    std::uint64_t candidate = (reference & ~(SPAN - 1)) | wire;
    // The last condition of this test and of the next keeps the shift from going below 0 or past
    // 64 bits.
    if (candidate > reference && candidate - reference > SPAN / 2 && candidate >= SPAN) {
        return candidate - SPAN;
    }
    if (candidate < reference && reference - candidate > SPAN / 2 &&
        candidate <= UINT64_MAX - SPAN) {
        return candidate + SPAN;
    }
    return candidate;
}

void sendCancel(ZmodemState& z) {
    // Ten are twice the five in a row that end the hunt in receiveHeader().
    std::string cancel(CANCEL_LENGTH, static_cast<char>(CAN));
    cancel.append(CANCEL_LENGTH, '\b');
    sendRaw(z, cancel);
}

void zmodemBegin(ZmodemState& z, bool receiving) {
    z.userAbort = 0;
    z.transferAborted = false;
    z.carrierLost = false;
    z.filePosition = 0;
    z.transferLength = 0;
    z.receiveRead = z.receiveEnd = 0;
    z.beganMs = z.clock.nowMs();
    z.screen.open(std::string(receiving ? "Empfange" : "Sende") +
                  " via ZModem (Abbruch=Closegadget)");
    showCrcMode(z);
    z.screen.show(ScreenLine::Rate, "0");
}

void zmodemEnd(ZmodemState& z) {
    callPause(z, 2.0);
    z.transferFailed = (z.userAbort != 0 || z.transferAborted) ? 1 : 0;
}

// True means that the transfer is to stop, which keepAlive reports by returning true; an empty
// keepAlive counts as no wish to stop.
bool pollTransferWindow(ZmodemState& z) {
    z.windowPolledMs = z.clock.nowMs();
    if (!z.keepAlive || !z.keepAlive()) {
        return false;
    }
    if (z.userAbort == 0) {
        // Set before the waiting, because waitSeconds() calls back here: the nested call finds the
        // abort noted and does not wait again.
        z.userAbort = 1;
        showStatus(z, "Sysopabbruch");
        waitSeconds(z, 1.0);
    }
    return true;
}

void keepWindowAlive(ZmodemState& z) {
    if (z.clock.nowMs() - z.windowPolledMs >= WINDOW_POLL_MS) {
        pollTransferWindow(z);
    }
}

namespace {

// A peer that is reading takes our last bytes within microseconds: asking again a few
// times before sleeping spares a whole slice for each file of a batch.
bool sentSoon(ZmodemState& z) {
    for (int i = 0; i < DRY_READ_RETRIES; ++i) {
        std::this_thread::yield();
        if (z.line.socketUnsent() == 0) {
            return true;
        }
    }
    return false;
}

// How a pause may end before its time on a socket line.
enum class PauseEnd { Never, AnswerOrQuiet, Sent };

void pause(ZmodemState& z, double seconds, PauseEnd early) {
    const std::int64_t start = z.clock.nowMs();
    std::int64_t deadline = start + std::llround(seconds * 1000.0);
    for (;;) {
        if (pollTransferWindow(z)) {
            return;
        }
        std::int64_t now = z.clock.nowMs();
        if (now >= deadline) {
            return;
        }
        // Input already in the receive buffer counts as the peer's answer.
        if ((early == PauseEnd::Sent && z.line.unconfirmedOutput() == 0) ||
            (early == PauseEnd::AnswerOrQuiet &&
             socketPauseDone(z.line, z.receiveRead < z.receiveEnd, now - start))) {
            return;
        }
        if (early == PauseEnd::Sent && z.line.socketUnsent() > 0 && sentSoon(z)) {
            return;
        }
        z.clock.idle(static_cast<int>(std::min<std::int64_t>(POLL_SLICE_MS, deadline - now)));
    }
}

}  // namespace

void waitSeconds(ZmodemState& z, double seconds) {
    pause(z, seconds, PauseEnd::Never);
}

void callPause(ZmodemState& z, double seconds) {
    pause(z, seconds, PauseEnd::AnswerOrQuiet);
}

void sentPause(ZmodemState& z, double seconds) {
    pause(z, seconds, PauseEnd::Sent);
}

void showStatus(ZmodemState& z, std::string_view text) {
    z.screen.show(ScreenLine::Status, padded(text, STATUS_WIDTH));
}

void showError(ZmodemState& z, std::string_view text) {
    z.screen.show(ScreenLine::Error, padded(text, STATUS_WIDTH));
}

void showCrcMode(ZmodemState& z) {
    z.screen.show(ScreenLine::BlockCheck, z.crc32Mode ? "CRC-32" : "CRC-16");
}

}  // namespace lv
