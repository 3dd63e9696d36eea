// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ISDN over CAPI 2.0: the application registered with the CAPI library, one outgoing
// call with the default B-channel protocols, incoming B3 data collected into a receive
// buffer that the login and ZModem read, outgoing data in blocks with at most two
// unconfirmed, and the clearing of the call. To the call it is a Transport like the serial
// port: open registers, close releases, carrier is the connection standing.
//
// Two things differ from a driver that can be trusted blindly: a DATA_B3_IND that does
// not fit the receive buffer is kept and its DATA_B3_RESP withheld until the reader made
// room (the driver then holds back further data: CAPI's own flow control), and every
// wait for a message has a time limit.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

#include "netcall/call_state.h"
#include "netcall/capi_library.h"
#include "netcall/capi_message.h"
#include "netcall/transport.h"

namespace lv {

// Registration: one logical connection, seven B3 blocks of at most 2048 bytes.
inline constexpr unsigned CAPI_MAX_CONNECTIONS = 1;
inline constexpr unsigned CAPI_MAX_B3_BLOCKS = 7;
inline constexpr std::size_t CAPI_MAX_B3_LENGTH = 2048;
inline constexpr std::size_t CAPI_PROFILE_SIZE = 100;
inline constexpr std::size_t CAPI_RECEIVE_BUFFER_SIZE = 60000;
inline constexpr std::size_t CAPI_SEND_SLOTS = 7;
inline constexpr std::size_t CAPI_SEND_SLOT_SIZE = 2500;
// How many bytes of ZModem subpackets one write may gather: a block for every slot.
inline constexpr int CAPI_WRITE_GATHER = static_cast<int>(CAPI_SEND_SLOTS * CAPI_MAX_B3_LENGTH);
// A send waits while this many blocks are unconfirmed.
inline constexpr int CAPI_OUTSTANDING_LIMIT = 2;
inline constexpr std::uint16_t CAPI_DATA_HANDLE_LAST = 32000;
// CONNECT_CONF Infos after which the next controller is tried.
inline constexpr std::uint16_t CAPI_INFO_ILLEGAL_CONTROLLER = 0x2002;
inline constexpr std::uint16_t CAPI_INFO_OUT_OF_PLCI = 0x2003;

// Time limits of the waits, so that a driver that stops answering cannot hold an
// unattended call. A confirmation comes from the local driver and takes milliseconds.
inline constexpr int CAPI_CONFIRM_WAIT_MS = 10'000;
// CONNECT_ACTIVE_IND and CONNECT_B3_ACTIVE_IND wait for the box to answer the call; a
// modem gets 150 s to connect, an ISDN box answers within a few rings.
inline constexpr int CAPI_ANSWER_WAIT_MS = 60'000;
// A DATA_B3_CONF that does not come for this long means the line is stuck; the limit
// of a write on a socket that makes no progress.
inline constexpr int CAPI_DATA_CONF_WAIT_MS = 30'000;
// DISCONNECT_B3_IND and DISCONNECT_IND after our clearing requests.
inline constexpr int CAPI_CLEAR_WAIT_MS = 10'000;
// Emptying the input ends after this long even when data keeps coming.
inline constexpr int CAPI_FLUSH_LIMIT_MS = 5'000;
// At most this many messages are fetched for one read, so a read returns soon.
inline constexpr int CAPI_FETCH_BATCH = 16;

class CapiTransport final : public Transport {
  public:
    // `messageNumber` lives longer than one call: numbers go on from call to call.
    // The trace goes to lvcapi.txt in the data directory when $LORIVANE_CAPI_TRACE is set.
    CapiTransport(const CallContext& ctx, std::uint16_t& messageNumber);
    ~CapiTransport() override;
    CapiTransport(const CapiTransport&) = delete;
    CapiTransport& operator=(const CapiTransport&) = delete;

