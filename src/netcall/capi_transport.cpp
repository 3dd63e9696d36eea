// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/capi_transport.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "netcall/status_window.h"
#include "netcall/wait.h"

namespace lv {

namespace {

// Runs one outgoing ISDN call through the CAPI library, from registration to release. The order is
// open, connectCapi, write and read, disconnectCapi, close. Incoming messages are handled only
// while one of these methods calls fetchCapiMessages, which keeps the message and passes it to
// dispatch. So a wait for one message can also add received data, lower the count of unconfirmed
// blocks or mark the call as disconnected, and callers look at those fields again after waiting.
std::string hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

std::string pair(std::uint8_t command, std::uint8_t subcommand) {
    return hex(command) + " " + hex(subcommand);
}

}  // namespace

CapiTransport::CapiTransport(const CallContext& ctx, std::uint16_t& messageNumber)
    : ctx_(ctx), messageNumber_(messageNumber) {
    if (std::getenv("LORIVANE_CAPI_TRACE") != nullptr) {
        // Binary append mode leaves the "\r\n" of trace() as it is. If the file cannot be opened
        // the pointer stays null and tracing is off.
        traceFile_ = std::fopen((ctx_.dataPath + "lvcapi.txt").c_str(), "ab");
    }
}

CapiTransport::~CapiTransport() {
    // Closing still writes trace lines, so the file is closed after it.
    close();
    if (traceFile_ != nullptr) {
        std::fclose(traceFile_);
    }
}

void CapiTransport::trace(std::string_view text) {
    if (traceFile_ != nullptr) {
        std::fwrite(text.data(), 1, text.size(), traceFile_);
        std::fputs("\r\n", traceFile_);
        // Flushed line by line, so that the trace is complete up to the last step if the program
        // dies.
        std::fflush(traceFile_);
    }
}

// Baud rate and handshake have no meaning here and are ignored.
bool CapiTransport::open(long, bool) {
    outstanding_ = 0;
    failure_.clear();
    if (!library_.load(capiLibraryPath())) {
        failure_ = "CAPI-Treiber nicht gefunden: " + capiLibraryPath();
        return false;
    }
    received_.clear();
    received_.reserve(CAPI_RECEIVE_BUFFER_SIZE);
    readPos_ = 0;
    // 7 slots of 2500 bytes. The driver gets pointers into this area, so it must not be resized
    // while blocks are unconfirmed.
    sendArea_.assign(CAPI_SEND_SLOTS * CAPI_SEND_SLOT_SIZE, '\0');
    unsigned char profile[CAPI_PROFILE_SIZE] = {};
    library_.getProfile(0, profile);
    controllerCount_ = profile[0];
    trace("Controlleranzahl: " + std::to_string(controllerCount_));
    appId_ = 0;
    const unsigned result = library_.registerApplication(CAPI_MAX_CONNECTIONS, CAPI_MAX_B3_BLOCKS,
                                                         CAPI_MAX_B3_LENGTH, &appId_);
    trace(" Capi geöffnet: " + hex(result));
    if (result != 0) {
        library_.unload();
        failure_ = "CAPI-Anmeldung fehlgeschlagen: Info " + hex(result);
        return false;
    }
    // With -1 fetchCapiMessages skips its poll and asks the library directly.
    fd_ = library_.fileno != nullptr ? library_.fileno(appId_) : -1;
    return true;
}

void CapiTransport::close() {
    // Makes a second close harmless; the destructor calls it again.
    if (!library_.loaded()) {
        return;
    }
    flushQueues();
    // Flushing can end at its time limit with blocks still withheld; they are answered while the
    // application is registered.
    answerWithheld();
    print(ctx_.ui, "Beende Capi");
    // The function belongs to the library, so the release comes before the unload.
    library_.release(appId_);
    library_.unload();
    fd_ = -1;
    received_ = std::string();
    readPos_ = 0;
}

void CapiTransport::put(std::uint8_t command, std::uint8_t subcommand, const CapiWriter& params) {
    // The counter belongs to the caller and wraps from 65535 to 0.
    ++messageNumber_;
    std::string message =
        params.message(static_cast<std::uint16_t>(appId_), command, subcommand, messageNumber_);
    const unsigned result =
        library_.putMessage(appId_, reinterpret_cast<unsigned char*>(message.data()));
    // The texts are built only for the trace: every block of data passes here.
    if (traceFile_ != nullptr) {
        trace("Sende: " + pair(command, subcommand));
        trace("Result: " + hex(result));
    }
}

void CapiTransport::idle() {
    // Reached only after a fetch that returned false, so messages already queued are handled
    // without a pause between them.
    ctx_.clock.idleUntilReadable(fd_, POLL_STEP_MS);
}

bool CapiTransport::fetchCapiMessages() {
    // Cleared first, so that a fetch without a message does not leave the previous command
    // standing.
    lastCommand_ = 0;
    lastSubcommand_ = 0;
    if (!library_.loaded()) {
        return false;
    }
    // The Linux library reads its device when asked for a message; asking only when
    // the descriptor says one waits keeps every poll from blocking.
    if (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) {
            trace("Nix");
            return false;
        }
    }
    unsigned char* at = nullptr;
    if (library_.getMessage(appId_, &at) != 0 || at == nullptr) {
        trace("Nix");
        return false;
    }
    const std::string_view message = capiMessageAt(at);
    CapiHeader header;
    if (!readCapiHeader(message, header)) {
        return false;
    }
    if (traceFile_ != nullptr) {
        trace("Neues da");
        trace("Bekommen: " + pair(header.command, header.subcommand));
    }
    lastCommand_ = header.command;
    lastSubcommand_ = header.subcommand;
    // Copied because the library's buffer is valid only until the next fetch, while lastInfo and
    // lastDword read the message later.
    lastMessage_.assign(message);
    dispatch(lastMessage_);
    return true;
}

