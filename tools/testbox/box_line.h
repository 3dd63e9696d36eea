// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The box's end of the line to the point, with the faults a test asks for: corrupted
// bytes at a seeded rate and a line that drops after a number of bytes. The faults hit
// everything the box sends. A telnet line speaks telnet's server side beneath: the
// faults hit the data, the telnet commands pass as a socket carries them.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "netcall/telnet.h"

namespace lv::testbox {

struct Faults {
    double corruptRate = 0.0;  // chance of each box byte to be garbled, 0..1
    std::uint32_t seed = 1;
    std::int64_t dropAfter = -1;  // the line drops after this many box bytes; -1 never
};

class BoxLine {
  public:
    BoxLine(int fd, const Faults& faults, bool telnet = false);

    // Sends bytes to the point, through the faults; false once the line is gone.
    bool send(std::string_view bytes);
    // Waits up to `ms` for bytes from the point and appends them to `into`. Returns
    // false when the line is gone (the point hung up, or the line was dropped).
    bool receive(std::string& into, int ms);
    // While on, and while the point lets a telnet line's ECHO stand, what the point types
    // is sent back as a login echoes it: printable bytes, CR as a line end.
    void setEcho(bool on) { echo_ = on; }
    bool up() const { return up_; }
    void hangUp();
    int fd() const { return fd_; }

  private:
    bool sendWire(std::string_view bytes);

    int fd_;
    Faults faults_;
    std::mt19937 random_;
    std::int64_t sent_ = 0;
    bool up_ = true;
    bool echo_ = false;
    std::unique_ptr<TelnetCodec> telnet_;
};

}  // namespace lv::testbox
