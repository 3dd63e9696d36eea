// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Janus and Janus2 login: answers the box's prompts, gives the password, waits while
// the box packs, and hand-shakes with NAK and ACK until the box is ready for ZModem.

#include <cstdint>
#include <functional>
#include <string>

#include "netcall/call_state.h"
#include "netcall/line.h"
#include "settings/settings.h"

namespace lv {

inline constexpr int LOGIN_FORMAT_JANUS = 0;
inline constexpr int LOGIN_FORMAT_JANUS2 = 1;

inline constexpr char CHAR_NAK = 0x15;
inline constexpr char CHAR_ACK = 0x06;
inline constexpr char CHAR_CAN = 0x18;

// Time a prompt wait gets to recognise a prompt.
inline constexpr int PROMPT_WAIT_MS = 10'000;
// Waits in a row without a known prompt before the login gives up.
inline constexpr int PROMPT_MISSES_MAX = 6;
// Time the box gets to pack the point's data and send NAK after the password.
inline constexpr int PACKING_WAIT_MS = 720'000;
// Time one round of the NAK/ACK exchange gets.
inline constexpr int HANDSHAKE_ROUND_MS = 10'000;
// Rounds of the NAK/ACK exchange after the first NAK: a box that keeps the line without
// ever sending ACK holds the call no longer than this many rounds (2 minutes at most).
inline constexpr int HANDSHAKE_ROUNDS_MAX = 12;
// Of the text collected in one prompt wait, only this much of the tail is kept.
inline constexpr std::size_t PROMPT_TEXT_LIMIT = 4096;

// The failure of a login that never got the box ready.
inline constexpr const char* LOGIN_FAILED_TEXT = "Login fehlgeschlagen";

struct LoginSettings {
    int loginFormat = LOGIN_FORMAT_JANUS;
    std::uint32_t loginFlags = 0;  // LOGIN_ABORT_FRONTDOOR: ESC ESC, LOGIN_ABORT_LOGIN_TEXT: CAN
    std::string pointName;
    std::string boxPassword;  // never printed, logged or traced
    int exchangeChoice = 0;   // Janus2: 0 all, 1 boards only, 2 personal mail only
};

// The login's values from the point data; `exchangeChoice` is the call's Janus2 choice.
LoginSettings loginSettingsFrom(const PointData& point, int exchangeChoice);

enum class LoginResult {
    Transferred,  // the box was ready: the transfer ran
    NoPassword,   // no password prompt came (misses or carrier lost)
    NoNak,        // no NAK after the password (ACK first, timeout, carrier lost)
    NoAck,        // the NAK/ACK exchange ran out of time
    Stopped,      // the user closed the status window
};

// Prompt codes of waitForPrompt.
enum PromptCode : int {
    PROMPT_NONE = 0,
    PROMPT_USERNAME = 1,
    PROMPT_LOGIN = 2,
    PROMPT_SYSTEMNAME = 3,
    PROMPT_PASSWORD = 4,
};

// Runs the login on a standing connection. When the box is ready, `transfer` runs
// (the call's ZModem exchange) and the login ends. Any other outcome sets callError,
// writes LOGIN_FAILED_TEXT to the protocol and leaves it in callErrorText, or
// "Userabbruch" when the user closed the status window (every wait here ends on that).
LoginResult runJanusLogin(CallContext& ctx, Line& line, const LoginSettings& settings,
                          const std::function<void()>& transfer);

// Waits up to PROMPT_WAIT_MS for a known prompt in what the box sends, case-insensitive;
// ends early when the carrier is lost or the status window is closed.
int waitForPrompt(CallContext& ctx, Line& line);

// Reads the box's output until NAK or ACK arrives, `deadline` passes, the carrier is
// lost or the status window is closed. Returns the last character read (empty when
// none).
std::string waitForNakOrAck(CallContext& ctx, Line& line, std::int64_t deadline);

}  // namespace lv
