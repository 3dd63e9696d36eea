// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgp_adapter.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include "compose/pgp_status.h"

namespace lv::pgp {
namespace {

// Turns the program's PGP 2.6 arguments into a Request, and gpg's text reports and raw packets
// into the verdicts, key choices and armour that the caller writes out. Nothing here starts a
// process or opens a file; the code works on strings passed in, plus one environment variable for
// the terminal. Both kinds of report are cut by nextLine, then split by colons for the key listing
// or by nextStatus for the status lines. armour and dearmour are the two directions of one Base64
// format. The string_view results of the helpers point into the caller's text, which must outlive
// them.
constexpr std::string_view BASE64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of 4, so a full line holds whole Base64 groups (48 bytes). Only armour depends on it;
// dearmour takes lines of any length.
constexpr std::size_t ARMOUR_LINE = 64;
// libgpg-error's code for a wrong pass phrase, as carried in gpg's FAILURE status line.
constexpr unsigned long GPG_ERR_BAD_PASSPHRASE = 11;

// Packs three bytes at a time into 24 bits and cuts them into four 6-bit indexes. A short last
// group is filled up with zero bits and '='. The single byte 0x4D gives v = 0x4D0000, the indexes
// 19 and 16, then two pads: "TQ==".
std::string base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n bytes fill n + 1 characters, hence k <= n; the positions after that are padding.
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? BASE64[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// -1 for a character outside the alphabet. '=' is among these, so dearmour passes over padding
// without a case of its own.
int base64Value(char c) {
    const std::size_t p = BASE64.find(c);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

// Returns the line at `pos` without its LF or CRLF and moves `pos` behind it. A last line without
// a newline is returned too and sets `pos` to the text's size, which is what ends the callers'
// loops. `pos` must not be beyond the size, or substr throws.
std::string_view nextLine(std::string_view text, std::size_t& pos) {
    const std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// -1 tells unescaped that the character is no hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Control bytes become blanks so that a verdict stays one line.
std::string blanked(std::string text) {
    // Compared as unsigned: where char is signed, the bytes of UTF-8 letters are negative and
    // would be blanked as well.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return text;
}

// gpg escapes bytes in listings as "\xHH" and in status lines as "%HH".
std::string unescaped(std::string_view text, std::string_view lead) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t n = lead.size();
        // Both digits must lie inside the text. An incomplete or malformed escape is no error: its
        // characters are copied as they stand.
        if (text.substr(i, n) == lead && i + n + 1 < text.size() && hexValue(text[i + n]) >= 0 &&
            hexValue(text[i + n + 1]) >= 0) {
            out += static_cast<char>(hexValue(text[i + n]) * 16 + hexValue(text[i + n + 1]));
            // With the loop's own ++i this steps over the lead and both digits: "%41" moves i by 3
            // and yields 'A'.
            i += n + 1;
        } else {
            out += text[i];
        }
    }
    // Blanking comes after decoding, because an escape such as "%0A" only turns into a line break
    // here.
    return blanked(std::move(out));
}

// Empty fields are kept, since the listing's columns are known by position: "a::b" gives three
// fields, and an empty line gives one empty field.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = line.find(':', start);
        out.push_back(
            line.substr(start, colon == std::string_view::npos ? line.npos : colon - start));
        if (colon == std::string_view::npos)
            return out;
        start = colon + 1;
    }
}

// A line with fewer columns reads as if the rest were empty, so callers need no length check.
std::string_view field(const std::vector<std::string_view>& f, std::size_t n) {
    return n < f.size() ? f[n] : std::string_view();
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values other than EOF, hence the detour through unsigned
    // char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool userIdMatches(std::string_view uid, std::string_view address) {
    const std::string u = lowerCase(uid);
    const std::string a = lowerCase(address);
    // An empty address must match nothing; without the first test it would match an empty user id
    // or one containing "<>".
    return !a.empty() && (u == a || u.find("<" + a + ">") != std::string::npos);
}

// The next status line from `pos` on: its keyword and the words after it, e.g. "GOODSIG"
// and "<keyid> <uid>". Lines that are no status lines are passed over; false at the end.
bool nextStatus(std::string_view statusLines, std::size_t& pos, std::string_view& keyword,
                std::string_view& rest) {
    while (pos < statusLines.size()) {
        const std::string_view line = nextLine(statusLines, pos);
        constexpr std::string_view LEAD = "[GNUPG:] ";
        if (line.rfind(LEAD, 0) != 0)
            continue;
        const std::string_view words = line.substr(LEAD.size());
        const std::size_t blank = words.find(' ');
        // Without a blank the whole line is the keyword, as substr takes npos as "to the end".
        keyword = words.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
        return true;
    }
    return false;
}

// The words after the first status line of `keyword`.
bool statusLine(std::string_view statusLines, std::string_view keyword, std::string_view& rest) {
    std::size_t pos = 0;
    std::string_view found;
    // `rest` is overwritten by each status line passed over, so it has a meaning for the caller
    // only when the result is true.
    while (nextStatus(statusLines, pos, found, rest))
        if (found == keyword)
            return true;
    return false;
}

std::string firstWord(std::string_view words) {
    return blanked(std::string(words.substr(0, words.find(' '))));
}

std::string afterFirstWord(std::string_view words) {
    const std::size_t blank = words.find(' ');
    // Escapes are decoded here but not in firstWord: this part carries the user id, which may hold
    // any characters.
    return blank == std::string_view::npos ? std::string()
                                           : unescaped(words.substr(blank + 1), "%");
}

}  // namespace

