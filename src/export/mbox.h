// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Messages in the mboxrd form of an mbox file (RFC 4155): each one opened by a "From "
// line, every line that reads ">...>From " inside it quoted with one more ">", and closed
// by an empty line.

#include <string>

#include "export/mail_message.h"
#include "export/maildir.h"

namespace lv {

// The entry of one message: the "From " line (the envelope sender, else
// MAILER-DAEMON, and the date in UTC), Status "RO" for a read message and X-Status "A"
// (answered) and "F" (flagged) as the mail readers of mbox files keep them, the quoted
// message and the closing empty line.
std::string mboxEntry(const MailMessage& message, MaildirFlags flags);

}  // namespace lv