// The first parameter, which is the connection's identifier in the messages read here; 0 when the
// message is too short.
std::uint32_t CapiTransport::lastDword() const {
    CapiReader r(lastMessage_);
    std::uint32_t v = 0;
    r.dword(v);
    return v;
}

std::uint16_t CapiTransport::lastInfo() const {
    CapiReader r(lastMessage_);
    std::uint32_t id = 0;
    // A confirmation too short to hold an Info thus reads as a failure, not as 0, which means
    // success.
    std::uint16_t info = 0xFFFF;
    r.dword(id);
    r.word(info);
    return info;
}

// Handles what can arrive during any wait. Other messages, such as CONNECT_CONF, get no action
// here; waitFor recognizes them by the last command.
void CapiTransport::dispatch(const std::string& message) {
    if (lastCommand_ == CAPI_DISCONNECT && lastSubcommand_ == CAPI_IND) {
        const std::uint32_t plci = lastDword();
        // An indication for another connection is answered below but does not end this call.
        if (plci == plci_) {
            disconnected_ = true;
            connected_ = false;
        }
        answerWithheld();
        put(CAPI_DISCONNECT, CAPI_RESP, CapiWriter().dword(plci));
    } else if (lastCommand_ == CAPI_DISCONNECT_B3 && lastSubcommand_ == CAPI_IND) {
        // Data already taken in are answered before the B3 connection goes.
        answerWithheld();
        put(CAPI_DISCONNECT_B3, CAPI_RESP, CapiWriter().dword(lastDword()));
    } else if (lastCommand_ == CAPI_DATA_B3 && lastSubcommand_ == CAPI_CONF) {
        // Held at 0, since a negative count would let more blocks out than the limit.
        outstanding_ = std::max(0, outstanding_ - 1);
    } else if (lastCommand_ == CAPI_DATA_B3 && lastSubcommand_ == CAPI_IND) {
        receiveData(message);
    }
}

void CapiTransport::answerData(std::uint16_t handle) {
    put(CAPI_DATA_B3, CAPI_RESP, CapiWriter().dword(ncci_).word(handle));
}

