// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CAPI 2.0 messages as bytes: the 8-byte little-endian header, the parameter kinds
// (byte, word, dword, qword, struct), and the DATA_B3 layout with the 64-bit data pointer
// that the Linux library uses. Shared by the ISDN transport and the CAPI stand-in, so it
// depends on nothing else.

#include <cstdint>
#include <string>
#include <string_view>

namespace lv {

inline constexpr std::uint8_t CAPI_CONNECT = 0x02;
inline constexpr std::uint8_t CAPI_CONNECT_ACTIVE = 0x03;
inline constexpr std::uint8_t CAPI_DISCONNECT = 0x04;
inline constexpr std::uint8_t CAPI_CONNECT_B3 = 0x82;
inline constexpr std::uint8_t CAPI_CONNECT_B3_ACTIVE = 0x83;
inline constexpr std::uint8_t CAPI_DISCONNECT_B3 = 0x84;
inline constexpr std::uint8_t CAPI_DATA_B3 = 0x86;

inline constexpr std::uint8_t CAPI_REQ = 0x80;
inline constexpr std::uint8_t CAPI_CONF = 0x81;
inline constexpr std::uint8_t CAPI_IND = 0x82;
inline constexpr std::uint8_t CAPI_RESP = 0x83;

inline constexpr std::size_t CAPI_HEADER_SIZE = 8;
// A struct whose content is this long or longer has the long form: 0xFF, then a word.
inline constexpr std::size_t CAPI_STRUCT_LONG = 255;
// DATA_B3_REQ and DATA_B3_IND with the Data64 field: NCCI, Data, length, handle, flags,
// Data64.
inline constexpr std::size_t CAPI_DATA_B3_SIZE = CAPI_HEADER_SIZE + 22;
inline constexpr std::size_t CAPI_DATA_B3_SIZE_32 = CAPI_HEADER_SIZE + 14;
// The CIP value of a call: unrestricted digital information.
inline constexpr std::uint16_t CAPI_CIP_DIGITAL = 2;
// Type and plan byte of a party number: unknown type, ISDN numbering plan. A calling
// party number has a presentation byte after it.
inline constexpr std::uint8_t CAPI_NUMBER_PLAN = 0x80;
inline constexpr std::uint8_t CAPI_CALLING_TYPE = 0x00;
inline constexpr std::uint8_t CAPI_PRESENTATION_ALLOWED = 0x80;

struct CapiHeader {
    std::uint16_t length = 0;
    std::uint16_t appId = 0;
    std::uint8_t command = 0;
    std::uint8_t subcommand = 0;
    std::uint16_t number = 0;
};

// The parameters of a message, in order; message() puts the header in front.
class CapiWriter {
  public:
    CapiWriter& byte(std::uint8_t v);
    CapiWriter& word(std::uint16_t v);
    CapiWriter& dword(std::uint32_t v);
    CapiWriter& qword(std::uint64_t v);
    // A struct: a length byte and the content, or 0xFF and a word for 255 bytes or more.
    CapiWriter& structure(std::string_view content);
    // The empty struct, the single byte 0.
    CapiWriter& empty() { return byte(0); }
    const std::string& parameters() const { return params_; }
    std::string message(std::uint16_t appId, std::uint8_t command, std::uint8_t subcommand,
                        std::uint16_t number) const;

  private:
    std::string params_;
};

// Reads the parameters of one message with a cursor; every read checks the end first and
// leaves the cursor where it was when it fails.
class CapiReader {
  public:
    // `message` is the whole message; reading starts at the parameters.
    explicit CapiReader(std::string_view message);
    bool byte(std::uint8_t& v);
    bool word(std::uint16_t& v);
    bool dword(std::uint32_t& v);
    bool qword(std::uint64_t& v);
    bool structure(std::string_view& content);

  private:
    bool take(std::size_t n, std::uint64_t& v);
    template <typename T>
    bool number(T& v);
    std::string_view message_;
    std::size_t pos_;
};

// The header of `message`; false when the bytes are shorter than a header or than the
// total length the header gives, or that length is below the header size.
bool readCapiHeader(std::string_view message, CapiHeader& header);

// The message a library hands over at `p`, its length taken from the first word.
std::string_view capiMessageAt(const unsigned char* p);

// The called party number struct's content: the plan byte and the digits.
std::string calledPartyNumber(std::string_view digits);
// The calling party number struct's content: type, presentation and the digits; empty
// when there are no digits (the network then sends the line's own number).
std::string callingPartyNumber(std::string_view digits);

// The parameters of DATA_B3_REQ and DATA_B3_IND.
struct DataB3 {
    std::uint32_t ncci = 0;
    const unsigned char* data = nullptr;
    std::uint16_t length = 0;
    std::uint16_t handle = 0;
    std::uint16_t flags = 0;
};

// The parameters with both pointer fields: Data holds the pointer where it fits 32
// bits and is 0 otherwise; Data64 always holds it.
CapiWriter dataB3Parameters(const DataB3& d);
// Reads DATA_B3 parameters; the pointer from Data64 on a 64-bit machine (the message must
// then have it), from Data on a 32-bit one.
bool readDataB3(std::string_view message, DataB3& d);

// "CONNECT_REQ" and the like, for traces and diagnostics; hex for unknown commands.
std::string capiMessageName(std::uint8_t command, std::uint8_t subcommand);

}  // namespace lv
