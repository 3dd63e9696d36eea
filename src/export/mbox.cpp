// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/mbox.h"

#include <ctime>

namespace lv {
namespace {

// Builds one mbox entry as a string: the "From " line, the status headers, the message and an
// empty line. A first scan decides whether the message can be copied whole or must go line by line
// to have its "From " lines quoted.
bool quotedFromLine(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == '>') ++i;
    return line.substr(i, 5) == "From ";
}

// Most messages hold no such line and are taken whole.
bool anyQuotedFromLine(std::string_view bytes) {
    for (std::size_t at = bytes.find("From "); at != std::string_view::npos;
         at = bytes.find("From ", at + 1)) {
        // Steps back over the ">" signs: a match counts only if they begin at a line start.
        std::size_t start = at;
        while (start > 0 && bytes[start - 1] == '>') --start;
        if (start == 0 || bytes[start - 1] == '\n')
            return true;
    }
    return false;
}

std::string envelopeAddress(const std::string& sender) {
    if (sender.empty())
        return "MAILER-DAEMON";
    for (char c : sender) {
        const auto b = static_cast<unsigned char>(c);
        // A space or control character would break up the fields of the "From " line.
        if (b <= 0x20 || b >= 0x7F)
            return "MAILER-DAEMON";
    }
    return sender;
}

}  // namespace

std::string mboxEntry(const MailMessage& message, MaildirFlags flags) {
    const std::time_t when = static_cast<std::time_t>(message.utc);
    std::tm utc{};
    ::gmtime_r(&when, &utc);
    char date[64];
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &utc);
    std::string out = "From " + envelopeAddress(message.envelopeSender) + " " + date + "\n";
    if (flags.seen)
        out += "Status: RO\n";
    if (flags.replied || flags.flagged)
        out += std::string("X-Status: ") + (flags.replied ? "A" : "") + (flags.flagged ? "F" : "") +
               "\n";
    out.reserve(out.size() + message.bytes.size() + message.bytes.size() / 64 + 2);
    const std::string_view bytes = message.bytes;
    if (!anyQuotedFromLine(bytes)) {
        out += bytes;
        // Ends an unfinished last line, so that the "\n" added on return makes an empty line.
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        return out + "\n";
    }
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        // The line keeps its LF; a last line without one runs to the end of the bytes.
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        const std::string_view line = bytes.substr(pos, end - pos);
        // ">From " becomes ">>From ", so a reader taking off one ">" restores the original.
        if (quotedFromLine(line))
            out += '>';
        out += line;
        pos = end;
    }
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out + "\n";
}

}  // namespace lv
