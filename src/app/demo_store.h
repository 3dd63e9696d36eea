// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small store to look at: a buffer with a few boards, threads, quotes of several
// levels, umlauts in the DOS code page and a binary message, sorted into the active box.

#include "app/app.h"
#include "zconnect/sort.h"

namespace lv {

// The demo buffer's bytes (ZConnect, CP437), dated `eda` (YYYYMMDDhhmmss + zone).
std::string demoBuffer(const std::string& eda);

// Writes the demo buffer to temp/ and sorts it into the active box through importBuffer.
ImportResult fillDemoStore(App& app);

}  // namespace lv
