// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A virtual clock for net calls to a box that is a real process (the test box).

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "app/app.h"
#include "netcall/capi_transport.h"
#include "netcall/tcp_modem.h"
#include "platform/clock.h"

namespace lv::test {

// A virtual clock for calls to a box that is a real process: an idle step first gives
// the box up to a millisecond to answer on the connection, when there is one, so the
// point never runs far ahead of it. Without a connection (packing, sorting) time just
// moves on, as fast as the polls of a running packer come; so the time the point spent
// with a connection is counted apart.
class BoxClock final : public Clock {
  public:
    explicit BoxClock(std::function<int()> descriptor) : descriptor_(std::move(descriptor)) {}
    std::int64_t nowMs() override { return now_; }
    void idle(int ms) override { wait(POLLIN, ms); }
    // A write that waits for room gives the box the same millisecond to read.
    void idleUntilWritable(int, int ms) override { wait(POLLOUT, ms); }
    std::int64_t connectedMs() const { return connectedMs_; }

  private:
    void wait(short event, int ms) {
        const int step = ms > 0 ? ms : 1;
        const int fd = descriptor_();
        if (fd >= 0) {
            pollfd p{fd, event, 0};
            poll(&p, 1, std::min(ms, 1));
            connectedMs_ += step;
        }
        now_ += step;
    }

    std::function<int()> descriptor_;
    std::int64_t now_ = 1'000'000;
    std::int64_t connectedMs_ = 0;
};

// The descriptor the call's line reads from: the TCP modem's socket, or over ISDN the
// CAPI library's descriptor; -1 when there is none.
inline int connectionOf(const App& app) {
    const auto* tcp = dynamic_cast<const TcpModem*>(app.modem.port.get());
    if (tcp != nullptr) {
        return tcp->socketDescriptor();
    }
    // Over ISDN: the CAPI library's descriptor, which turns readable with a message.
    auto* capi = dynamic_cast<CapiTransport*>(app.modem.port.get());
    return capi != nullptr ? capi->readableFd() : -1;
}

}  // namespace lv::test