// Walks the listing once, carrying the state of the current primary key from its "pub" line to the
// "uid" lines below it. The order of the lines matters: a user id counts only after the
// fingerprint of its key has been read.
RecipientKey findRecipientKey(std::string_view colonListing, std::string_view address) {
    RecipientKey best;
    bool usable = false;  // the current primary key can encrypt and is in force
    bool wantFingerprint = false;
    std::string fingerprint;
    std::size_t pos = 0;
    while (pos < colonListing.size()) {
        const std::vector<std::string_view> f = fields(nextLine(colonListing, pos));
        const std::string_view type = field(f, 0);
        if (type == "pub") {
            const std::string_view validity = field(f, 1);
            // The capital 'E' speaks for the key as a whole, subkeys included; a small 'e' would
            // describe the primary key alone.
            usable = field(f, 11).find('E') != std::string_view::npos &&
                     validity.find_first_of("redi") == std::string_view::npos;
            wantFingerprint = true;
            // Cleared so that a key listed without a fingerprint cannot pass under that of the key
            // before it.
            fingerprint.clear();
        } else if (type == "fpr" && wantFingerprint) {
            fingerprint = std::string(field(f, 9));
            wantFingerprint = false;
        } else if (type == "sub") {
            // Subkeys have "fpr" lines of their own; these must not replace the primary key's.
            wantFingerprint = false;
        } else if (type == "uid" && usable && !fingerprint.empty()) {
            const std::string_view validity = field(f, 1);
            // A key can stay in force while one of its user ids is revoked, so the user id's own
            // validity is looked at too.
            if (validity == "r" || !userIdMatches(unescaped(field(f, 9), "\\x"), address))
                continue;
            const bool certified = validity == "m" || validity == "f" || validity == "u";
            // Replaces an uncertified match by a certified one, and nothing else. Of three
            // matches, uncertified A, certified B and certified C, the result is B.
            if (!best.found || (certified && !best.certified))
                best = {true, certified, fingerprint};
        }
    }
    return best;
}