    // startCapi: loads the library (capiLibraryPath), reads the controller count from the
    // profile and registers. False, with nothing loaded, when either fails; failure()
    // then says which.
    bool open(long baud, bool rtsCts) override;
    // Why the last open failed: "CAPI-Treiber nicht gefunden: <library>" or
    // "CAPI-Anmeldung fehlgeschlagen: Info <hex>".
    const std::string& failure() const { return failure_; }
    // stopCapi: empties the input, answers what is still withheld, prints "Beende Capi",
    // releases and unloads.
    void close() override;
    bool isOpen() const override { return library_.loaded(); }
    void flushQueues() override;

    // Sends the bytes in blocks of at most CAPI_MAX_B3_LENGTH (sendCapiData).
    bool write(std::string_view bytes) override;
    int read(char* buffer, int max) override;
    bool carrier() override { return connected_ && !disconnected_ && !stalled_; }
    int readableFd() override { return fd_; }
    // Subpackets of one ZModem frame share blocks, so that the blocks are full.
    int writeGather() override { return CAPI_WRITE_GATHER; }
    // The blocks sent that have no DATA_B3_CONF yet, after fetching what the driver has
    // for us (incoming data join the receive buffer), so that a pause of the call can end
    // once the line has taken everything; -1 when CAPI is not started.
    int unconfirmedOutput() override;
    // Data in the receive buffer, withheld ones included.
    bool inputWaiting() override { return unread() > 0 || !withheld_.empty(); }
    // Appends the text as a line to lvcapi.txt when the trace is on.
    void trace(std::string_view text) override;

    // The outgoing call to `digits`, with `ownNumber` (digits, may be empty) as the
    // calling party number. True when the B3 connection stands.
    bool connectCapi(std::string_view digits, std::string_view ownNumber);
    // Clears the connection: DISCONNECT_B3, then DISCONNECT; each wait limited.
    void disconnectCapi();
    // One poll of the library with the dispatch; true when a message came.
    bool fetchCapiMessages();
    // One DATA_B3_REQ; waits while CAPI_OUTSTANDING_LIMIT blocks are unconfirmed.
    bool sendCapiData(const char* bytes, std::size_t count);

    unsigned controllerCount() const { return controllerCount_; }
    unsigned applicationId() const { return appId_; }
    int outstandingBlocks() const { return outstanding_; }

  private:
    struct Withheld {
        std::uint16_t handle;
        std::string bytes;
    };

    void put(std::uint8_t command, std::uint8_t subcommand, const CapiWriter& params);
    bool waitFor(std::uint8_t command, std::uint8_t subcommand, int limitMs);
    bool waitUntil(int limitMs, bool (CapiTransport::*done)() const);
    bool clearedOrSent() const { return disconnected_ || outstanding_ < CAPI_OUTSTANDING_LIMIT; }
    bool cleared() const { return disconnected_; }
    void dispatch(const std::string& message);
    void receiveData(const std::string& message);
    void admitWithheld();
    void answerWithheld();
    void answerData(std::uint16_t handle);
    std::size_t unread() const { return received_.size() - readPos_; }
    void idle();
    std::uint16_t lastInfo() const;
    std::uint32_t lastDword() const;

    CallContext ctx_;
    std::uint16_t& messageNumber_;
    CapiLibrary library_;
    std::FILE* traceFile_ = nullptr;
    int fd_ = -1;
    unsigned appId_ = 0;
    unsigned controllerCount_ = 0;
    std::uint32_t plci_ = 0;
    std::uint32_t ncci_ = 0;
    bool connected_ = false;
    bool disconnected_ = false;
    // No DATA_B3_CONF within CAPI_DATA_CONF_WAIT_MS: the line counts as lost.
    bool stalled_ = false;
    // connectCapi runs: the close button and Escape stop its waits.
    bool dialing_ = false;
    std::uint8_t lastCommand_ = 0;
    std::uint8_t lastSubcommand_ = 0;
    std::string lastMessage_;
    std::string failure_;
    std::string received_;
    std::size_t readPos_ = 0;
    std::deque<Withheld> withheld_;
    std::string sendArea_;
    std::size_t slot_ = 0;
    int outstanding_ = 0;
    std::uint16_t dataHandle_ = 0;
};

}  // namespace lv
