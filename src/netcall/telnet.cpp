// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/telnet.h"

namespace lv {

namespace {

constexpr std::uint8_t SE = 240;
constexpr std::uint8_t SB = 250;
// decode() takes each byte from WILL up, except IAC, as a verb with an option byte after it, so
// these four have to stay directly below IAC.
constexpr std::uint8_t WILL = 251;
constexpr std::uint8_t WONT = 252;
constexpr std::uint8_t DO = 253;
constexpr std::uint8_t DONT = 254;
constexpr char CR = '\r';

}  // namespace

TelnetCodec::TelnetCodec(Role role) : role_(role) {}

std::string TelnetCodec::start() {
    for (std::uint8_t option : {TELNET_OPTION_BINARY, TELNET_OPTION_SGA}) {
        request(WILL, option);
        request(DO, option);
    }
    if (role_ == Role::Server) {
        request(WILL, TELNET_OPTION_ECHO);
    }
    return takeReplies();
}

bool TelnetCodec::acceptOurs(std::uint8_t option) const {
    return option == TELNET_OPTION_BINARY || option == TELNET_OPTION_SGA ||
           (option == TELNET_OPTION_ECHO && role_ == Role::Server);
}

bool TelnetCodec::acceptPeers(std::uint8_t option) const {
    return option == TELNET_OPTION_BINARY || option == TELNET_OPTION_SGA ||
           (option == TELNET_OPTION_ECHO && role_ == Role::Client);
}

// WILL concerns our side, DO the peer's. An option that is Asked is not yet in force: ours() and
// peers() stay false for it until the other side agrees.
void TelnetCodec::request(std::uint8_t verb, std::uint8_t option) {
    (verb == WILL ? us_ : him_)[option] = State::Asked;
    replies_ += static_cast<char>(TELNET_IAC);
    replies_ += static_cast<char>(verb);
    replies_ += static_cast<char>(option);
}

// Answers only a change of state, and never an answer to our own request, so that two
// sides cannot keep each other negotiating.
void TelnetCodec::negotiate(std::uint8_t verb, std::uint8_t option) {
    const bool enable = verb == WILL || verb == DO;
    const bool peerSide = verb == WILL || verb == WONT;
    State& state = peerSide ? him_[option] : us_[option];
    const bool acceptable = peerSide ? acceptPeers(option) : acceptOurs(option);
    std::uint8_t answer = 0;
    if (enable) {
        // A client that sent DO BINARY has Asked here, so the peer's WILL BINARY only sets Yes. An
        // unasked WILL ECHO finds No and is answered DO; sent again, it finds Yes and gets no
        // answer.
        if (state == State::No) {
            answer = acceptable ? (peerSide ? DO : WILL) : (peerSide ? DONT : WONT);
        }
        state = acceptable ? State::Yes : State::No;
    } else {
        if (state == State::Yes) {
            answer = peerSide ? DONT : WONT;
        }
        state = State::No;
    }
    if (answer != 0) {
        replies_ += static_cast<char>(TELNET_IAC);
        replies_ += static_cast<char>(answer);
        replies_ += static_cast<char>(option);
    }
}

std::string TelnetCodec::encode(std::string_view data) const {
    const bool binary = ours(TELNET_OPTION_BINARY);
    // A client's CR LF reaches the server's program as its Enter key, which servers turn
    // into CR alone: the client sends every CR as CR NUL, which every server takes as CR.
    const bool lineEnds = role_ == Role::Server;
    std::string wire;
    wire.reserve(data.size() + data.size() / 64 + 8);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        wire += c;
        if (static_cast<std::uint8_t>(c) == TELNET_IAC) {
            wire += c;
        } else if (c == CR && !binary &&
                   (!lineEnds || i + 1 == data.size() || data[i + 1] != '\n')) {
            wire += '\0';
        }
    }
    return wire;
}