Verdict signatureVerdict(std::string_view statusLines) {
    // One verdict per signature, in the order gpg reports them; each begins at NEWSIG
    // (older gpg versions leave it out for a single signature).
    struct Signature {
        int rank = -1;  // -1 while gpg has said nothing about it yet
        Verdict verdict;
    };
    std::vector<Signature> signatures;
    // The signature now being reported, created on demand for output without NEWSIG. The reference
    // is void once the vector grows, so it must not be kept across an emplace_back.
    auto current = [&]() -> Signature& {
        if (signatures.empty())
            signatures.emplace_back();
        return signatures.back();
    };
    // A second verdict without NEWSIG between is another signature all the same.
    auto judge = [&](int rank, Verdict v) {
        if (current().rank >= 0)
            signatures.emplace_back();
        // current() has run just above, so there is an entry to fill, and it is one without a
        // verdict.
        signatures.back() = {rank, std::move(v)};
    };
    // The signer: its user id, else its key id.
    auto who = [](std::string_view rest) {
        const std::string uid = afterFirstWord(rest);
        return uid.empty() ? firstWord(rest) : uid;
    };
    // A good signature by a key expired since ranks above a plain good one, so that the
    // verdict says so.
    constexpr int GOOD = 0, GOOD_EXPIRED_KEY = 1, UNCHECKABLE = 2, NO_KEY = 3, BAD = 4;
    // ERRSIG's result codes for a signature gpg cannot check: an unknown public-key
    // algorithm, an unknown or rejected digest; and for a missing key.
    constexpr std::string_view ERR_PUBKEY_ALGO = "4", ERR_DIGEST_ALGO = "5", ERR_NO_KEY = "9";
    std::size_t pos = 0;
    std::string_view keyword;
    std::string_view rest;
    while (nextStatus(statusLines, pos, keyword, rest)) {
        if (keyword == "NEWSIG") {
            // An entry still waiting for its verdict is used again instead of adding a second one.
            if (signatures.empty() || signatures.back().rank >= 0)
                signatures.emplace_back();
        } else if (keyword == "GOODSIG") {
            judge(GOOD, {"GOOD " + who(rest), PGP_EXIT_OK, {}});
        } else if (keyword == "EXPKEYSIG") {
            judge(GOOD_EXPIRED_KEY,
                  {"GOOD " + who(rest), PGP_EXIT_OK, std::string(PGP_DETAIL_EXPIRED_KEY)});
        } else if (keyword == "REVKEYSIG") {
            // The signature itself may verify, but a revoked key makes it count as bad, so that a
            // good signature beside it cannot outrank it.
            judge(BAD, {"BAD " + who(rest), PGP_EXIT_FAILED, std::string(PGP_DETAIL_REVOKED_KEY)});
        } else if (keyword == "EXPSIG") {
            judge(BAD,
                  {"BAD " + who(rest), PGP_EXIT_FAILED, std::string(PGP_DETAIL_EXPIRED_SIGNATURE)});
        } else if (keyword == "BADSIG") {
            judge(BAD, {"BAD " + who(rest), PGP_EXIT_FAILED, {}});
        } else if (keyword == "NO_PUBKEY") {
            // Follows the ERRSIG of the same signature.
            if (current().rank < 0)
                judge(NO_KEY, {"NOKEY " + firstWord(rest), PGP_EXIT_NO_KEY, {}});
        } else if (keyword == "ERRSIG") {
            // keyid pkalgo hashalgo class time rc [fpr]
            std::string_view code = rest;
            // Drops the five words before the result code: "<keyid> 1 8 00 1700000000 9" leaves
            // "9", a missing key. If words are lacking, the code ends up empty and the signature
            // is judged bad.
            for (int i = 0; i < 5 && !code.empty(); ++i) {
                const std::size_t b = code.find(' ');
                code = b == std::string_view::npos ? std::string_view() : code.substr(b + 1);
            }
            code = code.substr(0, code.find(' '));
            const std::string key = firstWord(rest);
            if (code == ERR_NO_KEY)
                judge(NO_KEY, {"NOKEY " + key, PGP_EXIT_NO_KEY, {}});
            else if (code == ERR_PUBKEY_ALGO || code == ERR_DIGEST_ALGO)
                judge(UNCHECKABLE, {"UNCHECKABLE " + key, PGP_EXIT_UNCHECKABLE, {}});
            else
                judge(BAD, {"BAD " + key, PGP_EXIT_FAILED, {}});
        }
    }
    // The comparison is strict, so among equal ranks the signature reported first gives the
    // verdict. The pointer stays valid because the vector no longer changes.
    const Signature* worst = nullptr;
    for (const Signature& s : signatures)
        if (s.rank >= 0 && (worst == nullptr || s.rank > worst->rank))
            worst = &s;
    // No signature was judged. Empty status text also ends here, as when gpg could not be started,
    // so silence is never taken for a good signature.
    if (worst == nullptr)
        return {"BAD", PGP_EXIT_FAILED, {}};
    return worst->verdict;
}

