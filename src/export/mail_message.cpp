// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/mail_message.h"

#include <algorithm>
#include <array>

#include "compose/pgp_commands.h"
#include "export/header_text.h"
#include "platform/encoding.h"

namespace lv {
namespace {

constexpr std::string_view SIGNATURE_BEGIN = "-----BEGIN PGP SIGNATURE-----";
constexpr std::string_view SIGNATURE_END = "-----END PGP SIGNATURE-----";

// The UTF-8 form of every byte of a code page, taken once from the conversion the rest of
// the program uses: a body is then converted by looking up bytes.
struct ByteTable {
    explicit ByteTable(bool iso1) {
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            const std::string form =
                iso1 ? latin1ToUtf8(std::string_view(&c, 1)) : oemToUtf8(std::string_view(&c, 1));
            Form& f = utf8[static_cast<std::size_t>(b)];
            f.size = static_cast<unsigned char>(std::min(form.size(), sizeof f.bytes));
            std::copy_n(form.data(), f.size, f.bytes);
        }
    }
    // A character of a code page is at most three bytes of UTF-8.
    struct Form {
        char bytes[4] = {};
        unsigned char size = 0;
    };
    std::array<Form, 256> utf8;
};

// `bytes` in UTF-8; with `lineEnds` a CR LF becomes LF (a lone CR stays).
std::string utf8Of(std::string_view bytes, bool iso1, bool lineEnds) {
    static const ByteTable oem(false);
    static const ByteTable latin1(true);
    const ByteTable& table = iso1 ? latin1 : oem;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8 + 1);
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t run = i;
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80 &&
               bytes[run] != '\r')
            ++run;
        out.append(bytes.data() + i, run - i);
        if (run == bytes.size())
            break;
        const auto b = static_cast<unsigned char>(bytes[run]);
        if (b != '\r')
            out.append(table.utf8[b].bytes, table.utf8[b].size);
        else if (!lineEnds || run + 1 >= bytes.size() || bytes[run + 1] != '\n')
            out += '\r';
        i = run + 1;
    }
    return out;
}

// Header values and texts of the store are CP437.
std::string text(std::string_view oem) {
    return utf8Of(oem, false, false);
}

// A body flagged ISO1 is ISO-8859-1.
std::string bodyText(std::string_view bytes, bool iso1) {
    std::string out = utf8Of(bytes, iso1, true);
    if (!out.empty() && out.back() != '\n')
        out += '\n';  // a text part ends with its last line
    return out;
}

// 8bit when every line fits the limit of RFC 5322 and nothing in it would be taken for
// a line end or the end of a string; Base64 otherwise.
bool fitsEightBit(std::string_view text) {
    if (text.find('\0') != std::string_view::npos || text.find('\r') != std::string_view::npos)
        return false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        if (end - pos > HEADER_HARD_LINE)
            return false;
        pos = end + 1;
    }
    return true;
}

void appendTextPart(std::string& out, std::string_view utf8, std::string_view charset = "utf-8") {
    if (charset == "utf-8" && fitsEightBit(utf8)) {
        out.append("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n")
            .append(utf8);
        return;
    }
    out.append("Content-Type: text/plain; charset=")
        .append(charset)
        .append("\nContent-Transfer-Encoding: base64\n\n")
        .append(base64Text(utf8, true));
}

std::string textPart(std::string_view utf8, std::string_view charset = "utf-8") {
    std::string out;
    appendTextPart(out, utf8, charset);
    return out;
}

// A boundary that none of the parts holds.
std::string boundaryFor(std::initializer_list<std::string_view> parts) {
    for (int n = 0;; ++n) {
        const std::string candidate = "=_lorivane_" + std::to_string(n);
        if (std::none_of(parts.begin(), parts.end(), [&](std::string_view p) {
                return p.find(candidate) != std::string_view::npos;
            }))
            return candidate;
    }
}

