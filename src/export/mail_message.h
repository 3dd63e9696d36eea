// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One stored message as an Internet message (RFC 5322 with MIME), for the mail tools of
// today: the ZConnect fields as mail headers, the text in UTF-8, a binary message as a
// text part and an attachment, a signed text as its exact bytes and the signature.

#include <string>
#include <string_view>

#include "store/messages.h"

namespace lv {

// The header that names the boards a message went to.
inline constexpr std::string_view BOARD_HEADER = "X-ZC-Brett";
// The prefix of the other ZConnect fields as headers.
inline constexpr std::string_view ZCONNECT_HEADER_PREFIX = "X-ZC-";

struct MailMessage {
    std::string bytes;           // header, empty line, body; lines end in LF
    std::string envelopeSender;  // the sender's address alone, for an mbox "From " line
    long long utc = 0;           // the date as seconds since 1970
};

// The message of `record` with its whole stored body `body`. Text bodies are converted
// from CP437 (ISO-8859-1 with FLAG_CHARSET_ISO1) to UTF-8 with LF line ends. A signed
// text (FLAG_SIGNED with a signature) keeps its bytes exactly, Base64-encoded, labelled
// IBM437 or iso-8859-1, beside the signature as an application/pgp-signature part.
MailMessage mailMessage(const IndexRecord& record, std::string_view body);

}  // namespace lv