void CapiTransport::receiveData(const std::string& message) {
    DataB3 d;
    if (!readDataB3(message, d)) {
        return;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(d.data), d.data ? d.length : 0);
    // While older blocks are withheld a new one must queue behind them even if it would fit, or
    // the bytes would change order. With 59000 unread, a block of 2048 makes 61048 and is
    // withheld.
    if (withheld_.empty() && unread() + bytes.size() <= CAPI_RECEIVE_BUFFER_SIZE) {
        if (readPos_ > 0) {
            // Bytes already read are dropped before appending, so the string stays within the
            // capacity reserved by open.
            received_.erase(0, readPos_);
            readPos_ = 0;
        }
        received_ += bytes;
        answerData(d.handle);
        return;
    }
    // No room: the bytes are kept (the library's copy is gone with the next fetch) and
    // the driver is not told we have them, so it sends no more than its blocks allow.
    withheld_.push_back({d.handle, std::string(bytes)});
}

void CapiTransport::admitWithheld() {
    // Oldest first, stopping at the first that does not fit. In the example of 59000 unread, the
    // block of 2048 gets in once 1048 bytes have been read.
    while (!withheld_.empty() &&
           unread() + withheld_.front().bytes.size() <= CAPI_RECEIVE_BUFFER_SIZE) {
        received_.erase(0, readPos_);
        readPos_ = 0;
        received_ += withheld_.front().bytes;
        answerData(withheld_.front().handle);
        withheld_.pop_front();
    }
}

void CapiTransport::answerWithheld() {
    // The line goes: the withheld blocks join the buffer beyond its size (at most the
    // registered blocks), so that nothing that came is lost.
    for (const Withheld& w : withheld_) {
        // With a full buffer and seven blocks of 2048 this reaches 60000 + 14336 = 74336 bytes.
        // New data are then withheld until reading brings the buffer below its limit again.
        received_ += w.bytes;
        answerData(w.handle);
    }
    withheld_.clear();
}

// Returns the bytes copied, 0 when nothing has come yet, and -1 when CAPI is not started or the
// line is gone and the buffer is empty.
int CapiTransport::read(char* buffer, int max) {
    if (!library_.loaded()) {
        return -1;
    }
    if (unread() == 0) {
        for (int i = 0; i < CAPI_FETCH_BATCH && fetchCapiMessages(); ++i) {
        }
    }
    const std::size_t n = std::min(unread(), static_cast<std::size_t>(std::max(max, 0)));
    // The carrier counts only once the buffer is empty: after a hangup with 500 bytes left, reads
    // of 200 give 200, 200, 100 and then -1.
    if (n == 0) {
        return carrier() ? 0 : -1;
    }
    std::memcpy(buffer, received_.data() + readPos_, n);
    readPos_ += n;
    if (readPos_ == received_.size()) {
        received_.clear();
        readPos_ = 0;
    }
    // The room just made may let withheld blocks in; their responses allow the driver to send on.
    admitWithheld();
    return static_cast<int>(n);
}

int CapiTransport::unconfirmedOutput() {
    if (!library_.loaded()) {
        return -1;
    }
    for (int i = 0; i < CAPI_FETCH_BATCH && fetchCapiMessages(); ++i) {
    }
    return outstanding_;
}

void CapiTransport::flushQueues() {
    const std::int64_t deadline = deadlineIn(ctx_, CAPI_FLUSH_LIMIT_MS);
    bool more = true;
    while (more && library_.loaded() && !passed(ctx_, deadline)) {
        // Emptied before admitWithheld, so that the withheld blocks find room and are answered;
        // the next round discards their bytes.
        received_.clear();
        readPos_ = 0;
        admitWithheld();
        ctx_.ui.processEvents();
        more = fetchCapiMessages();
    }
    received_.clear();
    readPos_ = 0;
}