std::string multipart(std::initializer_list<std::string_view> parts) {
    const std::string boundary = boundaryFor(parts);
    std::string out = "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
    for (std::string_view part : parts) {
        // The line end before a boundary belongs to the boundary, not to the part.
        out.append("--").append(boundary).append("\n").append(part).append("\n");
    }
    return out + "--" + boundary + "--\n";
}

// Longest address or message id written as it is; a longer one (never seen in real
// mail) goes into an X-ZC- field, where it is folded.
constexpr std::size_t LONGEST_PLAIN_FIELD = HEADER_HARD_LINE - 100;

bool validMessageId(std::string_view id) {
    if (id.empty() || id.size() > LONGEST_PLAIN_FIELD)
        return false;
    for (char c : id) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || c == '<' || c == '>')
            return false;
    }
    return true;
}

// The boards among the recipients, or the mailboxes among them one to a line; a mailbox
// too long for a line is left to `tooLong`.
std::string joined(const std::vector<std::string>& items, bool boards,
                   std::vector<std::string>* tooLong = nullptr) {
    std::string out;
    for (const std::string& item : items) {
        if ((!item.empty() && item[0] == '/') != boards)
            continue;
        const std::string value = boards ? text(item) : mailboxText(text(item));
        if (!boards && value.size() > LONGEST_PLAIN_FIELD) {
            tooLong->push_back(item);
            continue;
        }
        if (!out.empty())
            out += boards ? "," : ",\n ";
        out += value;
    }
    return out;
}

