// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A listening TCP socket on 127.0.0.1 at a free port, for a box the point calls.

namespace lv::test {

// The socket's descriptor (the caller closes it; a program started meanwhile inherits
// it); its port goes to `port`. Throws when no socket can be made.
int listenOnLoopback(int& port);

}  // namespace lv::test
