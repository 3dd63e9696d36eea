// SPDX-License-Identifier: GPL-3.0-or-later
// The telnet decoder on any bytes from the peer, fed in pieces the input chooses: the data
// never grow beyond the wire bytes (a read hands them on in the caller's buffer), the
// answers to negotiation stay bounded, two codecs that pass each other's answers fall
// silent, and data encoded by one side decode unchanged on the other.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "netcall/telnet.h"

namespace {

using lv::TelnetCodec;
using lv::fuzz::check;

// Hands the answers back and forth until both sides have nothing more to say; two sides
// that keep each other negotiating are a fault.
void settle(TelnetCodec& a, TelnetCodec& b) {
    std::string data;
    for (int round = 0; round < 8; ++round) {
        const std::string fromA = a.takeReplies();
        const std::string fromB = b.takeReplies();
        if (fromA.empty() && fromB.empty()) {
            return;
        }
        b.decode(fromA, data);
        a.decode(fromB, data);
    }
    check(false);
}

// Both sides send their requests as the connection opens, then read the other's.
void open(TelnetCodec& client, TelnetCodec& server) {
    const std::string fromClient = client.start();
    const std::string fromServer = server.start();
    std::string data;
    server.decode(fromClient, data);
    client.decode(fromServer, data);
    check(data.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    TelnetCodec client(TelnetCodec::Role::Client);
    TelnetCodec server(TelnetCodec::Role::Server);
    std::string data;
    open(client, server);
    settle(client, server);

    // The input as the server's side of the wire, in pieces of 1 to 16 bytes; a piece's
    // first byte gives its length.
    std::size_t pos = 0;
    while (pos < input.size()) {
        const std::size_t n = std::min<std::size_t>(
            input.size() - pos, 1 + (static_cast<std::uint8_t>(input[pos]) & 15));
        data.clear();
        client.decode(input.substr(pos, n), data);
        check(data.size() <= n);
        // At most one answer of three bytes for every option command of three bytes.
        check(client.takeReplies().size() <= n + 2);
        pos += n;
    }
    // Whatever the input asked for, the client and a server settle.
    server.decode(client.takeReplies(), data);
    settle(client, server);

    // Two sides that agreed carry any data unchanged, both ways.
    TelnetCodec a(TelnetCodec::Role::Client);
    TelnetCodec b(TelnetCodec::Role::Server);
    open(a, b);
    settle(a, b);
    check(a.ours(lv::TELNET_OPTION_BINARY) && b.peers(lv::TELNET_OPTION_BINARY));
    for (TelnetCodec* from : {&a, &b}) {
        TelnetCodec* to = from == &a ? &b : &a;
        data.clear();
        to->decode(from->encode(input), data);
        check(data == input);
        check(to->takeReplies().empty());
    }
    // Before any agreement, outside binary mode, too.
    TelnetCodec plainFrom(TelnetCodec::Role::Client);
    TelnetCodec plainTo(TelnetCodec::Role::Server);
    data.clear();
    plainTo.decode(plainFrom.encode(input), data);
    check(data == input);
    return 0;
}