void zcHeader(std::string& h, std::string_view name, std::string_view oemValue) {
    if (oemValue.empty())
        return;
    char field[64];
    const std::size_t length = std::min(sizeof field, ZCONNECT_HEADER_PREFIX.size() + name.size());
    std::copy_n(ZCONNECT_HEADER_PREFIX.data(), ZCONNECT_HEADER_PREFIX.size(), field);
    std::copy_n(name.data(), length - ZCONNECT_HEADER_PREFIX.size(),
                field + ZCONNECT_HEADER_PREFIX.size());
    const std::string_view fieldName(field, length);
    // CP437 and UTF-8 are the same in ASCII.
    if (std::all_of(oemValue.begin(), oemValue.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        appendUnstructuredHeader(h, fieldName, oemValue);
    else
        appendUnstructuredHeader(h, fieldName, text(oemValue));
}

}  // namespace

MailMessage mailMessage(const IndexRecord& r, std::string_view body) {
    MailMessage m;
    const bool binary = (r.flags & FLAG_BINARY) != 0;
    const bool iso1 = (r.flags & FLAG_CHARSET_ISO1) != 0;
    const std::string& signature = r.extra[EXTRA_SIGNATURE - 1];
    const bool signedText = (r.flags & FLAG_SIGNED) != 0 && !signature.empty() && !binary;

    std::string h;
    h.reserve(body.size() + body.size() / 4 + 2048);  // grows once at most
    const std::string from = mailboxText(text(r.sender));
    if (!r.sender.empty() && from.size() <= LONGEST_PLAIN_FIELD)
        h += "From: " + from + "\n";
    else
        zcHeader(h, "ABS", r.sender);
    m.envelopeSender = text(r.sender.substr(0, r.sender.find(' ')));
    std::vector<std::string> longRecipients;
    const std::string to = joined(r.recipients, false, &longRecipients);
    if (!to.empty())
        h += "To: " + to + "\n";
    for (const std::string& recipient : longRecipients) zcHeader(h, "EMP", recipient);
    const std::string boards = joined(r.recipients, true);
    if (!boards.empty())
        appendUnstructuredHeader(h, BOARD_HEADER, boards);
    appendUnstructuredHeader(h, "Subject",
                             text(binary && !r.description.empty() ? r.description : r.subject));
    h += "Date: " + rfcDate(r.date, r.arrival, m.utc) + "\n";
    if (validMessageId(r.messageId))
        h += "Message-ID: <" + r.messageId + ">\n";
    else
        zcHeader(h, "MID", r.messageId);
    if (validMessageId(r.reference)) {
        h += "In-Reply-To: <" + r.reference + ">\n";
        h += "References: <" + r.reference + ">\n";
    } else {
        zcHeader(h, "BEZ", r.reference);
    }
    zcHeader(h, "EDA", r.date);
    zcHeader(h, "ANTWORT-AN", r.replyTo);
    zcHeader(h, "DISKUSSION-IN", r.discussion);
    zcHeader(h, "ROT", r.route);
    zcHeader(h, "POST", r.extra[EXTRA_POSTAL_ADDRESS - 1]);
    zcHeader(h, "TELEFON", r.extra[EXTRA_TELEPHONE - 1]);
    zcHeader(h, "ORG", r.extra[EXTRA_ORGANISATION - 1]);
    zcHeader(h, "MAILER", r.extra[EXTRA_MAILER - 1]);
    zcHeader(h, "PGP-SIG", signature);
    zcHeader(h, "PGP-ID", r.extra[EXTRA_PGP_ID - 1]);
    zcHeader(h, "PGP-PUBLIC-KEY", r.extra[EXTRA_PGP_KEY - 1]);
    zcHeader(h, "LEN", std::to_string(r.bodyLength));
    if (binary) {
        zcHeader(h, "TYP", "BIN");
        zcHeader(h, "FILE", r.subject);
        if (r.commentLength > 0)
            zcHeader(h, "KOM", std::to_string(r.commentLength));
    }
    if (iso1)
        zcHeader(h, "CHARSET", "ISO1");
    if ((r.flags & FLAG_ENCRYPTED) != 0)
        zcHeader(h, "CRYPT", "PGP");
    if ((r.flags & FLAG_KEY_AVAILABLE) != 0)
        h += std::string(ZCONNECT_HEADER_PREFIX) + "PGP-KEY-AVAIL:\n";
    if ((r.flags & FLAG_RECEIPT_REQUESTED) != 0)
        h += std::string(ZCONNECT_HEADER_PREFIX) + "EB:\n";
    if ((r.flags & FLAG_KEY_REQUEST) != 0)
        zcHeader(h, "PGP", "REQUEST");
    if ((r.flags & FLAG_STAT_CTL) != 0)
        zcHeader(h, "STAT", "CTL");
    if ((r.flags & FLAG_STAT_AUTO) != 0)
        zcHeader(h, "STAT", "AUTO");
    h += "MIME-Version: 1.0\n";

    if (binary) {
        const std::size_t comment = std::min<std::size_t>(r.commentLength, body.size());
        const std::string file = text(r.subject);
        const std::string attachment =
            "Content-Type: application/octet-stream; " + mimeParameter("name", file) +
            "\nContent-Disposition: attachment; " + mimeParameter("filename", file) +
            "\nContent-Transfer-Encoding: base64\n\n" + base64Text(body.substr(comment), true);
        const std::string commentPart = textPart(bodyText(body.substr(0, comment), iso1));
        h += multipart({commentPart, attachment});
    } else if (signedText) {
        std::string armour = buildArmour(signature, SIGNATURE_BEGIN, SIGNATURE_END);
        armour.erase(std::remove(armour.begin(), armour.end(), '\r'), armour.end());
        const std::string signaturePart =
            "Content-Type: application/pgp-signature; name=\"signature.asc\"\n"
            "Content-Disposition: attachment; filename=\"signature.asc\"\n\n" +
            armour;
        // Exactly the bytes that were signed, in the code page they are in.
        const std::string textBytes = textPart(body, iso1 ? "iso-8859-1" : "IBM437")
                                          .insert(0, "Content-Disposition: inline\n");
        h += multipart({textBytes, signaturePart});
    } else {
        appendTextPart(h, bodyText(body, iso1));
    }
    m.bytes = std::move(h);
    return m;
}

}  // namespace lv
