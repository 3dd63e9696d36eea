// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A serial port on termios. Carrier is the DCD line; on a pty, which has no modem lines,
// it is the other side being open.

#include <memory>
#include <string>

#include "netcall/transport.h"

namespace lv {

class SerialPort final : public Transport {
  public:
    explicit SerialPort(std::string devicePath) : path_(std::move(devicePath)) {}
    ~SerialPort() override { close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    bool open(long baud, bool rtsCts) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    void flushQueues() override;

    bool write(std::string_view bytes) override;
    int writeNow(std::string_view bytes) override;
    int read(char* buffer, int max) override;
    bool carrier() override;
    int outputPending() override;
    int readableFd() override { return fd_; }
    int writableFd() override { return fd_; }

  private:
    std::string path_;
    int fd_ = -1;
    std::unique_ptr<FdLine> line_;
};

// The device of a `comPort` value: "COMn" gives /dev/ttyS<n-1>, a path starting with '/'
// is taken as it is; empty for anything else.
std::string serialDevicePath(std::string_view comPort);

}  // namespace lv