// Messages other than the wanted one are dispatched and then passed over. False means time limit,
// disconnection or a stop by the user.
bool CapiTransport::waitFor(std::uint8_t command, std::uint8_t subcommand, int limitMs) {
    trace("Warte auf: " + pair(command, subcommand));
    const std::int64_t deadline = deadlineIn(ctx_, limitMs);
    for (;;) {
        ctx_.ui.processEvents();
        const bool fetched = fetchCapiMessages();
        if (fetched && lastCommand_ == command && lastSubcommand_ == subcommand) {
            return true;
        }
        // A called side that refuses sends DISCONNECT_IND instead of the expected message; this
        // ends the wait at once, not after the full limit.
        if (disconnected_ || passed(ctx_, deadline)) {
            return false;
        }
        // While dialing, the user may stop the call as on the modem.
        if (dialing_ && (statusWindowClosed(ctx_.ui) || takeLastKey(ctx_.call) == CHAR_ESC)) {
            // Closing the window is recorded like Escape, so the caller has one value to check.
            ctx_.call.escapeRequest = CHAR_ESC;
            return false;
        }
        if (!fetched) {
            trace("Warte auf neues!");
            idle();
        }
    }
}

bool CapiTransport::waitUntil(int limitMs, bool (CapiTransport::*done)() const) {
    const std::int64_t deadline = deadlineIn(ctx_, limitMs);
    // The condition is tested before the time, so one that already holds succeeds without a fetch,
    // and one met at the last moment still counts.
    while (!(this->*done)()) {
        if (passed(ctx_, deadline)) {
            return false;
        }
        ctx_.ui.processEvents();
        if (!fetchCapiMessages()) {
            idle();
        }
    }
    return true;
}

bool CapiTransport::connectCapi(std::string_view digits, std::string_view ownNumber) {
    connected_ = false;
    disconnected_ = false;
    stalled_ = false;
    plci_ = 0;
    ncci_ = 0;
    withheld_.clear();
    dialing_ = true;
    unsigned controller = 1;
    for (;;) {
        CapiWriter request;
        request.dword(controller)
            .word(CAPI_CIP_DIGITAL)
            .structure(calledPartyNumber(digits))
            .structure(callingPartyNumber(ownNumber));
        // Subaddresses, B protocol (the defaults), BC, LLC, HLC, additional info.
        for (int i = 0; i < 7; ++i) {
            request.empty();
        }
        put(CAPI_CONNECT, CAPI_REQ, request);
        if (!waitFor(CAPI_CONNECT, CAPI_CONF, CAPI_CONFIRM_WAIT_MS)) {
            break;
        }
        const std::uint16_t info = lastInfo();
        if (info == 0 && !disconnected_) {
            // Stored before the next fetch, because dispatch compares a DISCONNECT_IND with it.
            plci_ = lastDword();
            break;
        }
        print(ctx_.ui, "Fehler1:" + hex(info));
        if (!waitSeconds(ctx_, 0.99)) {
            // An interrupted pause counts as a stop by the user.
            ctx_.call.escapeRequest = CHAR_ESC;
            break;
        }
        // With two controllers, Info 0x2002 from the first leads to a try on the second; the same
        // from the second, or another Info from either, ends the dialing.
        if ((info != CAPI_INFO_ILLEGAL_CONTROLLER && info != CAPI_INFO_OUT_OF_PLCI) ||
            controller >= controllerCount_) {
            break;
        }
        ++controller;
    }
    // plci_ is still 0 when no controller accepted the call.
    if (plci_ != 0 && waitFor(CAPI_CONNECT_ACTIVE, CAPI_IND, CAPI_ANSWER_WAIT_MS)) {
        put(CAPI_CONNECT_ACTIVE, CAPI_RESP, CapiWriter().dword(plci_));
        put(CAPI_CONNECT_B3, CAPI_REQ, CapiWriter().dword(plci_).empty());
        if (waitFor(CAPI_CONNECT_B3, CAPI_CONF, CAPI_CONFIRM_WAIT_MS)) {
            const std::uint16_t info = lastInfo();
            if (info != 0) {
                print(ctx_.ui, "Fehler2:" + hex(info));
                waitSeconds(ctx_, 1.98);
            } else {
                // The B3 connection has its own identifier, which data and their responses carry
                // from here on.
                ncci_ = lastDword();
                if (waitFor(CAPI_CONNECT_B3_ACTIVE, CAPI_IND, CAPI_ANSWER_WAIT_MS)) {
                    put(CAPI_CONNECT_B3_ACTIVE, CAPI_RESP, CapiWriter().dword(ncci_));
                    connected_ = true;
                    print(ctx_.ui, "Verbindung hergestellt");
                }
            }
        }
    }
    // From here on the Escape key and the close button no longer cut waits short, so clearing the
    // call runs its course.
    dialing_ = false;
    if (!connected_) {
        print(ctx_.ui, "Verbindung konnte nicht hergestellt werden!");
    }
    return connected_;
}