// Meant for a run that has failed: gpg may report NEED_PASSPHRASE in a run that then succeeds, so
// secretKeyStatus checks the exit status first.
bool passphraseMissing(std::string_view statusLines) {
    std::string_view rest;
    // A symmetrically encrypted message asks for its pass phrase with NEED_PASSPHRASE_SYM.
    if (statusLine(statusLines, "NEED_PASSPHRASE", rest) ||
        statusLine(statusLines, "NEED_PASSPHRASE_SYM", rest) ||
        statusLine(statusLines, "BAD_PASSPHRASE", rest) ||
        statusLine(statusLines, "MISSING_PASSPHRASE", rest))
        return true;
    if (!statusLine(statusLines, "FAILURE", rest))
        return false;
    // The words are the place of the failure and the error number; without a second word there is
    // no number to judge.
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos)
        return false;
    const unsigned long code =
        std::strtoul(std::string(rest.substr(blank + 1)).c_str(), nullptr, 10);
    // The low 16 bits hold the error code, the higher ones the component that raised it. 67108875
    // is 0x400000B, which leaves 11.
    return (code & 0xFFFFu) == GPG_ERR_BAD_PASSPHRASE;
}

Request parseRequest(const std::vector<std::string>& args) {
    Request r;
    std::string option;
    std::vector<std::string> words;
    for (const std::string& a : args) {
        if (a == PGP_ACCEPT_UNCERTIFIED) {
            r.acceptUncertified = true;
        } else if (!option.empty() && a.rfind("-u", 0) == 0) {
            r.localUser = a.substr(2);  // "-u" directly followed by the user id
        } else if (!a.empty() && a[0] == '-' && option.empty()) {
            // Only the first word with a dash is the option; later ones, apart from "-u", are kept
            // as plain words.
            option = a;
        } else {
            words.push_back(a);
        }
    }
    // The word counts are part of each match, and carryOut relies on them: it reads files[0], and
    // files[1] for CheckSignature, without a check. A combination not listed leaves op at Invalid,
    // which ends in the usage error.
    if (option == "-kg" && words.empty()) {
        r.op = Operation::GenerateKeys;
    } else if (option == "-kv" && words.size() <= 1) {
        r.op = Operation::ListKeys;
        r.user = words.empty() ? "" : words[0];
    } else if (option == "-ka" && words.size() == 1) {
        r.op = Operation::AddKey;
        r.files = words;
    } else if (option == "-kxa" && words.size() == 2) {
        r.op = Operation::ExportKey;
        r.user = words[0];
        r.files = {words[1]};
    } else if (option == "-bsa" && words.size() == 1) {
        r.op = Operation::DetachSign;
        r.files = words;
    } else if ((option == "-ea" || option == "-eas") && words.size() == 2) {
        r.op = Operation::Encrypt;
        r.sign = option == "-eas";
        r.files = {words[0]};
        r.user = words[1];
    } else if (option.empty() && words.size() == 1) {
        r.op = Operation::Decrypt;
        r.files = words;
    } else if (option.empty() && words.size() == 2) {
        r.op = Operation::CheckSignature;
        r.files = words;
    }
    return r;
}

std::string withExtension(std::string_view path, std::string_view extension) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    std::string base(path);
    // A dot before the last slash belongs to a directory: "a.d/letter" becomes "a.d/letter.asc",
    // not "a.asc".
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        base.resize(dot);
    return base + std::string(extension);
}

