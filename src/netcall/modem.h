// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modem side of a net call: opening the port, the character operations the login
// and the dialing use, Hayes dialing with redials and a dial pause, and the hang-up.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "netcall/call_state.h"
#include "netcall/transport.h"
#include "settings/settings.h"

namespace lv {

// The settings the modem side reads. Taken from the point data at the start of a call,
// so a call works with the values it started with.
struct ModemSettings {
    std::string comPort;
    long baudRate = 0;
    std::uint32_t modemFlags = 0;
    std::string modemInit;
    std::string dialCommand;
    std::string phoneNumber;  // one number or several separated by '|'
    int dialAttempts = 0;     // redials after the first attempt
    int dialPause = 0;        // seconds between attempts
    // The calling party number of an ISDN call; may be empty.
    std::string ownIsdnNumber;
};

// The copies a call takes of the point data.
ModemSettings modemSettingsFrom(const PointData& point);

struct Modem {
    ModemSettings settings;
    // The open port; empty when the port is not open.
    std::unique_ptr<Transport> port;
    // The last line read from the modem, without CR and LF.
    std::string modemLine;
    // Which of several phone numbers is dialed next; kept from call to call.
    int phoneIndex = 0;
    // Deadline of the current wait; shared with the login.
    std::int64_t callDeadline = 0;
    // The echo of the modem's output has an unfinished line in the status window.
    bool echoLineOpen = false;
    // The number of the last CAPI message put; numbers go on from call to call.
    std::uint16_t capiMessageNumber = 0;
};

// One read of a modem line takes at most this many characters, so a modem that never
// ends a line (or sends nothing but line ends) cannot hold the read forever.
inline constexpr std::size_t MODEM_LINE_LIMIT = 256;
// A read of a modem line ends after this much silence.
inline constexpr int MODEM_SILENCE_MS = 5'000;
// Time the modem gets to answer the init string with "OK".
inline constexpr int MODEM_INIT_WAIT_MS = 10'000;
// Time a dial attempt gets to bring a result.
inline constexpr int MODEM_DIAL_WAIT_MS = 150'000;
// Escape cycles ("+++", "ATH") of a hang-up while the carrier stays; afterwards the port
// is left to be closed, which drops DTR.
inline constexpr int HANGUP_ESCAPE_CYCLES_MAX = 3;
// The character of the escape cycle: the Hayes escape "+++".
inline constexpr char HANGUP_ESCAPE_CHAR = '+';

// Opens the port `comPort` names at `baud`. On failure shows the box
// "<comPort> konnte nicht geöffnet werden, kein Modem angeschlossen?" and leaves the
// port closed.
bool openComPort(CallContext& ctx, Modem& modem, long baud);
void closeComPort(Modem& modem);

// The character operations on an open line. sendText does not look at the result;
// receiveChar gives one character or the empty text (a NUL byte is dropped).
void sendText(Line& line, std::string_view text);
std::string receiveChar(Line& line);
bool carrierLost(Line& line);

// The same on the modem's port; a closed port has lost its carrier.
void sendText(Modem& modem, std::string_view text);
std::string receiveChar(Modem& modem);
bool carrierLost(Modem& modem);
void flushQueues(Modem& modem);

// Reads one line into modem.modemLine: until CR ends a line of at least 2 characters,
// MODEM_SILENCE_MS pass without a character, MODEM_LINE_LIMIT characters were read, or the
// user asks to stop (escapeRequest). The modem's output is echoed into the status
// window.
void readModemLine(CallContext& ctx, Modem& modem);

// Initialises the modem and dials until connected, given up or stopped by the user.
// True when connected; otherwise callErrorText tells why ("Userabbruch",
// "Wahlversuche abgelaufen und kein Connect", or CAPI that could not be started again for
// a redial).
bool dialBox(CallContext& ctx, Modem& modem);

// The number of a '|'-separated list that phoneIndex points at; the index moves on and
// wraps to the first number.
std::string nextPhoneNumber(Modem& modem, std::string_view list);

// The characters '0' to '9' of the text, in order.
std::string digitsOnly(std::string_view text);

// Ends the connection: closes and reopens the port (DTR drops), then escape cycles and
// "ATH" while the carrier stays, at most HANGUP_ESCAPE_CYCLES_MAX of them. On a port that
// closingHangsUp (a socket) the close alone is the hang-up, without pauses. The port is
// open afterwards.
void hangUp(CallContext& ctx, Modem& modem);

}  // namespace lv
