// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ZModem send: the point's outgoing files to the box, streamed in 1024-byte subpackets.

#include <string>
#include <vector>

#include "netcall/zmodem_frame.h"

namespace lv {

inline constexpr int SEND_BLOCK = 1024;
// At most this much goes out beyond what the receiver has confirmed; every ACK_SPACING
// bytes a subpacket asks for its confirmation (ZCRCQ).
inline constexpr std::uint64_t SEND_WINDOW = 64 * 1024;
inline constexpr std::uint64_t ACK_SPACING = SEND_WINDOW / 4;
// How long a full window waits for a confirmation before the stream goes on from the
// last one.
inline constexpr int WINDOW_WAIT_MS = 2000;
// Header timeouts while a file starts (this many abort) and while it ends (more than
// this abort); ZEOF is sent at most EOF_TRIES - 1 times.
inline constexpr int START_TIMEOUTS = 6;
inline constexpr int END_TIMEOUTS = 8;
inline constexpr int EOF_TRIES = 10;
inline constexpr int EOF_HEADERS = 5;    // headers read after each ZEOF
inline constexpr int ZFIN_HEADERS = 10;  // headers read after ZFIN
// Headers while a file starts that neither skip nor position it (ZRINIT repeated,
// ZACK, others); more abort, so that a receiver cannot keep the sender offering.
inline constexpr int START_HEADER_LIMIT = 20;
// A ZRINIT after the file information went out is answered with the file information
// again only when nothing else follows within this time.
inline constexpr int ZRINIT_FOLLOW_MS = 500;

// Sends the files (paths) in order; a file is announced under its bare name. Returns
// transferFailed (0 success, 1 failure). Files the receiver skipped are listed in
// `skipped` when given.
int zmodemSendBatch(ZmodemState& z, const std::vector<std::string>& files,
                    std::vector<std::string>* skipped = nullptr);

}  // namespace lv