bool CapiTransport::sendCapiData(const char* bytes, std::size_t count) {
    if (disconnected_ || stalled_ || !connected_) {
        return false;
    }
    count = std::min(count, CAPI_MAX_B3_LENGTH);
    // The request carries only this address, so the slot must stay unchanged until the block is
    // confirmed. Seven slots used in turn, with a wait at two unconfirmed, keep a slot from being
    // reused too early.
    char* slot = sendArea_.data() + slot_ * CAPI_SEND_SLOT_SIZE;
    std::memcpy(slot, bytes, count);
    // Handles run from 1 to 32000, then 0, then 1 again.
    dataHandle_ = dataHandle_ >= CAPI_DATA_HANDLE_LAST ? 0 : dataHandle_ + 1;
    DataB3 d;
    d.ncci = ncci_;
    d.data = reinterpret_cast<const unsigned char*>(slot);
    d.length = static_cast<std::uint16_t>(count);
    d.handle = dataHandle_;
    put(CAPI_DATA_B3, CAPI_REQ, dataB3Parameters(d));
    ++outstanding_;
    slot_ = (slot_ + 1) % CAPI_SEND_SLOTS;
    // The first block returns at once; the second waits until one of the two is confirmed. A
    // disconnection ends the wait too, which is why the result is carrier().
    if (outstanding_ >= CAPI_OUTSTANDING_LIMIT &&
        !waitUntil(CAPI_DATA_CONF_WAIT_MS, &CapiTransport::clearedOrSent)) {
        trace("DATA_B3_CONF bleibt aus");
        // From now on carrier() is false and further sends are refused until connectCapi starts a
        // new call.
        stalled_ = true;
    }
    return carrier();
}

bool CapiTransport::write(std::string_view bytes) {
    // A block longer than the registered largest goes out as several.
    while (!bytes.empty()) {
        // 5000 bytes go out as 2048, 2048 and 904. After a false result, earlier blocks may have
        // been sent already.
        const std::size_t n = std::min(bytes.size(), CAPI_MAX_B3_LENGTH);
        if (!sendCapiData(bytes.data(), n)) {
            return false;
        }
        bytes.remove_prefix(n);
    }
    return true;
}

void CapiTransport::disconnectCapi() {
    // A stalled line passes this test and is still cleared, since connected_ stays set.
    if (!connected_ || disconnected_) {
        return;
    }
    put(CAPI_DISCONNECT_B3, CAPI_REQ, CapiWriter().dword(ncci_).empty());
    // The result does not matter: with or without the indication, the call itself is cleared next.
    waitFor(CAPI_DISCONNECT_B3, CAPI_IND, CAPI_CLEAR_WAIT_MS);
    // If the other side hung up during the wait, dispatch has answered it and no request is
    // needed.
    if (!disconnected_) {
        put(CAPI_DISCONNECT, CAPI_REQ, CapiWriter().dword(plci_).empty());
    }
    waitUntil(CAPI_CLEAR_WAIT_MS, &CapiTransport::cleared);
    connected_ = false;
}

}  // namespace lv
