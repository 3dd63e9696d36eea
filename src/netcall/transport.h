// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modem side of a call as one interface: a serial port with a Hayes modem, or the
// built-in TCP modem. The login and ZModem see it as a Line; the dialing and the hang-up
// also open, close and flush it.

#include <memory>
#include <string_view>

#include "netcall/line.h"

namespace lv {

class Transport : public Line {
  public:
    // Opens the port: 8 data bits, no parity, 1 stop bit at `baud`, RTS/CTS handshaking
    // when asked; DTR and RTS are raised. False when the port cannot be opened.
    virtual bool open(long baud, bool rtsCts) = 0;
    // Closes the port; a serial port drops DTR, the TCP modem ends its connection.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Discards what waits to be read and, where the port allows, what waits to be sent.
    virtual void flushQueues() = 0;
    // True when closing the port ends the connection at once (a socket): there is no DTR
    // to drop and no modem to take escape sequences.
    virtual bool closingHangsUp() const { return false; }
};

// The transport the `comPort` setting names: "TCP" is the built-in TCP modem, "TELNET"
// the same modem speaking telnet on its connection, "COM1" to
// "COM9" are /dev/ttyS0 to /dev/ttyS8, a value starting with '/' is a device path (a USB
// adapter, a pty). Anything else gives a transport that never opens.
std::unique_ptr<Transport> makeTransport(std::string_view comPort);

}  // namespace lv
