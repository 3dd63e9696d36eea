// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/modem.h"

#include <string>

#include "netcall/capi_call.h"
#include "netcall/status_window.h"
#include "netcall/wait.h"
#include "platform/encoding.h"
#include "system/frame.h"

namespace lv {

namespace {

// Dials a box through a Hayes-style modem or CAPI, repeats failed attempts after a pause, and
// hangs up again. In modem mode, commands go out through sendText and replies come back through
// readModemLine, which leaves each one in modem.modemLine for the dial and initialisation loops to
// judge. A user's wish to stop travels through ctx.call.escapeRequest, which dialBox clears at its
// start and tests after each attempt. A port must be open before dialBox runs, since it uses
// modem.port directly.
constexpr char CR = '\r';
constexpr char LF = '\n';

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The modem's output as it comes, a line of the window per line of output (the CR LF
// around a Hayes response makes no empty lines).
void echo(Ui& ui, Modem& modem, char c) {
    if (c == CR || c == LF) {
        if (modem.echoLineOpen) {
            print(ui, "", true);
            modem.echoLineOpen = false;
        }
        return;
    }
    print(ui, oemToUtf8(std::string_view(&c, 1)), false);
    modem.echoLineOpen = true;
}

// A dial result that ends the attempt without a connection.
bool attemptFailed(std::string_view line) {
    // "OK" and "RING" must match the whole line, while the others match by their beginning, so
    // "NO" covers both "NO CARRIER" and "NO DIALTONE".
    return startsWith(line, "BUSY") || line == "RING" || line == "OK" || startsWith(line, "NO") ||
           startsWith(line, "DIAL") || startsWith(line, "DELAY");
}

// The user asks to stop with the Escape key or the status window's close button.
void noteEscape(CallContext& ctx) {
    CallState& call = ctx.call;
    // Once ESC is stored no further key is fetched, because a later key would overwrite the
    // request.
    if (call.escapeRequest != CHAR_ESC) {
        call.escapeRequest = takeLastKey(call);
    }
    if (statusWindowClosed(ctx.ui)) {
        call.escapeRequest = CHAR_ESC;
    }
}

bool escapeRequested(const CallContext& ctx) {
    return ctx.call.escapeRequest == CHAR_ESC;
}

bool initialiseModem(CallContext& ctx, Modem& modem) {
    const std::string& init = modem.settings.modemInit;
    // With no init string there is nothing to wait for, and that counts as success.
    if (init.empty()) {
        return true;
    }
    flushQueues(modem);
    sendText(modem, init + CR);
    modem.callDeadline = deadlineIn(ctx, MODEM_INIT_WAIT_MS);
    print(ctx.ui, "Initialisiere...");
    // A modem that gives no "OK" in time is dialed anyway.
    do {
        ctx.ui.processEvents();
        readModemLine(ctx, modem);
    } while (modem.modemLine != "OK" && !passed(ctx, modem.callDeadline));
    return modem.modemLine == "OK";
}

// One dial attempt; true when connected.
bool dialOnce(CallContext& ctx, Modem& modem) {
    // Leftover input must not be taken for the answer to this dial command: a late "OK" from the
    // initialisation would end the attempt as failed.
    flushQueues(modem);
    // nextPhoneNumber advances with each call, so successive attempts work through the list of
    // numbers.
    sendText(modem, modem.settings.dialCommand + " " +
                        nextPhoneNumber(modem, modem.settings.phoneNumber) + CR);
    modem.callDeadline = deadlineIn(ctx, MODEM_DIAL_WAIT_MS);
    bool connected = false;
    do {
        ctx.ui.processEvents();
        readModemLine(ctx, modem);
        if (escapeRequested(ctx)) {
            break;
        }
        const std::string& line = modem.modemLine;
        // Matching only the beginning accepts replies such as "CONNECT 9600" as well as a bare
        // "CONNECT".
        if (startsWith(line, "CONNECT")) {
            connected = true;  // the speed that follows does not matter
        } else if (!line.empty() && attemptFailed(line)) {
            // Without a dial tone the modem may still be off hook: put it back first.
            if (line == "NO DIALTONE") {
                flushQueues(modem);
                sendText(modem, std::string("ATH") + CR);
            }
            break;
        }
        noteEscape(ctx);
        if (escapeRequested(ctx)) {
            break;
        }
    } while (!passed(ctx, modem.callDeadline) && !connected);
    return connected;
}

// The pause between two attempts, counted in seconds; false when the user stopped it.
bool dialPause(CallContext& ctx, Modem& modem) {
    // A negative setting is treated as 0, in which case the loop is skipped and the next attempt
    // follows at once.
    const int seconds = modem.settings.dialPause > 0 ? modem.settings.dialPause : 0;
    print(ctx.ui, "Wahlpause: " + std::to_string(seconds) + " Sekunden");
    for (int i = 0; i < seconds; ++i) {
        flushQueues(modem);
        waitSeconds(ctx, 1.0);
        // Checking once a second lets the user stop a long pause without waiting for its end.
        ctx.call.escapeRequest = statusWindowClosed(ctx.ui) ? CHAR_ESC : takeLastKey(ctx.call);
        if (escapeRequested(ctx)) {
            return false;
        }
    }
    return true;
}

}  // namespace

ModemSettings modemSettingsFrom(const PointData& point) {
    ModemSettings s;
    s.comPort = point.comPort;
    s.baudRate = point.baudRate;
    s.modemFlags = point.modemFlags;
    s.modemInit = point.modemInit;
    s.dialCommand = point.dialCommand;
    s.phoneNumber = point.phoneNumber;
    s.dialAttempts = point.dialAttempts;
    s.dialPause = point.dialPause;
    s.ownIsdnNumber = point.ownIsdnNumber;
    return s;
}

bool openComPort(CallContext& ctx, Modem& modem, long baud) {
    // The old port is closed before the new one is opened, so the same device is not held twice.
    // If opening fails, modem.port stays empty.
    closeComPort(modem);
    std::unique_ptr<Transport> port = makeTransport(modem.settings.comPort);
    if (!port->open(baud, (modem.settings.modemFlags & MODEM_RTS_CTS) != 0)) {
        showMessage(ctx.ui, modem.settings.comPort +
                                " konnte nicht geöffnet werden, kein Modem angeschlossen?");
        return false;
    }
    modem.port = std::move(port);
    return true;
}

void closeComPort(Modem& modem) {
    if (modem.port) {
        modem.port->close();
        modem.port.reset();
    }
}

void sendText(Line& line, std::string_view text) {
    line.write(text);
}

std::string receiveChar(Line& line) {
    char c = 0;
    // A NUL byte is taken from the line but comes back as an empty string, just like no input or a
    // closed line.
    if (line.read(&c, 1) == 1 && c != 0) {
        return std::string(1, c);
    }
    return {};
}

bool carrierLost(Line& line) {
    return !line.carrier();
}

void sendText(Modem& modem, std::string_view text) {
    if (modem.port) {
        sendText(*modem.port, text);
    }
}

std::string receiveChar(Modem& modem) {
    return modem.port ? receiveChar(*modem.port) : std::string();
}

bool carrierLost(Modem& modem) {
    // A missing port counts as a lost carrier, so loops that wait for the carrier to drop also end
    // when no port is open.
    return !modem.port || carrierLost(*modem.port);
}

void flushQueues(Modem& modem) {
    if (modem.port) {
        modem.port->flushQueues();
    }
}

// Reads one reply, ending at a CR once two characters are collected, or on silence, Escape or the
// length limit. For CR LF "OK" CR LF, the first CR finds an empty line and is passed over; the CR
// after "OK" ends the read, and the last LF is dropped by the next call. A one-character reply
// ends by silence instead.
void readModemLine(CallContext& ctx, Modem& modem) {
    modem.modemLine.clear();
    std::int64_t deadline = deadlineIn(ctx, MODEM_SILENCE_MS);
    std::string c;
    std::size_t taken = 0;
    do {
        c = receiveChar(modem);
        if (!c.empty()) {
            // CR and LF count here although they are not stored, so even an endless run of them
            // reaches MODEM_LINE_LIMIT.
            ++taken;
            echo(ctx.ui, modem, c[0]);
            // The deadline moves with each character, so it measures silence and not the length of
            // the whole reply.
            deadline = deadlineIn(ctx, MODEM_SILENCE_MS);
        } else {
            ctx.ui.processEvents();
            if (statusWindowClosed(ctx.ui)) {
                ctx.call.escapeRequest = CHAR_ESC;
            }
            idleStep(ctx);
        }
        if (c != "\r" && c != "\n") {
            modem.modemLine += c;
        }
        // A request already set, for instance by closing the window just above, must not be
        // replaced by an ordinary key.
        if (!escapeRequested(ctx)) {
            ctx.call.escapeRequest = takeLastKey(ctx.call);
        }
    } while (!(c == "\r" && modem.modemLine.size() >= 2) && !passed(ctx, deadline) &&
             !escapeRequested(ctx) && taken < MODEM_LINE_LIMIT);
}

bool dialBox(CallContext& ctx, Modem& modem) {
    ctx.call.escapeRequest = 0;
    modem.modemLine.clear();
    bool connected = false;
    int redials = 0;
    for (;;) {
        callPause(ctx, *modem.port, 1.0);
        if (!ctx.call.useCapi) {
            initialiseModem(ctx, modem);
        }
        print(ctx.ui, "Waehle...");
        connected = ctx.call.useCapi ? dialCapi(ctx, modem) : dialOnce(ctx, modem);
        // dialAttempts limits the repeats after the first try: 3 allows up to four dials, and 0
        // allows one.
        if (!escapeRequested(ctx) && !connected && redials < modem.settings.dialAttempts) {
            ++redials;
            // When the user stops the pause, control falls through to the break and the Escape
            // branch below reports it.
            if (dialPause(ctx, modem)) {
                // Without CAPI there is nothing to dial with: callErrorText says why.
                if (ctx.call.useCapi && !restartCapi(ctx, modem)) {
                    return false;
                }
                continue;
            }
        }
        break;
    }
    // This test precedes the one for `connected`, so Escape wins even if the connection came up in
    // the same pass.
    if (escapeRequested(ctx)) {
        ctx.call.callErrorText = "Userabbruch";
        flushQueues(modem);
        if (!ctx.call.useCapi) {
            // A Hayes modem gives up dialing when it receives a character, so a lone CR ends an
            // attempt still in progress.
            sendText(modem, std::string(1, CR));
        }
        print(ctx.ui, ctx.call.callErrorText);
        return false;
    }
    if (!connected) {
        ctx.call.callErrorText = "Wahlversuche abgelaufen und kein Connect";
    }
    return connected;
}

// Picks entry phoneIndex of a list separated by '|' and advances the index. With "11|22",
// successive calls give "11", "22" and then "11" again, because index 2 finds nothing and starts
// over.
std::string nextPhoneNumber(Modem& modem, std::string_view list) {
    std::string number;
    int bars = 0;
    for (char c : list) {
        if (c == '|') {
            ++bars;
        } else if (bars == modem.phoneIndex) {
            number += c;
        }
    }
    if (number.empty()) {
        modem.phoneIndex = 0;
        // Without a '|' find returns npos, and substr then takes the whole list as the one number.
        number = std::string(list.substr(0, list.find('|')));
    }
    ++modem.phoneIndex;
    return number;
}

// Drops everything but the digits, so "12-34/5" becomes "12345".
std::string digitsOnly(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits;
}

void hangUp(CallContext& ctx, Modem& modem) {
    print(ctx.ui, "Trenne Verbindung");
    if (ctx.call.useCapi) {
        disconnectCapi(modem);
        print(ctx.ui, "Aufgelegt!");
        return;
    }
    flushQueues(modem);
    // Where closing the port is enough to hang up, it is simply closed and reopened, which leaves
    // it ready for further use.
    if (!carrierLost(modem) && modem.port->closingHangsUp()) {
        closeComPort(modem);
        openComPort(ctx, modem, modem.settings.baudRate);
    } else if (!carrierLost(modem)) {
        closeComPort(modem);
        waitSeconds(ctx, 1.0);
        openComPort(ctx, modem, modem.settings.baudRate);
        waitSeconds(ctx, 1.5);
        // Runs only while the carrier survives the reopening. Each cycle sends the escape
        // character three times, pauses, sends ATH and waits 1.5 seconds before the carrier is
        // tested again; HANGUP_ESCAPE_CYCLES_MAX keeps a line that never drops from holding the
        // call.
        for (int cycle = 0; cycle < HANGUP_ESCAPE_CYCLES_MAX && !carrierLost(modem); ++cycle) {
            for (int i = 0; i < 3; ++i) {
                flushQueues(modem);
                sendText(modem, std::string(1, HANGUP_ESCAPE_CHAR));
                waitSeconds(ctx, 0.1);
            }
            waitSeconds(ctx, 0.5);
            sendText(modem, std::string("ATH") + CR);
            waitSeconds(ctx, 1.5);
        }
    }
    print(ctx.ui, "Aufgelegt!");
}

}  // namespace lv