unsigned crc24(std::string_view bytes) {
    unsigned crc = 0xB704CEu;
    for (char ch : bytes) {
        // Each byte enters at bits 16 to 23, the top of the 24-bit register, and is worked off
        // from its highest bit.
        crc ^= static_cast<unsigned>(static_cast<unsigned char>(ch)) << 16;
        for (int i = 0; i < 8; ++i) {
            crc <<= 1;
            // Bit 24 is the one just shifted out. The polynomial has that bit set too, so the XOR
            // also clears it.
            if ((crc & 0x1000000u) != 0)
                crc ^= 0x1864CFBu;
        }
    }
    return crc & 0xFFFFFFu;
}

std::string armour(std::string_view binary, std::string_view kind) {
    std::string out = "-----BEGIN PGP " + std::string(kind) + "-----\r\nVersion: 2.6\r\n\r\n";
    const std::string text = base64(binary);
    for (std::size_t i = 0; i < text.size(); i += ARMOUR_LINE)
        out.append(text, i, ARMOUR_LINE).append("\r\n");
    // Taken over the packet bytes, not over their Base64 text.
    const unsigned crc = crc24(binary);
    const char c[3] = {static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
                       static_cast<char>(crc)};
    // Three bytes make exactly four characters, so the checksum has no padding. For empty input
    // the CRC stays at its start value 0xB704CE, written "=twTO".
    out += "=" + base64(std::string_view(c, 3)) + "\r\n";
    out += "-----END PGP " + std::string(kind) + "-----\r\n";
    return out;
}

// `binary` is left untouched when the result is false, and its old content is dropped when a begin
// line is found.
bool dearmour(std::string_view text, std::string& binary) {
    std::size_t pos = 0;
    bool found = false;
    while (pos < text.size()) {
        if (nextLine(text, pos).rfind("-----BEGIN PGP ", 0) == 0) {
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    // Header lines ("Version: 2.6") up to the empty line; armour rebuilt without any
    // header goes straight to the data.
    std::size_t probe = pos;
    // Reads ahead with `probe` and moves `pos` only past lines known to be headers or the empty
    // line. The first data line, which has no ": ", is thus still unread when the decoding starts.
    while (probe < text.size()) {
        const std::string_view l = nextLine(text, probe);
        if (l.empty()) {
            pos = probe;
            break;
        }
        if (l.find(": ") == std::string_view::npos)
            break;
        pos = probe;
    }
    binary.clear();
    unsigned acc = 0;
    int bits = 0;
    while (pos < text.size()) {
        const std::string_view l = nextLine(text, pos);
        // The data ends at the checksum line or the end line. Text that stops without either gives
        // the bytes decoded so far.
        if (l.rfind("-----", 0) == 0 || (!l.empty() && l[0] == '='))
            break;
        for (char c : l) {
            const int v = base64Value(c);
            if (v < 0)
                continue;
            // Old bits shifted out at the top of `acc` do no harm, since only the lowest `bits` of
            // it are still needed.
            acc = acc << 6 | static_cast<unsigned>(v);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                // "TQ==" brings 19 and 16: after 12 bits acc is 1232, and shifted right by 4 that
                // is 0x4D. The 4 bits left over are filling and are dropped.
                binary += static_cast<char>((acc >> bits) & 0xFF);
            }
        }
    }
    return true;
}

std::vector<std::string> terminalCommand(const std::vector<std::string>& argv) {
    const char* env = std::getenv("LORIVANE_TERMINAL");
    // The variable's value becomes a single element and is not split at blanks, so it can name a
    // program but not add options.
    std::vector<std::string> cmd{env != nullptr && *env != '\0' ? env : "x-terminal-emulator",
                                 "-e"};
    // The words of `argv` stay separate elements, so blanks in a path or user id need no quoting
    // here.
    cmd.insert(cmd.end(), argv.begin(), argv.end());
    return cmd;
}

}  // namespace lv::pgp
