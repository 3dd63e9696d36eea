// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ZConnect header reader: KEY:value lines up to an empty line, read from a byte
// view of a buffer. The body that follows is the caller's to copy or skip.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lv {

// A message keeps at most this many recipients; later EMP lines are ignored.
inline constexpr std::size_t kMaxRecipients = 499;
// A buffer shorter than this holds no messages.
inline constexpr std::int64_t kMinBufferLength = 11;

// The header values of one message, as read. A default-constructed value is the
// cleared state every message starts from.
struct HeaderFields {
    std::string sender;                   // ABS
    std::string forwarder;                // WAB
    std::string originalRecipient;        // OEM
    bool charsetIso1 = false;             // CHARSET "ISO1"
    bool keyAvailable = false;            // PGP-KEY-AVAIL present
    std::string pgpSignature;             // PGP-SIG
    std::string pgpPublicKey;             // PGP-PUBLIC-KEY
    std::string pgpId;                    // PGP-ID
    bool encrypted = false;               // CRYPT "PGP"
    std::string postalAddress;            // POST
    std::string organisation;             // ORG
    std::string telephone;                // TELEFON
    std::string mailer;                   // MAILER
    std::string discussionIn;             // DISKUSSION-IN
    std::string replyTo;                  // ANTWORT-AN
    std::string fileName;                 // FILE
    std::string subject;                  // BET (the file name for binary messages)
    std::string pgpCommand;               // PGP
    std::string reference;                // BEZ
    bool receiptRequested = false;        // EB present
    std::vector<std::string> recipients;  // EMP, address part only, in header order
    // Every recipient followed by 0x01, closed by one 0x00: the index record's form.
    std::string recipientList;
    std::string date;                 // EDA, unchanged
    std::uint32_t bodyLength = 0;     // |LEN|
    bool lenPresent = false;          // a LEN line was seen
    std::string messageId;            // MID
    std::string route;                // ROT
    std::uint32_t commentLength = 0;  // |KOM|
    bool binary = false;              // TYP present, whatever its value
    // A STAT line says AUTO or CTL: a receipt, a key answer or another message a program
    // wrote on its own, which must never be answered automatically.
    bool automatic = false;
    std::string summary;      // ZUSAMMENFASSUNG
    std::string keywords;     // STICHWORT
    std::string description;  // derived after the header, binary messages only
};

enum class HeaderEnd {
    EmptyLine,  // the empty line closed the header; `pos` is the first body byte
    EndOfData,  // the data ended inside the header; `pos` is the end
};

// Reads one header from `buffer` starting at `pos` into `fields` (cleared first) and
// advances `pos` past the empty line that closes it. Lines of any length are read; a
// line ends at LF, one CR before it is dropped. Never reads past the end of `buffer`.
HeaderEnd readHeader(std::string_view buffer, std::size_t& pos, HeaderFields& fields);

// Reads one header line at `pos` into `line` (without its line end) and moves `pos`
// past the line end. False when `pos` is already at the end.
bool readHeaderLine(std::string_view buffer, std::size_t& pos, std::string_view& line);

}  // namespace lv
