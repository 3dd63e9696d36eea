// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The byte line between the point and the box: a serial port, a TCP modem connection or
// an ISDN channel. The net call's protocols (login, ZModem) read and write through it
// and do their own waiting on the Clock, so every read here returns at once.

#include <cstdint>
#include <string_view>

namespace lv {

class Line {
  public:
    virtual ~Line() = default;
    // Sends all bytes (they may still sit in the transmit queue afterwards); false when
    // the line is gone.
    virtual bool write(std::string_view bytes) = 0;
    // Sends as many of `bytes` as the line takes at once and returns their count (0 when
    // it takes none just now), -1 when the line is gone; for a caller that keeps the
    // window alive while the line is full. The default waits as write() does.
    virtual int writeNow(std::string_view bytes) {
        return write(bytes) ? static_cast<int>(bytes.size()) : -1;
    }
    // A descriptor that turns writable when the line takes bytes again; -1 when none.
    virtual int writableFd() { return -1; }
    // Copies up to `max` bytes that have already arrived into `buffer` without waiting.
    // Returns their count, 0 when nothing is there, -1 when the line is closed.
    virtual int read(char* buffer, int max) = 0;
    // True while the connection stands (DCD on a serial port, an open socket).
    virtual bool carrier() = 0;
    // Bytes written but not yet on the wire (the serial transmit queue); 0 when unknown.
    virtual int outputPending() { return 0; }
    // How many bytes of ZModem subpackets may be gathered into one write. 0: one write
    // per subpacket, for a line whose transmit queue is drained before each write.
    virtual int writeGather() { return 0; }
    // A descriptor that turns readable when bytes arrive, for waits that end early on
    // input; -1 when there is none.
    virtual int readableFd() { return -1; }
    // Notes a step of the protocol on the line in the line's trace, when it keeps one
    // (the ISDN line); the others ignore it.
    virtual void trace(std::string_view) {}
    // On a socket line: the bytes written that the peer has not yet taken (SIOCOUTQ).
    // -1 on any other line (serial, modem, ISDN).
    virtual int socketUnsent() { return -1; }
    // For the call's pauses: what of our output the other end has not yet taken, so that
    // a pause can end once it has left; a socket's socketUnsent, an ISDN channel's blocks
    // without DATA_B3_CONF. -1 on a serial line or a modem, whose pauses are kept whole.
    virtual int unconfirmedOutput() { return socketUnsent(); }
    // True when bytes from the other end wait to be taken (or the other end has closed),
    // without reading them. The default looks at readableFd.
    virtual bool inputWaiting();
    // False on a line that does not carry every byte value as it is (telnet without
    // binary mode): a transfer on it has its control characters escaped both ways.
    virtual bool eightBitClean() { return true; }
};

// A Line on file descriptors: a socket, a pty or a pair of pipes. The descriptors stay
// owned by the caller. A write waits for the descriptor to take the bytes, at most
// FD_LINE_WRITE_LIMIT_MS without progress. outputPending counts a terminal's transmit
// queue and is 0 for anything else; anything else (a socket, a pipe) gathers up to
// FD_LINE_GATHER bytes of subpackets into one write, as its own buffer is far larger.
class FdLine : public Line {
  public:
    FdLine(int readFd, int writeFd);
    explicit FdLine(int fd) : FdLine(fd, fd) {}

    bool write(std::string_view bytes) override;
    int writeNow(std::string_view bytes) override;
    int read(char* buffer, int max) override;
    bool carrier() override { return open_; }
    int outputPending() override;
    int writeGather() override;
    int readableFd() override { return readFd_; }
    int writableFd() override { return writeFd_; }
    int socketUnsent() override;

  private:
    int readFd_;
    int writeFd_;
    bool terminal_;
    bool socket_;
    bool open_ = true;
};

// A fixed pause of the call lets a modem line drain and the box's programs start. On a
// socket or ISDN line it has done so once nothing of ours is untaken (unconfirmedOutput 0)
// and the peer's bytes wait to be read (`inputBuffered`: in a reader's own buffer), or
// the line has stayed quiet for SOCKET_QUIET_MS; or at once when the line is gone. This
// tells whether a pause that began `elapsedMs` ago may end. Always false on other lines.
inline constexpr int SOCKET_QUIET_MS = 25;
bool socketPauseDone(Line& line, bool inputBuffered, std::int64_t elapsedMs);

// A write that makes no progress for this long means the peer is gone.
inline constexpr int FD_LINE_WRITE_LIMIT_MS = 30'000;
inline constexpr int FD_LINE_GATHER = 32 * 1024;

}  // namespace lv
