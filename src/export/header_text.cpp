// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/header_text.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace lv {
namespace {

// Builds header text in steps that share no changeable state. Control characters are blanked
// before anything else, so a line end inside a value cannot start a new header field. The value is
// then split at blanks or, where that will not do, cut into encoded words, and both kinds go
// through the same folding step. Mailboxes fold their name that way too, while dates are parsed
// strictly and fall back to the arrival time. Unstructured headers come back as finished lines;
// mailboxes, dates and parameters come back without a final line end, which the caller adds.
constexpr std::size_t BASE64_LINE = 76;

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string blankControls(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            c = ' ';
    }
    return out;
}

// Encoded words over the whole text, cut only between UTF-8 sequences.
std::vector<std::string> encodedWords(std::string_view utf8) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t end = std::min(utf8.size(), pos + ENCODED_WORD_BYTES);
        // Steps back while the cut would fall on a continuation byte. If a two-byte character
        // fills bytes 44 and 45, the cut moves from 45 to 44 and the character goes whole into the
        // next word. The bound pos + 1 keeps at least one byte per word, so the loop ends even on
        // malformed text.
        while (end < utf8.size() && end > pos + 1 &&
               (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        words.push_back("=?utf-8?b?" + base64Text(utf8.substr(pos, end - pos), false) + "?=");
        pos = end;
    }
    return words;
}

// Joins the words with blanks and ends the line. The first word always stays beside the field
// name, since a fold is only considered from the second word on.
std::string joinFolded(std::string line, const std::vector<std::string>& words) {
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Counts the joining blank as well. An empty word, which stands for a doubled blank, never
        // starts a new line, so no continuation line consists of blanks alone. The blank added
        // after the line end is what marks the continuation.
        if (i > 0 && !w.empty() && line.size() - lineStart + 1 + w.size() > HEADER_SOFT_LINE) {
            line += "\n";
            lineStart = line.size();
        }
        if (!line.empty())
            line += ' ';
        line += w;
    }
    return line + "\n";
}

// Blank-separated words, or none when one of them cannot stand in a header line as it is.
bool plainWords(std::string_view text, std::vector<std::string>& words) {
    // Runs up to and including text.size(), so a trailing blank yields a last empty word. Doubled
    // blanks yield empty words too, and joining puts every blank back.
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t blank = text.find(' ', pos);
        if (blank == std::string_view::npos)
            blank = text.size();
        std::string_view word = text.substr(pos, blank - pos);
        // The 100 characters held back leave room for the field name on the first line. On false,
        // `words` may already hold some entries, so the caller must not use it.
        if (word.size() > HEADER_HARD_LINE - 100 || word.find("=?") != std::string_view::npos)
            return false;
        words.emplace_back(word);
        pos = blank + 1;
    }
    return true;
}

bool isAtext(char c) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9'))
        return true;
    return std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Dots may only stand between other characters: "a.b" passes, while "", ".a", "a." and "a..b" do
// not.
bool isDotAtom(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string_view::npos)
        return false;
    for (char c : text)
        if (c != '.' && !isAtext(c))
            return false;
    return true;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Days since 1970-01-01, negative before it. The year is counted from March, so a leap day comes
// last and needs no special case. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
// 135080; 4 * 146097 + 135080 - 719468 is 0.
int daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The length is checked first, so a short text fails without being read past its end. `value` is
// meaningful only when true is returned.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (text.size() < at + count)
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// The zone of an EDA after its 14 digits, in minutes east of UTC.
bool zoneMinutes(std::string_view zone, int& minutes) {
    // The leading letter is skipped and does not change the offset. "W+1" gives 60 and "S-3:30"
    // gives -210; "W+0100" is refused because digits are left over after the hours.
    std::size_t pos = 0;
    if (pos < zone.size() && (zone[pos] == 'S' || zone[pos] == 'W'))
        ++pos;
    if (pos >= zone.size() || (zone[pos] != '+' && zone[pos] != '-'))
        return false;
    const int sign = zone[pos++] == '-' ? -1 : 1;
    int hours = 0;
    std::size_t digits = 0;
    while (pos < zone.size() && digits < 2 && zone[pos] >= '0' && zone[pos] <= '9') {
        hours = hours * 10 + (zone[pos++] - '0');
        ++digits;
    }
    int mins = 0;
    if (digits == 0 || hours > 14)
        return false;
    if (pos < zone.size() && zone[pos] == ':') {
        if (!digitsAt(zone, pos + 1, 2, mins) || mins > 59)
            return false;
        pos += 3;
    }
    if (pos != zone.size())
        return false;
    minutes = sign * (hours * 60 + mins);
    return true;
}

// Starts with Thursday because day 0, 1970-01-01, was one.
constexpr const char* WEEKDAYS[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string formatDate(int y, int mo, int d, int h, int mi, int s, int zone, bool known,
                       long long& utc) {
    const int days = daysFromCivil(y, mo, d);
    // Local time minus the zone: 12:00 at +0100 is 11:00 UTC. Days are widened before multiplying,
    // as the seconds would overflow an int in 2038.
    utc = static_cast<long long>(days) * 86400 + h * 3600 + mi * 60 + s -
          static_cast<long long>(zone) * 60;
    char text[64];
    const int z = zone < 0 ? -zone : zone;
    // The remainder is made positive for days before 1970: day -1 gives index 6, a Wednesday. The
    // month must be 1 to 12 here, as it indexes the table unchecked.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d",
                  WEEKDAYS[((days % 7) + 7) % 7], d, MONTHS[mo - 1], y, h, mi, s,
                  known && zone >= 0 ? '+' : '-', z / 60, z % 60);
    return text;
}

}  // namespace

