// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/transport.h"

#include <string>

#include "netcall/serial_port.h"
#include "netcall/tcp_modem.h"

namespace lv {

namespace {

// The port of a `comPort` value that names no device: it never opens.
class ClosedPort final : public Transport {
  public:
    bool open(long, bool) override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
    void flushQueues() override {}
    bool write(std::string_view) override { return false; }
    // Returning -1 rather than 0 reports a line that is gone, so a polling loop can stop at once
    // instead of waiting out its time limit.
    int read(char*, int) override { return -1; }
    bool carrier() override { return false; }
};

}  // namespace

std::unique_ptr<Transport> makeTransport(std::string_view comPort) {
    // The match is exact and case-sensitive: "tcp" falls through to serialDevicePath.
    if (comPort == "TCP") {
        return std::make_unique<TcpModem>();
    }
    if (comPort == "TELNET") {
        return std::make_unique<TcpModem>(TcpModem::Online::Telnet);
    }
    std::string path = serialDevicePath(comPort);
    // The result is never null; a value without a device path shows up as a failed open().
    if (path.empty()) {
        return std::make_unique<ClosedPort>();
    }
    return std::make_unique<SerialPort>(std::move(path));
}

}  // namespace lv