void TelnetCodec::decode(std::string_view wire, std::string& data) {
    for (char ch : wire) {
        const auto c = static_cast<std::uint8_t>(ch);
        // input_ outlives the call, so a sequence cut by the end of one read goes on with the
        // next.
        switch (input_) {
            case Input::AfterCr:
                input_ = Input::Data;
                if (c == 0) {
                    break;
                }
                [[fallthrough]];
            case Input::Data:
                if (c == TELNET_IAC) {
                    input_ = Input::Command;
                } else {
                    data += ch;
                    // Looked up at each CR, since negotiation earlier in the same block may have
                    // changed the mode.
                    if (ch == CR && !peers(TELNET_OPTION_BINARY)) {
                        input_ = Input::AfterCr;
                    }
                }
                break;
            case Input::Command:
                input_ = Input::Data;
                if (c == TELNET_IAC) {
                    data += ch;
                } else if (c >= WILL) {
                    verb_ = c;
                    input_ = Input::Option;
                } else if (c == SB) {
                    input_ = Input::Sub;
                }
                break;
            case Input::Option:
                negotiate(verb_, c);
                input_ = Input::Data;
                break;
            case Input::Sub:
                if (c == TELNET_IAC) {
                    input_ = Input::SubCommand;
                }
                break;
            case Input::SubCommand:
                // Only IAC SE ends a sub-negotiation; a doubled IAC inside it belongs to its
                // contents, which are thrown away.
                input_ = c == SE ? Input::Data : Input::Sub;
                break;
        }
    }
}

std::string TelnetCodec::takeReplies() {
    std::string out;
    out.swap(replies_);
    return out;
}

// pending_ is filled from codec_, so codec_ has to stay declared before it.
TelnetLine::TelnetLine(int fd) : inner_(fd), pending_(codec_.start()) {}

bool TelnetLine::flushPending() {
    pending_ += codec_.takeReplies();
    if (pending_.empty()) {
        return true;
    }
    int n = inner_.writeNow(pending_);
    if (n < 0) {
        return false;
    }
    pending_.erase(0, static_cast<std::size_t>(n));
    return true;
}

bool TelnetLine::write(std::string_view bytes) {
    // The answers go ahead of the data: once DO BINARY is agreed to, the data are encoded as
    // binary, and the peer must see our WILL first.
    pending_ += codec_.takeReplies();
    pending_ += codec_.encode(bytes);
    bool ok = inner_.write(pending_);
    pending_.clear();
    return ok;
}

int TelnetLine::writeNow(std::string_view bytes) {
    if (!flushPending()) {
        return -1;
    }
    // While older bytes still wait nothing new is accepted, so pending_ does not grow with each
    // call.
    if (!pending_.empty() || bytes.empty()) {
        return 0;
    }
    pending_ = codec_.encode(bytes);
    if (!flushPending()) {
        return -1;
    }
    // Counts the caller's bytes, not those on the wire: once encoded they are all taken, and what
    // the socket left waits in pending_.
    return static_cast<int>(bytes.size());
}

int TelnetLine::read(char* buffer, int max) {
    if (!flushPending()) {
        return -1;
    }
    // Decoding never lengthens the data, so `max` bytes of the wire fill `buffer` at most.
    wire_.resize(static_cast<std::size_t>(max));
    int n = inner_.read(wire_.data(), max);
    if (n <= 0) {
        return n;
    }
    data_.clear();
    codec_.decode(std::string_view(wire_.data(), static_cast<std::size_t>(n)), data_);
    data_.copy(buffer, data_.size());
    if (!flushPending()) {
        return -1;
    }
    // This is 0 also when the wire brought nothing but negotiation.
    return static_cast<int>(data_.size());
}

int TelnetLine::outputPending() {
    flushPending();
    return static_cast<int>(pending_.size()) + inner_.outputPending();
}

int TelnetLine::socketUnsent() {
    flushPending();
    int unsent = inner_.socketUnsent();
    return unsent < 0 ? unsent : unsent + static_cast<int>(pending_.size());
}

}  // namespace lv