std::string base64Text(std::string_view bytes, bool lines) {
    std::string encoded(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL),
                        '\0');
    sodium_bin2base64(encoded.data(), encoded.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.size() - 1);  // the terminating NUL
    if (!lines)
        return encoded;
    std::string out;
    out.reserve(encoded.size() + encoded.size() / BASE64_LINE + 1);
    // The last append takes just what is left, so a short final line also gets its LF, and empty
    // input gives no line at all.
    for (std::size_t i = 0; i < encoded.size(); i += BASE64_LINE)
        out.append(encoded, i, BASE64_LINE).append("\n");
    return out;
}

std::string unstructuredHeader(std::string_view name, std::string_view utf8) {
    const std::string value = blankControls(utf8);
    std::string line = std::string(name) + ":";
    if (value.empty())
        return line + "\n";
    std::vector<std::string> words;
    if (isAscii(value) && plainWords(value, words))
        return joinFolded(line, words);
    return joinFolded(line, encodedWords(value));
}

void appendUnstructuredHeader(std::string& out, std::string_view name, std::string_view utf8) {
    // The common short value that needs neither folding nor encoding, without the copies.
    const bool plain = name.size() + 2 + utf8.size() <= HEADER_SOFT_LINE && !utf8.empty() &&
                       utf8.find("=?") == std::string_view::npos &&
                       std::all_of(utf8.begin(), utf8.end(), [](char c) {
                           const auto b = static_cast<unsigned char>(c);
                           return b >= 0x20 && b < 0x7F;
                       });
    if (!plain) {
        out += unstructuredHeader(name, utf8);
        return;
    }
    out.append(name).append(": ").append(utf8).append("\n");
}

std::string mailboxText(std::string_view zconnectAddress) {
    const std::string value = blankControls(zconnectAddress);
    const std::size_t blank = value.find(' ');
    const std::string address = value.substr(0, blank);
    std::string name;
    if (blank != std::string::npos) {
        name = value.substr(blank + 1);
        // First opening and last closing parenthesis, so a name with parentheses of its own keeps
        // them. Without such a pair, everything after the blank is the name.
        const std::size_t open = name.find('(');
        const std::size_t close = name.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close > open)
            name = name.substr(open + 1, close - open - 1);
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
    }
    const std::size_t at = address.rfind('@');
    // The address as a mail header writes it: a local part that is no dot-atom is quoted.
    std::string written = address;
    // The last '@' separates the host, so an earlier one belongs to the local part and causes it
    // to be quoted.
    if (at != std::string::npos && !isDotAtom(address.substr(0, at)))
        written = quoted(address.substr(0, at)) + address.substr(at);
    else if (at == std::string::npos && !isDotAtom(address))
        written = quoted(address);
    if (name.empty())
        return written;
    // A quoted name is a single word that cannot be folded, so a long ASCII name is written as
    // encoded words as well. The result may therefore contain line ends, each followed by a blank.
    std::vector<std::string> phrase;
    if (isAscii(name) && name.size() <= HEADER_SOFT_LINE)
        phrase.push_back(quoted(name));
    else
        phrase = encodedWords(name);
    phrase.push_back("<" + written + ">");
    std::string text = joinFolded("", phrase);
    text.pop_back();  // the caller ends the line
    return text;
}

std::string rfcDate(std::string_view eda, PackedTimestamp arrival, long long& utc) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, zone = 0;
    // The order matters: the seconds check proves that 14 characters are there, without which
    // substr(14) could throw.
    if (digitsAt(eda, 0, 4, y) && digitsAt(eda, 4, 2, mo) && digitsAt(eda, 6, 2, d) &&
        digitsAt(eda, 8, 2, h) && digitsAt(eda, 10, 2, mi) && digitsAt(eda, 12, 2, s) && mo >= 1 &&
        mo <= 12 && d >= 1 && d <= 31 && h <= 23 && mi <= 59 && s <= 60 && y >= 1900 &&
        zoneMinutes(eda.substr(14), zone)) {
        // A day the month does not have is moved to that month's last day.
        static constexpr int LENGTHS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        const int last = mo == 2 && !leap ? 28 : LENGTHS[mo - 1];
        // 31 February 2023 becomes the 28th, and a leap second 60 is written as 59.
        return formatDate(y, mo, d > last ? last : d, h, mi, s == 60 ? 59 : s, zone, true, utc);
    }
    // The arrival parts are forced into range so that the month table is indexed within bounds.
    // With zone 0, `utc` is reckoned as if the arrival time were UTC.
    const int amo = timestampMonth(arrival);
    return formatDate(timestampYear(arrival), amo >= 1 && amo <= 12 ? amo : 1,
                      std::max(1, timestampDay(arrival)), timestampHour(arrival) % 24,
                      timestampMinute(arrival) % 60, timestampSecond(arrival) % 60, 0, false, utc);
}

std::string mimeParameter(std::string_view name, std::string_view utf8) {
    const std::string value = blankControls(utf8);
    if (isAscii(value))
        return std::string(name) + "=" + quoted(value);
    std::string out = std::string(name) + "*=utf-8''";
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (isAtext(c) && c != '%' && c != '\'' && c != '*') {
            out += c;
        } else {
            // Escapes byte by byte, high half first: "ä" is C3 A4 in UTF-8 and becomes %C3%A4.
            out += '%';
            out += HEX[b >> 4];
            out += HEX[b & 0x0F];
        }
    }
    return out;
}

}  // namespace lv
