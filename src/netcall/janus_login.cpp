// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/janus_login.h"

#include <iterator>
#include <string_view>

#include "netcall/modem.h"
#include "netcall/status_window.h"
#include "netcall/wait.h"
#include "platform/encoding.h"
#include "system/frame.h"

namespace lv {

namespace {

// Logs in to a box by recognising its text prompts, answering them, and then trading control
// characters until the box is ready for the transfer. runJanusLogin loops over waitForPrompt; the
// password answer leaves that loop for handshake, which relies on waitForNakOrAck and finally
// calls `transfer`. Unsuccessful endings pass through fail, which records the error in ctx.call.
// After each wait the status window is checked before the result is used, because a closed window
// also ends a wait.
constexpr char CR = '\r';
// Window events are processed after this many characters of a long read.
constexpr int EVENTS_EVERY_CHARS = 80;
// Characters one pass of a prompt wait reads at most.
constexpr int PROMPT_READ_LIMIT = 4096;
// What the box is sent after each NAK until it answers ACK.
constexpr std::string_view HANDSHAKE_BYTES = "\x01\x01\x01\x01\x04";

struct Prompt {
    std::string_view text;
    int code;
};
// The first one found decides.
constexpr Prompt PROMPTS[] = {
    {"USERNAME:", PROMPT_USERNAME},     {"LOGIN:", PROMPT_LOGIN},
    {"SYSTEMNAME:", PROMPT_SYSTEMNAME}, {"PASSWORT:", PROMPT_PASSWORD},
    {"PASSWORD:", PROMPT_PASSWORD},
};
static_assert(std::size(PROMPTS) == 5);

// Table order decides, not position in the text: if "LOGIN:" arrived before "USERNAME:" and both
// are in `text`, the result is PROMPT_USERNAME. The comparison is exact, so the caller must pass
// upper-case text.
int findPrompt(std::string_view text) {
    for (const Prompt& p : PROMPTS) {
        if (text.find(p.text) != std::string_view::npos) {
            return p.code;
        }
    }
    return PROMPT_NONE;
}

// Only the Janus2 format looks at exchangeChoice: 1 answers "JANUS2N", 2 answers "JANUS2P", and
// other values answer plain "JANUS2". `shown` receives the matching text for the status window.
std::string userNameAnswer(const LoginSettings& settings, std::string& shown) {
    if (settings.loginFormat != LOGIN_FORMAT_JANUS2) {
        shown = "Sende Janus";
        return "JANUS";
    }
    std::string suffix;
    if (settings.exchangeChoice == 1) {
        suffix = "N";
    } else if (settings.exchangeChoice == 2) {
        suffix = "P";
    }
    shown = "Sende Janus2" + suffix;
    return "JANUS2" + suffix;
}

LoginResult fail(CallContext& ctx, LoginResult result) {
    ctx.call.callError = true;
    ctx.call.callErrorText = LOGIN_FAILED_TEXT;
    print(ctx.ui, LOGIN_FAILED_TEXT);
    logProtocol(ctx.dataPath, LOGIN_FAILED_TEXT);
    return result;
}

LoginResult stopped(CallContext& ctx) {
    // fail runs first because it sets callErrorText to the general failure text, which the next
    // line must replace. The protocol therefore records the general text while the call keeps
    // "Userabbruch".
    fail(ctx, LoginResult::Stopped);
    ctx.call.callErrorText = "Userabbruch";
    print(ctx.ui, ctx.call.callErrorText);
    return LoginResult::Stopped;
}

// After the password: the box packs, then NAK; answered until ACK.
LoginResult handshake(CallContext& ctx, Line& line, const std::function<void()>& transfer) {
    print(ctx.ui, "Warte auf das Ende des Packens");
    std::string c = waitForNakOrAck(ctx, line, deadlineIn(ctx, PACKING_WAIT_MS));
    if (statusWindowClosed(ctx.ui)) {
        return stopped(ctx);
    }
    // An ACK at this point, an empty string or some other last character after a timeout all count
    // as no NAK.
    if (c != std::string(1, CHAR_NAK)) {
        return fail(ctx, LoginResult::NoNak);
    }
    print(ctx.ui, "21 bekommen");
    int rounds = 0;
    do {
        // Counting comes before sending, so rounds 1 to 12 each send the bytes and a thirteenth
        // ends with NoAck instead.
        if (++rounds > HANDSHAKE_ROUNDS_MAX) {
            return fail(ctx, LoginResult::NoAck);
        }
        sendText(line, HANDSHAKE_BYTES);
        // Each round has its own deadline. A round that times out without an answer is repeated
        // just like one that brought another NAK.
        c = waitForNakOrAck(ctx, line, deadlineIn(ctx, HANDSHAKE_ROUND_MS));
        if (statusWindowClosed(ctx.ui)) {
            return stopped(ctx);
        }
    } while (c != std::string(1, CHAR_ACK) && !carrierLost(line));
    print(ctx.ui, "Alles klar...");
    // A carrier lost here is reported by the transfer itself.
    transfer();
    return LoginResult::Transferred;
}

}  // namespace

LoginSettings loginSettingsFrom(const PointData& point, int exchangeChoice) {
    LoginSettings s;
    s.loginFormat = point.loginFormat;
    s.loginFlags = point.loginFlags;
    s.pointName = point.pointName;
    s.boxPassword = point.boxPassword;
    s.exchangeChoice = exchangeChoice;
    return s;
}

LoginResult runJanusLogin(CallContext& ctx, Line& line, const LoginSettings& settings,
                          const std::function<void()>& transfer) {
    callPause(ctx, line, 2.0);
    // The two flags are tested independently; with both set, ESC ESC goes out before CAN.
    if (settings.loginFlags & LOGIN_ABORT_FRONTDOOR) {
        sendText(line, "\x1b\x1b");
    }
    if (settings.loginFlags & LOGIN_ABORT_LOGIN_TEXT) {
        sendText(line, std::string(1, CHAR_CAN));
    }
    bool pointNameSent = false;
    // Counts misses in a row: a user name or system name prompt sets it back to 0, so a slow box
    // that still makes progress is not given up.
    int promptMisses = 0;
    for (;;) {
        int code = waitForPrompt(ctx, line);
        if (statusWindowClosed(ctx.ui)) {
            return stopped(ctx);
        }
        if (code == PROMPT_USERNAME || code == PROMPT_LOGIN) {
            promptMisses = 0;
            std::string shown;
            std::string answer = userNameAnswer(settings, shown);
            print(ctx.ui, shown);
            sendText(line, answer + CR);
        } else if (code == PROMPT_SYSTEMNAME) {
            promptMisses = 0;
            print(ctx.ui, "Sende Boxnamen");
            // A repeated prompt in the same connection is not answered again.
            if (!pointNameSent) {
                sendText(line, settings.pointName + CR);
                pointNameSent = true;
            }
        } else if (code == PROMPT_PASSWORD) {
            print(ctx.ui, "Sende Paßwort");
            sendText(line, settings.boxPassword + CR);
            return handshake(ctx, line, transfer);
        } else {
            // A bare CR answers each unrecognised wait. Six misses in a row are tolerated, and the
            // seventh exceeds PROMPT_MISSES_MAX and ends the login.
            ++promptMisses;
            sendText(line, std::string(1, CR));
        }
        if (carrierLost(line) || promptMisses > PROMPT_MISSES_MAX) {
            return fail(ctx, LoginResult::NoPassword);
        }
    }
}

int waitForPrompt(CallContext& ctx, Line& line) {
    const std::int64_t deadline = deadlineIn(ctx, PROMPT_WAIT_MS);
    std::string collected;
    int code = PROMPT_NONE;
    do {
        for (int i = 0; i < 3; ++i) {
            ctx.ui.processEvents();
        }
        int count = 0;
        // Bounded, so a box that never stops sending cannot hold the wait past its deadline.
        while (count < PROMPT_READ_LIMIT) {
            std::string c = receiveChar(line);
            if (c.empty()) {
                break;
            }
            // The prompt table is in upper case, so folding each character here is what makes the
            // search case-insensitive.
            collected += upperCaseChar(c[0]);
            if (++count % EVENTS_EVERY_CHARS == 0) {
                ctx.ui.processEvents();
            }
        }
        // The search runs before the text is cut, so a prompt anywhere in the newly read
        // characters is seen. The tail kept from earlier passes lets "LOG" from one pass and "IN:"
        // from the next match together.
        code = findPrompt(collected);
        if (collected.size() > PROMPT_TEXT_LIMIT) {
            collected.erase(0, collected.size() - PROMPT_TEXT_LIMIT);
        }
        // Idling only when nothing was read lets a steady stream be taken without delay.
        if (count == 0 && code == PROMPT_NONE) {
            idleStep(ctx, line);
        }
    } while (!passed(ctx, deadline) && code == PROMPT_NONE && !carrierLost(line) &&
             !statusWindowClosed(ctx.ui));
    return code;
}

std::string waitForNakOrAck(CallContext& ctx, Line& line, std::int64_t deadline) {
    const std::string nak(1, CHAR_NAK);
    const std::string ack(1, CHAR_ACK);
    for (;;) {
        ctx.ui.processEvents();
        std::string c = receiveChar(line);
        // The read comes before the deadline test, so a NAK or ACK picked up in the last pass is
        // still returned. Callers must compare the result, as a timeout can return an unrelated
        // character.
        if (passed(ctx, deadline) || carrierLost(line) || c == nak || c == ack ||
            statusWindowClosed(ctx.ui)) {
            return c;
        }
        if (c.empty()) {
            idleStep(ctx, line);
        }
    }
}

}  // namespace lv
