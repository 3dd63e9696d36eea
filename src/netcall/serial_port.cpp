// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cstdlib>
#include <iterator>

namespace lv {

namespace {

struct BaudEntry {
    long baud;
    speed_t speed;
};

constexpr BaudEntry BAUD_TABLE[] = {
    {300, B300},       {1200, B1200},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};
static_assert(std::size(BAUD_TABLE) == 12);

// termios only knows the standard rates: a rate such as 56000 or 128000 (offered by the
// settings dialog) takes the nearest one.
speed_t speedFor(long baud) {
    const BaudEntry* best = &BAUD_TABLE[0];
    for (const BaudEntry& e : BAUD_TABLE) {
        if (std::labs(e.baud - baud) < std::labs(best->baud - baud)) {
            best = &e;
        }
    }
    return best->speed;
}

}  // namespace

std::string serialDevicePath(std::string_view comPort) {
    if (!comPort.empty() && comPort.front() == '/') {
        return std::string(comPort);
    }
    // The port number is characters 4 and 5 of the name: COM1 is the first port.
    if (comPort.size() < 4 || comPort.size() > 5 || comPort.substr(0, 3) != "COM") {
        return {};
    }
    int number = 0;
    for (char c : comPort.substr(3)) {
        if (c < '0' || c > '9') {
            return {};
        }
        number = number * 10 + (c - '0');
    }
    if (number < 1) {
        return {};
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

bool SerialPort::open(long baud, bool rtsCts) {
    close();
    int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    termios t{};
    if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
        ::close(fd);
        return false;
    }
    cfmakeraw(&t);
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    // CLOCAL: reads never block on a missing carrier, which is read from DCD instead.
    // HUPCL: the last close drops DTR, which makes the modem hang up.
    t.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
    if (rtsCts) {
        t.c_cflag |= CRTSCTS;
    }
    // VMIN 1 with O_NONBLOCK: an empty queue reads as EAGAIN, so that a read of 0 bytes
    // only ever means the line is gone.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    speed_t speed = speedFor(baud);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        ::close(fd);
        return false;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &lines);  // a pty has no modem lines; nothing to raise there
    fd_ = fd;
    line_ = std::make_unique<FdLine>(fd_);
    return true;
}

void SerialPort::close() {
    if (fd_ < 0) {
        return;
    }
    int lines = TIOCM_DTR;
    ioctl(fd_, TIOCMBIC, &lines);
    line_.reset();
    ::close(fd_);
    fd_ = -1;
}

void SerialPort::flushQueues() {
    if (fd_ >= 0) {
        tcflush(fd_, TCIOFLUSH);
    }
}

bool SerialPort::write(std::string_view bytes) {
    return line_ && line_->write(bytes);
}

int SerialPort::writeNow(std::string_view bytes) {
    return line_ ? line_->writeNow(bytes) : -1;
}

int SerialPort::read(char* buffer, int max) {
    return line_ ? line_->read(buffer, max) : -1;
}

bool SerialPort::carrier() {
    if (fd_ < 0) {
        return false;
    }
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) == 0) {
        return (bits & TIOCM_CAR) != 0;
    }
    pollfd p{fd_, 0, 0};
    if (poll(&p, 1, 0) < 0) {
        return false;
    }
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

int SerialPort::outputPending() {
    return line_ ? line_->outputPending() : 0;
}

}  // namespace lv
